// The bounded reader of script files: plain read(2) calls on one descriptor, so a folder, a
// device or a pipe is read the same way and every failure comes back with the system's reason.
#include "platform/files/script_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

ScriptFileText Failed(const std::string& why) {
    return {{}, why};
}

std::string Size(std::size_t bytes) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    if (bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

ScriptFileText ReadScriptFile(const std::string& path, std::size_t limit) {
    const bool standardInput = path == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Failed(std::strerror(errno));
    struct FdCloser {
        int fd;
        bool own;
        ~FdCloser() {
            if (own) ::close(fd);
        }
    } closer{fd, !standardInput};

    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) return Failed("it is a folder");

    ScriptFileText result;
    std::string& text = result.Text;
    constexpr std::size_t Chunk = 64 * 1024;
    for (;;) {
        // One byte beyond the limit tells a file that is too long from one that just fits.
        const std::size_t room = std::min(Chunk, limit + 1 - text.size());
        const std::size_t used = text.size();
        text.resize(used + room);
        const ssize_t got = ::read(fd, text.data() + used, room);
        if (got < 0 && errno == EINTR) {
            text.resize(used);
            continue;
        }
        if (got < 0) return Failed(std::strerror(errno));
        text.resize(used + static_cast<std::size_t>(got));
        if (got == 0) break;
        if (text.size() > limit) return Failed("it is longer than " + Size(limit));
    }
    return result;
}
