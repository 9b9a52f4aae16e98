// Writing files so that a failure never leaves half a file behind and always says why: a new
// file that must not replace anything, a file replaced whole through a temporary file beside
// it, and a file cut short where it stands. Screenshots, picture files, keypaint-replay's movies,
// the undo history's cache, a resumed journal cut short and the font converter write through it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// What a file operation did. Error is empty when it worked; otherwise it reads like
// "cannot create '/x/y.png': No such file or directory", and Errno is the system's error
// number (EEXIST tells a caller that picks names to try the next one).
struct FileResult {
    std::string Error;
    int Errno = 0;

    explicit operator bool() const { return Error.empty(); }
};

// The call that writes bytes to a descriptor, ::write unless a test puts a failing one in.
using WriteCall = ssize_t (*)(int fd, const void* data, std::size_t size);

enum class FileMode {
    CreateNew,       // a new file, linked under its name by Commit; EEXIST when the name is taken
    Replace,         // written into a temporary file in the same folder, renamed over it by Commit
    ReplacePrivate,  // as Replace, readable and writable by its owner alone whatever the umask
};

// One file being written. Nothing is visible at the path until Commit, which puts the whole
// file there at once; a file that is dropped or fails before Commit leaves nothing behind, not
// even after a kill (but a hidden temporary file).
class OutputFile {
  public:
    OutputFile(std::string path, FileMode mode, WriteCall write = nullptr);
    ~OutputFile();
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&& other) noexcept;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // The first failure so far, opening included; once there is one, nothing more is written.
    const FileResult& Status() const { return status_; }
    const std::string& Path() const { return path_; }

    // Writes all of the bytes; false once anything has failed.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view text);
    // Syncs and closes the file and links it under the path (CreateNew) or renames it over the
    // path (Replace). Called once.
    FileResult Commit();

  private:
    void Fail(const std::string& what, int error);
    void Discard();

    std::string path_;
    std::string temporary_;  // the file being written; empty once committed or discarded
    FileMode mode_;
    WriteCall write_;
    int fd_ = -1;
    FileResult status_;
};

// The whole file at once, through an OutputFile.
FileResult WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                        WriteCall write = nullptr);
FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       WriteCall write = nullptr);
// Cuts the file open on `fd` (for writing) to its first `length` bytes, writes `tail` after
// them and syncs it, all on that descriptor, so a lock held on it is held throughout: a resumed
// journal leaves out its final quit this way and keeps every byte before it as it was written.
// A crash before the sync leaves the file cut, or cut with part of the tail.
FileResult CutFile(int fd, const std::string& path, std::uint64_t length,
                   std::string_view tail = {}, WriteCall write = nullptr);

// Makes `folder` and any missing parents (mode 0700), and makes the folder itself its owner's
// alone whatever it was. Empty, or why not.
std::string MakePrivateFolder(const std::string& folder);
