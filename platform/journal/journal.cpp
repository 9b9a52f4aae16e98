// The journal writes with pwrite at offsets it keeps itself: a run of one key rewrites its last
// line in place ("Right*16" becomes "Right*17"), which appending cannot do. The file is locked
// with flock for as long as it is written, so a second keypaint never writes into it.
#include "platform/journal/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "platform/files/safe_file.h"

namespace {

constexpr mode_t FolderMode = 0700;
constexpr mode_t FileMode = 0600;

std::atomic<int> openJournalFd{-1};

std::string Reason(int error) {
    return std::strerror(error);
}

void Complain(std::ostream& errors, const std::string& problem) {
    errors << "keypaint: not keeping a session journal: " << problem << "\n";
    errors.flush();
}

// Makes `folder` and any missing parents, the last ones with mode 0700.
bool MakeFolders(const std::string& folder, std::string& problem) {
    for (std::size_t slash = 1; slash <= folder.size(); ++slash) {
        if (slash < folder.size() && folder[slash] != '/') continue;
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), FolderMode) != 0 && errno != EEXIST) {
            problem = "cannot make the folder '" + part + "': " + Reason(errno);
            return false;
        }
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        problem = "'" + folder + "' is not a folder";
        return false;
    }
    return true;
}

// Opens `path` for writing without emptying it and takes its lock. -1 with `error` set when it
// cannot be opened, or EWOULDBLOCK when another process holds the lock.
int OpenLocked(const std::string& path, int& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, FileMode);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

Journal::Journal(int fd, std::string path, std::ostream& errors)
    : fd_(fd), path_(std::move(path)), errors_(errors) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    end_ = lastLine_ = end > 0 ? end : 0;
    openJournalFd = fd_;
}

Journal::~Journal() {
    Apply(writer_.Finish());
    if (fd_ < 0) return;
    openJournalFd = -1;
    ::fsync(fd_);
    ::close(fd_);  // drops the lock
}

void Journal::Record(std::uint8_t byte, std::int64_t idleMs) {
    if (fd_ >= 0) Apply(writer_.Byte(byte, idleMs));
}

void Journal::RecordHistoryKey(HistoryEdit edit, std::int64_t idleMs) {
    if (fd_ >= 0) Apply(writer_.HistoryKey(edit, idleMs));
}

void Journal::Sync() {
    if (fd_ >= 0 && ::fsync(fd_) != 0) Fail("cannot sync '" + path_ + "'", errno);
}

void Journal::AppendNewline() {
    Apply(KeyScriptWriter::Edit{"\n", false});
}

void Journal::Apply(const std::optional<KeyScriptWriter::Edit>& edit) {
    if (!edit || fd_ < 0) return;
    const off_t at = edit->ReplacesLast ? lastLine_ : end_;
    const std::string& line = edit->Line;
    const ssize_t written = ::pwrite(fd_, line.data(), line.size(), at);
    if (written != static_cast<ssize_t>(line.size())) {
        const int error = written < 0 ? errno : ENOSPC;
        // A torn line would end the journal in half a word: cut it off.
        if (::ftruncate(fd_, at) == 0) end_ = at;
        Fail("cannot write '" + path_ + "'", error);
        return;
    }
    lastLine_ = at;
    end_ = at + static_cast<off_t>(line.size());
}

void Journal::Fail(const std::string& what, int error) {
    Complain(errors_, what + ": " + Reason(error));
    openJournalFd = -1;
    ::close(fd_);
    fd_ = -1;
}

std::string JournalFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/keypaint";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/state/keypaint";
}

std::unique_ptr<Journal> StartSessionJournal(const std::string& folder, std::ostream& errors) {
    std::string problem;
    if (folder.empty()) {
        Complain(errors, "no home folder");
        return nullptr;
    }
    if (!MakeFolders(folder, problem)) {
        Complain(errors, problem);
        return nullptr;
    }
    const std::string path = folder + "/session.keys";
    int error = 0;
    const int previous = OpenLocked(path, error);
    if (previous < 0) {
        if (error != EWOULDBLOCK) {
            Complain(errors, "cannot open '" + path + "': " + Reason(error));
            return nullptr;
        }
        // Another keypaint writes session.keys: this one keeps its own.
        const std::string own = folder + "/session-" + std::to_string(::getpid()) + ".keys";
        return OpenJournal(own, false, errors);
    }
    // The lock on the last session's file moves with it, so no other keypaint starting now
    // takes it for a session still being written.
    struct stat info {};
    if (::fstat(previous, &info) == 0 && info.st_size > 0) {
        if (const FileResult kept = RenameFile(path, folder + "/session.1.keys"); !kept) {
            ::close(previous);
            Complain(errors, kept.Error);
            return nullptr;
        }
        ::close(previous);
        return OpenJournal(path, false, errors);
    }
    return std::make_unique<Journal>(previous, path, errors);
}

std::unique_ptr<Journal> OpenJournal(const std::string& path, bool append, std::ostream& errors) {
    int error = 0;
    const int fd = OpenLocked(path, error);
    if (fd < 0) {
        Complain(errors, error == EWOULDBLOCK ? "'" + path + "' is written by another keypaint"
                                              : "cannot open '" + path + "': " + Reason(error));
        return nullptr;
    }
    if (!append && ::ftruncate(fd, 0) != 0) {
        Complain(errors, "cannot empty '" + path + "': " + Reason(errno));
        ::close(fd);
        return nullptr;
    }
    auto journal = std::make_unique<Journal>(fd, path, errors);
    // Lines go after the last one: a file that ends without a newline gets one first.
    char last = '\n';
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (append && size > 0) {
        const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            if (::pread(reader, &last, 1, size - 1) != 1) last = '\n';
            ::close(reader);
        }
    }
    if (last != '\n') journal->AppendNewline();
    return journal;
}

bool WrittenByAnotherKeypaint(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

void SyncOpenJournal() {
    const int fd = openJournalFd;
    if (fd >= 0) ::fsync(fd);
}
