// The journal's lock is held across the move, so no keypaint can open the session between the
// test and the rename; it goes with the descriptor once the file is in the trash.
#include "shell/session_trash.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/history_file.h"
#include "core/small_picture.h"

SessionDeleted DeleteSession(const std::string& path, const std::string& trashFolder,
                             const std::tm& deleted, const TrashCalls& calls) {
    SessionDeleted result;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.Error = fd < 0 ? "the session is gone: " + std::string(std::strerror(errno))
                              : "the session's journal is not a plain file";
        if (fd >= 0) ::close(fd);
        return result;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        result.Locked = errno == EWOULDBLOCK;
        result.Error = result.Locked
                           ? "another keypaint has this picture open"
                           : "cannot lock the journal: " + std::string(std::strerror(errno));
        ::close(fd);
        return result;
    }
    // Named by the journal's place, so found before it moves.
    const std::string history = HistoryCachePath(path);
    const std::string small = SmallPictureCachePath(path);
    const TrashResult trashed = MoveToTrash(path, trashFolder, deleted, calls);
    if (trashed) {
        for (const std::string& cache : {history, small})
            if (!cache.empty()) ::unlink(cache.c_str());
        result.Trashed = trashed.Trashed;
        result.Info = trashed.Info;
    } else {
        result.Error = trashed.Error;
    }
    ::close(fd);
    return result;
}

void ForgetUntouchedSession(const std::string& path) {
    for (const std::string& file : {HistoryCachePath(path), SmallPictureCachePath(path), path})
        if (!file.empty()) ::unlink(file.c_str());
}
