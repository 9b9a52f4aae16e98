// The new journal is made under the first free name of the session's time, with O_EXCL, written
// whole and synced before it is opened; one that could not be written whole is removed again.
#include "shell/picture_resume.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/files/png_keys.h"
#include "platform/files/safe_file.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/picture_keys.h"
#include "platform/journal/sessions.h"
#include "platform/script/key_script_writer.h"
#include "shell/history_keeper.h"
#include "shell/picture_session.h"

namespace {

constexpr int MostNamesTried = 100;

// Writes all of `text` at the start of the new file open on `fd`; the errno of a failure, or 0.
int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        done += static_cast<std::size_t>(n);
    }
    return ::fdatasync(fd) == 0 ? 0 : errno;
}

// The new journal holding `text`, or why there is none (in `problem`).
std::string NewSessionJournal(const std::string& sessions, const std::tm& now,
                              const std::string& text, std::string& problem) {
    if (sessions.empty()) {
        problem = "no home folder, so no session can be kept";
        return {};
    }
    if (problem = MakePrivateFolder(sessions); !problem.empty()) return {};
    for (int n = 1; n <= MostNamesTried; ++n) {
        const std::string path = sessions + "/" + SessionFileName(now, n);
        int error = 0;
        const int fd = OpenJournalFile(path, true, error);
        if (fd < 0 && error == EEXIST) continue;
        if (fd < 0) {
            problem = "cannot make '" + path + "': " + std::strerror(error);
            return {};
        }
        error = WriteAll(fd, text);
        ::close(fd);
        if (error == 0) return path;
        ::unlink(path.c_str());
        problem = "cannot write '" + path + "': " + std::strerror(error);
        return {};
    }
    problem = "no free name in '" + sessions + "'";
    return {};
}

}  // namespace

bool IsPictureFile(const std::string& path) {
    constexpr std::string_view Ending = ".png";
    if (path.size() < Ending.size()) return false;
    return std::equal(Ending.begin(), Ending.end(), path.end() - Ending.size(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

OpenedPicture OpenPicture(const std::string& png, const std::string& sessions,
                          const std::string& dataDir, const std::tm& now) {
    OpenedPicture opened;
    PictureSession session = SessionOfPicture(ReadPngFile(png), png, dataDir);
    if (!session.Error.empty()) {
        opened.Journal.Error = session.Error;
        return opened;
    }
    const std::string text = JournalHeader("started", now) + WriteKeyScript(session.Steps);
    std::string problem;
    opened.Path = NewSessionJournal(sessions, now, text, problem);
    if (opened.Path.empty()) {
        opened.Journal.Error = "cannot open '" + png + "' as a session: " + problem;
        return opened;
    }
    // The check's history, kept as any session's is, makes the opening below start at its last
    // checkpoint instead of replaying the keys a second time.
    WriteHistoryCache(opened.Path, session.History);
    opened.Journal = OpenResumedJournal(opened.Path, dataDir);
    return opened;
}

std::string PictureKeysOfJournal(const std::string& journalPath) {
    if (journalPath.empty()) return {};
    const ScriptFileText file = ReadScriptFile(journalPath);
    return file.Ok() ? PictureKeys(file.Text) : std::string();
}
