// The file is opened with O_NONBLOCK and checked to be a regular file through the descriptor it
// gave, so a name that turns into a pipe between the look and the open cannot hang the start.
#include "platform/files/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

ReadResult Failed(std::string problem, bool missing = false) {
    return {std::move(problem), missing};
}

std::string Because(int error) {
    return std::strerror(error);
}

}  // namespace

ReadResult ReadDataFile(const std::string& path, std::size_t limit, std::string& out) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT) return Failed("is missing", true);
        return Failed("cannot be read: " + Because(error));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const bool folder = S_ISDIR(info.st_mode);
        ::close(fd);
        return Failed(folder ? "is a folder, not a file" : "is not a file", true);
    }
    // The buffer starts at the size the file says it has (a font is some 20 KB, its limit 1 MB)
    // and grows only for a file that is longer than it said, up to one byte past the limit.
    const std::size_t said = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    out.resize(std::min(said, limit) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (out.size() > limit) break;
            out.resize(std::min(out.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            out.clear();
            return Failed("cannot be read: " + Because(error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    out.resize(got);
    if (got > limit) {
        out.clear();
        return Failed("is larger than " + std::to_string(limit) + " bytes");
    }
    return {};
}
