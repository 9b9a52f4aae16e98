// Every check is made on the descriptor that was opened (fstat, flock), never on the path
// before opening it, so the file that is checked is the file that is read and written.
#include "shell/resume_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/history_file.h"
#include "platform/files/safe_file.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "shell/resume.h"

ResumedJournal OpenResumedJournal(const std::string& path, const std::string& dataDir,
                                  const BeforeLock& beforeLock) {
    ResumedJournal result;
    const auto fail = [&](const std::string& why, int fd) {
        result.Error = why;
        if (fd >= 0) ::close(fd);
        return result;
    };
    int fd = -1;
    // A lock that lands on a file another resume has since renamed a new journal over is let go
    // and the path opened again.
    for (int attempt = 0;; ++attempt) {
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return fail("cannot read the journal '" + path + "': " + std::strerror(errno), -1);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            return fail("cannot read the journal '" + path + "': it is not a plain file", fd);
        if (beforeLock) beforeLock();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                return fail("'" + path + "' is being written by another keypaint", fd);
            return fail("cannot lock '" + path + "': " + std::strerror(errno), fd);
        }
        if (StillAtPath(fd, path)) break;
        if (attempt + 1 == LockAttempts)
            return fail("cannot lock '" + path + "': it keeps being replaced", fd);
        ::close(fd);
    }
    const ScriptFileText file = ReadScriptFrom(fd);
    if (!file.Ok()) return fail("cannot read the journal '" + path + "': " + file.Error, fd);
    ResumeScript script =
        ReadResumeScript(file.Text, path, dataDir, LoadHistory(HistoryCachePath(path)));
    if (!script.Error.empty()) return fail(script.Error, fd);
    result.Notes = std::move(script.Notes);
    result.Fd = fd;
    ::fchmod(fd, PrivateFileMode);
    if (script.Shortened) {
        // What follows must not come after the quit, or after half a word. The file is cut on
        // the descriptor that holds the lock, so it stays the very file, written as it was up
        // to the cut. When it cannot be cut, the picture is still drawn, but nothing is
        // journaled after the words that had to go.
        if (const FileResult cut = CutFile(fd, path, script.CutAt, script.Rest); !cut) {
            result.Notes.push_back("keypaint: not keeping a session journal: " + cut.Error);
            result.Fd = -1;
            ::close(fd);
        }
    }
    result.Script = std::move(script);
    return result;
}
