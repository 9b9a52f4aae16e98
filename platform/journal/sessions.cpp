// The folder is read with opendir each time it is needed: it is the only record of the
// sessions, so deleting a file is all it takes to forget one. The move of the old layout's
// files holds a lock on the sessions folder, so two keypaints starting at once never move one
// file twice.
#include "platform/journal/sessions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <tuple>

#include "platform/files/safe_file.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"

namespace {

// How many names of one second are tried before giving up: far more windows than anyone
// starts in a second.
constexpr int MostSessionsInASecond = 1000;

std::string Reason(int error) {
    return std::strerror(error);
}

// localtime_r fills the caller's own struct rather than a shared static one; the zeroed `local` is
// what comes back if the conversion fails.
std::tm LocalTime(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return local;
}

// The same 19-character form ParseSessionName builds from a file name, so ListSessions can compare
// starts from either source as plain strings.
std::string StartedText(const std::tm& local) {
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// False for empty text, which IsOldSessionName and ParseSessionName count on: a bare dash with no
// number after it is no number.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "2026-12-25-100803" or "2026-12-25-100803-N" before ".keys": the start time as written in
// a listing and N (1 without it). False for any other name.
bool ParseSessionName(std::string_view name, std::string& started, int& n) {
    constexpr std::string_view suffix = ".keys";
    if (!name.ends_with(suffix)) return false;
    name.remove_suffix(suffix.size());
    constexpr std::size_t stamp = 17;  // 2026-12-25-100803
    if (name.size() < stamp) return false;
    const std::string_view time = name.substr(0, stamp);
    // Only the shape is checked, dashes at 4, 7 and 10 and digits elsewhere; a month of 99 would
    // pass.
    for (std::size_t i = 0; i < stamp; ++i) {
        const bool dash = i == 4 || i == 7 || i == 10;
        if (dash ? time[i] != '-' : (time[i] < '0' || time[i] > '9')) return false;
    }
    n = 1;
    if (name.size() > stamp) {
        // `rest` still has its dash, so 2 to 7 characters mean one to six digits, which std::stoi
        // can always hold in an int.
        const std::string_view rest = name.substr(stamp);
        if (rest.size() < 2 || rest[0] != '-' || !AllDigits(rest.substr(1)) || rest.size() > 7)
            return false;
        n = std::stoi(std::string(rest.substr(1)));
        // SessionFileName writes no number for the first session of a second, so "-0" and "-1" are
        // not names of its making and are refused.
        if (n < 2) return false;
    }
    // "2026-12-25 10:08:03": the date, then the time with its colons.
    started.assign(time.substr(0, 10));
    // `at` takes 11, 13 and 15: "100803" is appended as " 10", ":08" and ":03".
    for (std::size_t at = 11; at < stamp; at += 2) {
        started += at == 11 ? ' ' : ':';
        started.append(time.substr(at, 2));
    }
    return true;
}

// When the file at `path` was made: its birth time where the file system keeps one, else its
// last change.
std::time_t MadeAt(const std::string& path) {
#ifdef STATX_BTIME
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_MTIME, &info) ==
        0) {
        // statx can succeed without a birth time; stx_mask says which fields were really filled
        // in, and the last change serves when this one was not.
        if ((info.stx_mask & STATX_BTIME) != 0 && info.stx_btime.tv_sec > 0)
            return static_cast<std::time_t>(info.stx_btime.tv_sec);
        return static_cast<std::time_t>(info.stx_mtime.tv_sec);
    }
#endif
    // Reached where statx is not available or has failed. A file that cannot be examined at all
    // counts as made at 0, the epoch.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mtime : 0;
}

// Syncing a folder puts its entries on disk, which syncing a file in it need not do. This is a
// best effort: a failure is not told to the caller.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool IsOldSessionName(std::string_view name) {
    if (name == "session.keys" || name == "session.1.keys") return true;
    constexpr std::string_view prefix = "session-", suffix = ".keys";
    // The length test comes first so that the subtraction below cannot wrap round: "session-.keys"
    // is exactly 13 characters and fails here, while "session-4711.keys" leaves "4711" to be
    // checked.
    return name.size() > prefix.size() + suffix.size() && name.starts_with(prefix) &&
           name.ends_with(suffix) &&
           AllDigits(name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()));
}

// Gives the old file at `path` a name of its own in `folder`, never taking one in use.
void MoveOldSession(const std::string& path, const std::string& folder, std::ostream& errors) {
    // O_NOFOLLOW makes the open fail on a symbolic link, which therefore stays where it is. A file
    // another start has already moved away ends here too, without a message.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    // A keypaint of the old layout still writes it: it stays for now.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    if (info.st_size == 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return;
    }
    const std::tm made = LocalTime(MadeAt(path));
    for (int n = 1; n <= MostSessionsInASecond; ++n) {
        const std::string kept = folder + "/" + SessionFileName(made, n);
        // link fails with EEXIST when the new name is taken, where a rename would replace that
        // file. The old name goes only after the new one exists, so a stop between the two leaves
        // the journal under both names and loses nothing.
        if (::link(path.c_str(), kept.c_str()) == 0) {
            ::fchmod(fd, PrivateFileMode);
            ::unlink(path.c_str());
            break;
        }
        // Only a taken name is worth another number. Any other error would meet the next name as
        // well, so it is told once and the old file stays.
        if (errno != EEXIST) {
            errors << "keypaint: cannot move '" << path << "' to '" << kept
                   << "': " << Reason(errno) << "\n";
            break;
        }
    }
    ::close(fd);
}

}  // namespace

// An empty journal folder stays empty instead of becoming "/sessions" at the root;
// StartSessionJournal takes the empty name as having no home folder.
std::string SessionsFolder(const std::string& journalFolder) {
    return journalFolder.empty() ? std::string() : journalFolder + "/sessions";
}

// ParseSessionName reads these names back, so the two must change together: a name it does not
// know is listed by the file's last change instead of its start.
std::string SessionFileName(const std::tm& local, int n) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &local);
    std::string name = stamp;
    if (n > 1) {
        name += '-';
        name += std::to_string(n);
    }
    name += ".keys";
    return name;
}

std::unique_ptr<Journal> StartSessionJournal(const std::string& folder, const std::tm& started,
                                             std::ostream& errors, const std::string& more) {
    if (folder.empty()) {
        ComplainNoJournal(errors, "no home folder");
        return nullptr;
    }
    if (const std::string problem = MakePrivateFolder(folder); !problem.empty()) {
        ComplainNoJournal(errors, problem);
        return nullptr;
    }
    // Creating the file is itself the test for a free name, so two windows starting in the same
    // second cannot both get it: the one that meets EEXIST goes on to the next number.
    for (int n = 1; n <= MostSessionsInASecond; ++n) {
        const std::string path = folder + "/" + SessionFileName(started, n);
        int error = 0;
        const int fd = OpenJournalFile(path, true, error);
        if (fd >= 0) {
            // The new name is synced before the journal is handed out, so that a crash soon after
            // does not lose the file's entry.
            SyncFolder(folder);
            return std::make_unique<Journal>(fd, path, errors,
                                             JournalHeader("started", started) + more);
        }
        if (error != EEXIST) {
            ComplainNoJournal(errors, "cannot make '" + path + "': " + Reason(error));
            return nullptr;
        }
    }
    ComplainNoJournal(errors, "no free name in '" + folder + "'");
    return nullptr;
}

// The names are gathered before anything is changed, so a start with nothing to move makes no
// folder and takes no lock, and the listing is not read while its files are being moved.
void MoveOldSessions(const std::string& journalFolder, const std::string& folder,
                     std::ostream& errors) {
    DIR* old = ::opendir(journalFolder.c_str());
    if (old == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(old))
        if (IsOldSessionName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(old);
    if (names.empty()) return;
    if (const std::string problem = MakePrivateFolder(folder); !problem.empty()) {
        errors << "keypaint: cannot keep the old sessions: " << problem << "\n";
        return;
    }
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // This lock waits, unlike the one on each old file. A second keypaint gets it once the first
    // is done, and then finds the names it gathered already gone.
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) {
        if (lock >= 0) ::close(lock);
        return;
    }
    for (const std::string& name : names)
        MoveOldSession(journalFolder + "/" + name, folder, errors);
    ::fsync(lock);
    // The sessions folder was synced just above and the old one comes second, so the new names are
    // sent to disk before the removal of the old ones.
    SyncFolder(journalFolder);
    ::close(lock);  // drops the lock
}

// Looks only at the run of lines starting with '#' at the top of the text; the first other line
// ends the search, so keys further down are never taken for the mark.
std::string DrawnFromOf(std::string_view text) {
    constexpr std::size_t LongestName = 64;
    for (std::size_t at = 0; at < text.size() && text[at] == '#';) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        if (line.starts_with(DrawnFromMark)) {
            std::string_view name = line.substr(DrawnFromMark.size());
            // The name ends at " at key " or after 64 characters, whichever is first; when the
            // phrase is absent, find gives npos and the limit decides.
            name = name.substr(0, std::min(name.find(" at key "), LongestName));
            std::string started;
            int n = 1;
            // "2026-12-25-100803.keys" becomes "2026-12-25 10:08:03"; a name of any other form is
            // returned as it stands, cut to length.
            return ParseSessionName(name, started, n) ? started : std::string(name);
        }
        // This may step past the end when the last line has no newline; the loop tests `at`
        // against the size before it reads text[at].
        at = end + 1;
    }
    return {};
}

std::vector<KeptSession> ListSessions(const std::string& folder, bool summarize) {
    // The number and file name are needed only for sorting, so they are kept beside the session
    // and dropped afterwards.
    struct Found {
        KeptSession session;
        int n = 1;
        std::string name;
    };
    std::vector<Found> found;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (!name.ends_with(".keys")) continue;
            const std::string path = folder + "/" + name;
            struct stat info {};
            // stat follows symbolic links, so a link to a journal is listed; a folder, or a file
            // deleted since readdir named it, is skipped.
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            Found f;
            f.session.Path = path;
            f.name = name;
            if (!ParseSessionName(name, f.session.Started, f.n)) {
                f.session.Started = StartedText(LocalTime(info.st_mtime));
                // A refused name can still have changed the number: "-0" at the end leaves 0 in
                // it.
                f.n = 1;
            }
            found.push_back(std::move(f));
        }
        ::closedir(dir);
    }
    // Greater-than puts the newest first. Numbers are compared as integers, so "-10" ranks above
    // "-9", and the file name settles what is left. The order must not depend on readdir, since
    // the numbers people pick from the list are positions in it.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.session.Started, a.n, a.name) > std::tie(b.session.Started, b.n, b.name);
    });
    std::vector<KeptSession> sessions;
    for (Found& f : found) {
        if (summarize) {
            const ScriptFileText file = ReadScriptFile(f.session.Path);
            const JournalText journal = ReadJournalText(file.Text);
            // A journal that cannot be read or parsed is still listed, with its counts left at -1.
            if (file.Ok() && journal.Script.Ok) {
                f.session.Keys = KeystrokeCount(journal.Script.Steps);
                f.session.DrawingMs = PauseTotalMs(journal.Script.Steps);
                f.session.DrawnFrom = DrawnFromOf(file.Text);
            }
            const std::string_view text = file.Text;
            // The mark counts only at the start of a line: at the very start of the text or right
            // after a newline.
            f.session.Room = text.starts_with(RoomJournalMark) ||
                             text.find("\n" + std::string(RoomJournalMark)) != std::string::npos;
        }
        sessions.push_back(std::move(f.session));
    }
    return sessions;
}

// Part seconds are dropped, so 1999 ms is "0:01". 3723000 ms is 3723 seconds: 1 hour, 62 % 60 = 2
// minutes and 3 seconds, "1:02:03".
std::string DrawingTimeText(std::int64_t ms) {
    const std::int64_t seconds = ms / 1000;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(
            text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
            static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
    return text;
}

std::string KeysText(std::int64_t keys) {
    if (keys < 0) return "? keys";
    return std::to_string(keys) + (keys == 1 ? " key" : " keys");
}

namespace {

// "2026-12-24 10:00:00", as a session's start is written.
bool LooksLikeStartTime(std::string_view text) {
    // 'd' stands for a digit and every other character for itself.
    constexpr std::string_view Form = "dddd-dd-dd dd:dd:dd";
    if (text.size() != Form.size()) return false;
    for (std::size_t i = 0; i < Form.size(); ++i)
        if (Form[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != Form[i]) return false;
    return true;
}

}  // namespace

void PrintSessions(const std::vector<KeptSession>& sessions, std::ostream& out) {
    // Numbers run from 1 in the order given, which must be ListSessions' order for KeptSessionPath
    // to find the same session under the same number.
    int number = 0;
    for (const KeptSession& s : sessions) {
        const std::string keys = s.Keys < 0 ? "?" : std::to_string(s.Keys);
        const std::string time = s.DrawingMs < 0 ? "?" : DrawingTimeText(s.DrawingMs);
        // snprintf cuts what does not fit, so the path, which can be of any length, is written to
        // the stream separately.
        char line[96];
        std::snprintf(line, sizeof line, "%3d  %s  %7s keys  %8s  ", ++number, s.Started.c_str(),
                      keys.c_str(), time.c_str());
        out << line;
        // Before the file, which stays the line's last word. The name a journal gives is read
        // from the file: only a time of ours is printed of it, never its bytes.
        if (s.Room) out << "a room  ";
        if (!s.DrawnFrom.empty())
            out << (LooksLikeStartTime(s.DrawnFrom) ? "from " + s.DrawnFrom : "drawn from another")
                << "  ";
        out << s.Path << "\n";
    }
}

bool PicksAKeptSession(const std::string& which) {
    return which.empty() || AllDigits(which);
}

namespace {

// The journal written to last (the newest of those written in the same instant): the picture
// last drawn on, which need not be the one started last.
std::string LastDrawnOn(const std::vector<KeptSession>& sessions) {
    // `sessions` must not be empty. Its first entry is the answer if no file can be examined.
    const std::string* last = &sessions.front().Path;
    std::optional<timespec> lastWritten;
    for (const KeptSession& session : sessions) {
        struct stat info {};
        if (::stat(session.Path.c_str(), &info) != 0) continue;
        const timespec& written = info.st_mtim;
        // An equal time does not replace the one held, so among journals written in the same
        // instant the first in the list, the newest, wins.
        if (lastWritten && std::tie(written.tv_sec, written.tv_nsec) <=
                               std::tie(lastWritten->tv_sec, lastWritten->tv_nsec))
            continue;
        lastWritten = written;
        last = &session.Path;
    }
    return *last;
}

}  // namespace

std::string KeptSessionPath(const std::string& which, const std::string& folder,
                            std::string& problem) {
    const std::vector<KeptSession> sessions = ListSessions(folder, false);
    if (sessions.empty()) {
        problem = "no kept session to resume in '" + folder + "'";
        return {};
    }
    if (which.empty()) return LastDrawnOn(sessions);
    // std::stoul throws on text that is not a number, so `which` should have passed
    // PicksAKeptSession. More than nine characters become 0, which the range check refuses, so a
    // huge number cannot overflow.
    const std::size_t n = which.size() > 9 ? 0 : std::stoul(which);
    if (n < 1 || n > sessions.size()) {
        problem = "there is no session " + which + ": keypaint --sessions lists " +
                  std::to_string(sessions.size());
        return {};
    }
    return sessions[n - 1].Path;
}
