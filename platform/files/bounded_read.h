// Reading a file whole but never more than a limit, for every file the program takes from
// outside: the driver and the fonts (data files) and key scripts. A file that is too long is
// refused after limit + 1 bytes, so /dev/zero or an endless pipe never fills the memory, and each
// failure keeps the system's error number for the caller's own words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Which files a reader takes. A data file must be a regular file and is opened without waiting,
// so a pipe by its name is refused rather than hanging the start; a script may be a pipe or a
// device too, and "-" names standard input.
enum class FileKinds : std::uint8_t { RegularOnly, Streams };

enum class ReadFault : std::uint8_t {
    None,
    Missing,   // no file at the path (Errno ENOENT)
    Folder,    // a folder at the path
    NotAFile,  // RegularOnly: a pipe, a device or a socket at the path
    System,    // open, fstat or read failed with Errno
    TooLarge,  // more than the limit
};

struct BoundedRead {
    ReadFault Fault = ReadFault::None;
    int Errno = 0;

    explicit operator bool() const { return Fault == ReadFault::None; }
};

// Reads the file at `path` into `out` (emptied unless the read succeeds), at most `limit` bytes.
BoundedRead ReadBounded(const std::string& path, std::size_t limit, FileKinds kinds,
                        std::string& out);
// The same from a descriptor already open, read from where it stands; the caller keeps it.
BoundedRead ReadBoundedFrom(int fd, std::size_t limit, FileKinds kinds, std::string& out);
