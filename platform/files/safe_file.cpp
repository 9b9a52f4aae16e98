// The file writer on POSIX calls: every new or replaced file is written under a temporary name
// in the same folder (so the last step stays on one file system and is atomic) and then given
// its name: link(2) for a new file, which fails rather than replace one, rename(2) for a
// replaced one. A process killed halfway leaves at most a hidden temporary file, never a torn
// file under the real name. Then fsync of the file and of its folder, so that what a caller
// was told is written survives a crash.
#include "platform/files/safe_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/files/user_folders.h"

namespace {

constexpr mode_t NewFileMode = 0666;  // the umask takes off what the user wants off
constexpr mode_t PrivateFileMode = 0600;
constexpr int TemporaryNameTries = 100;
constexpr int OpenFlags = O_WRONLY | O_CLOEXEC;

std::atomic<unsigned> temporaryCounter{0};

// The system's write as WriteCall has it (the C library's own may count in another type).
ssize_t SystemWrite(int fd, const void* data, std::size_t size) {
    return ::write(fd, data, size);
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

FileResult Failure(const std::string& what, const std::string& path, int error) {
    return {what + " '" + path + "': " + Reason(error), error};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = LastPathSeparator(path);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name beside `path`, unique to this process and call.
std::string TemporaryName(const std::string& path) {
    const std::size_t slash = LastPathSeparator(path);
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(::getpid()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1)) + ".tmp";
}

// A rename or a new name is only durable once the folder that holds it is synced. Some file
// systems cannot sync a folder; the file itself is synced already, so that is not an error.
void SyncFolder(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

OutputFile::OutputFile(std::string path, FileMode mode, WriteCall write)
    : path_(std::move(path)), mode_(mode), write_(write != nullptr ? write : SystemWrite) {
    for (int i = 0; i < TemporaryNameTries && fd_ < 0; ++i) {
        temporary_ = TemporaryName(path_);
        fd_ = ::open(temporary_.c_str(), OpenFlags | O_CREAT | O_EXCL,
                     mode_ == FileMode::ReplacePrivate ? PrivateFileMode : NewFileMode);
        if (fd_ < 0 && errno != EEXIST) break;
    }
    // The umask may take more off than the owner's own bits; a private file has exactly those.
    if (fd_ >= 0 && mode_ == FileMode::ReplacePrivate && ::fchmod(fd_, PrivateFileMode) != 0) {
        Fail("cannot write", errno);
        return;
    }
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        Fail(mode_ == FileMode::CreateNew ? "cannot create" : "cannot write", error);
    }
}

OutputFile::~OutputFile() {
    Discard();
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::exchange(other.temporary_, {})),
      mode_(other.mode_),
      write_(other.write_),
      fd_(std::exchange(other.fd_, -1)),
      status_(std::move(other.status_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        path_ = std::move(other.path_);
        temporary_ = std::exchange(other.temporary_, {});
        mode_ = other.mode_;
        write_ = other.write_;
        fd_ = std::exchange(other.fd_, -1);
        status_ = std::move(other.status_);
    }
    return *this;
}

void OutputFile::Fail(const std::string& what, int error) {
    if (status_) status_ = Failure(what, path_, error);
    Discard();
}

void OutputFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool OutputFile::Write(std::span<const std::uint8_t> bytes) {
    if (!status_ || fd_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write_(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            Fail("cannot write", error);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool OutputFile::Write(std::string_view text) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

FileResult OutputFile::Commit() {
    if (!status_ || fd_ < 0) return status_;
    if (::fsync(fd_) != 0) {
        Fail("cannot write", errno);
        return status_;
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) {
        Fail("cannot write", errno);
        return status_;
    }
    if (mode_ != FileMode::CreateNew) {
        if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
            Fail("cannot replace", errno);
            return status_;
        }
        temporary_.clear();
    } else {
        // link fails with EEXIST when the name is taken, so a new file never replaces one.
        if (::link(temporary_.c_str(), path_.c_str()) != 0) {
            Fail("cannot create", errno);
            return status_;
        }
        ::unlink(temporary_.c_str());
        temporary_.clear();
    }
    SyncFolder(path_);
    return status_;
}

FileResult WriteNewFile(const std::string& path, std::span<const std::uint8_t> bytes,
                        WriteCall write) {
    OutputFile file(path, FileMode::CreateNew, write);
    file.Write(bytes);
    return file.Commit();
}

FileResult ReplaceFile(const std::string& path, std::span<const std::uint8_t> bytes,
                       WriteCall write) {
    OutputFile file(path, FileMode::Replace, write);
    file.Write(bytes);
    return file.Commit();
}

FileResult CutFile(int fd, const std::string& path, std::uint64_t length, std::string_view tail,
                   WriteCall write) {
    if (write == nullptr) write = SystemWrite;
    const auto at = static_cast<off_t>(length);
    if (::ftruncate(fd, at) != 0) return Failure("cannot cut", path, errno);
    if (::lseek(fd, at, SEEK_SET) != at) return Failure("cannot cut", path, errno);
    for (std::size_t done = 0; done < tail.size();) {
        const ssize_t n = write(fd, tail.data() + done, tail.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            // Part of a word would run into what comes next: the file stays cut.
            [[maybe_unused]] const int cut = ::ftruncate(fd, at);
            return Failure("cannot write", path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) return Failure("cannot sync", path, errno);
    return {};
}

std::string MakePrivateFolder(const std::string& folder) {
    for (std::size_t slash = 1; slash <= folder.size(); ++slash) {
        if (slash < folder.size() && folder[slash] != '/') continue;
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) == 0)
            ::chmod(part.c_str(), 0700);  // the umask took something off: the next one needs it
        else if (errno != EEXIST)
            return "cannot make the folder '" + part + "': " + std::strerror(errno);
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return "'" + folder + "' is not a folder";
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return "cannot make '" + folder + "' private: " + std::strerror(errno);
    return {};
}
