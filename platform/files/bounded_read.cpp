// One descriptor, plain read(2) calls and a buffer that starts at the size the file says it has
// (a regular file) or at one chunk (a pipe, a device), growing only up to one byte past the
// limit: that byte tells a file that is too long from one that just fits.
#include "platform/files/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

constexpr std::size_t Chunk = 64 * 1024;

// Closes the descriptor it owns however the read ends; standard input stays open.
struct Descriptor {
    int Fd;
    bool Owned;
    Descriptor(int fd, bool owned) : Fd(fd), Owned(owned) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (Owned && Fd >= 0) ::close(Fd);
    }
};

BoundedRead Fault(ReadFault fault, int error = 0) {
    return {fault, error};
}

}  // namespace

BoundedRead ReadBounded(const std::string& path, std::size_t limit, FileKinds kinds,
                        std::string& out) {
    out.clear();
    const bool regularOnly = kinds == FileKinds::RegularOnly;
    const bool standardInput = !regularOnly && path == "-";
    const Descriptor file(
        standardInput ? STDIN_FILENO
                      : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0)),
        !standardInput);
    if (file.Fd < 0) {
        const int error = errno;
        return Fault(error == ENOENT ? ReadFault::Missing : ReadFault::System, error);
    }
    return ReadBoundedFrom(file.Fd, limit, kinds, out);
}

BoundedRead ReadBoundedFrom(int fd, std::size_t limit, FileKinds kinds, std::string& out) {
    out.clear();
    // Checked through the descriptor, so a name that turns into something else between a look
    // and the open is judged by what was opened.
    struct stat info {};
    if (::fstat(fd, &info) != 0) return Fault(ReadFault::System, errno);
    if (S_ISDIR(info.st_mode)) return Fault(ReadFault::Folder);
    if (kinds == FileKinds::RegularOnly && !S_ISREG(info.st_mode))
        return Fault(ReadFault::NotAFile);

    const std::size_t said =
        S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : Chunk;
    std::string text(std::min(said, limit) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) {
            if (text.size() > limit) break;
            text.resize(std::min(text.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fault(ReadFault::System, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > limit) return Fault(ReadFault::TooLarge);
    text.resize(got);
    out = std::move(text);
    return {};
}
