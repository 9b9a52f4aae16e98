// A name taken in the trash is never reused: the next one is tried, "NAME.2.keys" and on. A
// rename that would cross file systems is refused rather than copied, so the trash never holds
// a half-written copy while the original is gone.
#include "platform/files/trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds the search for a free name, so a trash full of the same name ends in an error instead of
// a loop without end.
constexpr int MostNamesTried = 1000;

// Answers as rename does, 0 or -1 with errno set, since both callers choose their message by
// errno, EEXIST above all. The link fallback is tried only when the flag itself is refused; other
// failures go straight back.
int RenameWithoutReplacing(const char* from, const char* to) {
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system without RENAME_NOREPLACE: a hard link never replaces a file either.
    if (::link(from, to) != 0) return -1;
    // The file has both names at this point. If the old one cannot be removed, the new one is
    // taken away again, so the file stays only where it was.
    if (::unlink(from) != 0) {
        // Kept because the unlink that follows may overwrite errno, and the caller must see why
        // the move failed.
        const int error = errno;
        ::unlink(to);
        errno = error;
        return -1;
    }
    return 0;
}

// Plain ASCII ranges, so the answer does not change with the locale as isalnum's may.
bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == '~' || c == '/';
}

// "NAME.keys", then "NAME.2.keys", "NAME.3.keys": the ending stays, so the file manager still
// knows the kind of file.
std::string NameInTrash(const std::string& base, int n) {
    if (n == 1) return base;
    const std::size_t dot = base.rfind('.');
    // A dot at the very start is part of the name, not an ending: for n = 2, ".profile" becomes
    // ".profile.2", "notes" becomes "notes.2" and "a.tar.gz" becomes "a.tar.2.gz".
    const std::size_t cut = dot == std::string::npos || dot == 0 ? base.size() : dot;
    return base.substr(0, cut) + "." + std::to_string(n) + base.substr(cut);
}

// Resolves the folder alone and puts the last name back untouched, so a symbolic link is recorded
// under its own name, not its target's. Empty, with errno from realpath, when the folder cannot be
// resolved.
std::string Absolute(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // The slash stays on the folder, so "/x" gives "/" rather than an empty string, which realpath
    // refuses.
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    char* full = ::realpath(folder.c_str(), nullptr);
    if (full == nullptr) return {};
    std::string result = full;
    std::free(full);
    // Only the root comes back from realpath with a slash at its end.
    if (!result.ends_with('/')) result += '/';
    return result + base;
}

// Writes all of `text` to `fd` and syncs it; false with errno set when it cannot.
bool WriteAll(int fd, std::string_view text, WriteCall write) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno, so one is given here for the caller's
            // message.
            if (n == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return ::fsync(fd) == 0;
}

}  // namespace

std::string HomeTrashFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/share/Trash";
}

std::string PercentEncodePath(std::string_view path) {
    std::string out;
    for (const char ch : path) {
        // Without the cast, a byte above 0x7F could be negative and print as eight hex digits;
        // with it, the bytes C3 A9 become "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (Unreserved(c)) {
            out += ch;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
    }
    return out;
}

std::string TrashInfoText(std::string_view absolutePath, const std::tm& deleted) {
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &deleted);
    return "[Trash Info]\nPath=" + PercentEncodePath(absolutePath) + "\nDeletionDate=" + date +
           "\n";
}

TrashResult MoveToTrash(const std::string& path, const std::string& trashFolder,
                        const std::tm& deleted, const TrashCalls& calls) {
    TrashResult result;
    const auto rename = calls.Rename != nullptr ? calls.Rename : RenameWithoutReplacing;
    const WriteCall write = calls.Write != nullptr ? calls.Write : ::write;
    if (trashFolder.empty()) {
        result.Error = "there is no home folder for a trash";
        return result;
    }
    const std::string absolute = Absolute(path);
    if (absolute.empty()) {
        result.Error = "cannot find '" + path + "': " + std::strerror(errno);
        return result;
    }
    const std::string files = trashFolder + "/files";
    const std::string info = trashFolder + "/info";
    for (const std::string& folder : {files, info}) {
        if (std::string problem = MakePrivateFolder(folder); !problem.empty()) {
            result.Error = "the trash cannot be written: " + problem;
            return result;
        }
    }
    // An absolute path holds at least one '/', so rfind finds one here.
    const std::string base = absolute.substr(absolute.rfind('/') + 1);
    // Made once for every name tried: it tells where the file came from, not what it is called in
    // the trash.
    const std::string text = TrashInfoText(absolute, deleted);
    for (int n = 1; n <= MostNamesTried; ++n) {
        const std::string name = NameInTrash(base, n);
        const std::string infoPath = info + "/" + name + ".trashinfo";
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            result.Error = "the trash cannot be written: cannot make '" + infoPath +
                           "': " + std::strerror(errno);
            return result;
        }
        const bool written = WriteAll(fd, text, write);
        // Read before close, which may change errno; it means something only when the write
        // failed.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoPath.c_str());
            result.Error =
                "the trash cannot be written: '" + infoPath + "': " + std::strerror(writeError);
            return result;
        }
        const std::string target = files + "/" + name;
        // A file missing from its folder is first noticed here, and the info file just made for it
        // is then removed.
        if (rename(path.c_str(), target.c_str()) == 0) {
            result.Trashed = target;
            result.Info = infoPath;
            return result;
        }
        const int error = errno;
        ::unlink(infoPath.c_str());
        if (error == EEXIST) continue;  // a file without its info: leave it, take another name
        if (error == EXDEV)
            result.Error = "the trash '" + trashFolder + "' is on another file system";
        else
            result.Error = "cannot move '" + path + "' into the trash: " + std::strerror(error);
        return result;
    }
    // Reached only when every name tried was taken, by an info file or by a file without one.
    result.Error = "no free name in the trash '" + trashFolder + "'";
    return result;
}

std::string PutBackFromTrash(const TrashResult& trashed, const std::string& path,
                             const TrashCalls& calls) {
    const auto rename = calls.Rename != nullptr ? calls.Rename : RenameWithoutReplacing;
    // A failure returns before the info file is touched, so the trash goes on listing the file.
    if (rename(trashed.Trashed.c_str(), path.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT) return "it is no longer in the trash";
        if (error == EEXIST) return "another file has its name now";
        return "cannot move it back: " + std::string(std::strerror(error));
    }
    ::unlink(trashed.Info.c_str());
    return {};
}
