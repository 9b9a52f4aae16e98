// The journal only ever appends, with pwrite at the end it keeps itself: a write that fails
// is cut back to where it began, and one that falls short to the end of the last whole word it
// took, so the file ends after a whole word and every key before it is kept; the words it could
// not take are held and written whole later, in order, once. A thread of the journal's own calls
// fdatasync a moment after a write, so no key ever waits for the disk. The file is locked with
// flock for as long as it is written, so a second keypaint never writes into it.
#include "platform/journal/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <system_error>
#include <utility>

#include "platform/files/user_folders.h"

namespace {

std::atomic<int> openJournalFd{-1};

std::string Reason(int error) {
    return std::strerror(error);
}

// How much of the first `taken` bytes of `words` (which begin a line or follow a whole word)
// ends after a whole word: at a space or a newline, and never inside a comment, whose line is
// kept whole or not at all.
std::size_t WholeWordsIn(std::string_view words, std::size_t taken) {
    const std::size_t last = words.substr(0, taken).find_last_of(" \n");
    if (last == std::string_view::npos) return 0;
    if (words[last] == '\n') return last + 1;
    const std::size_t newline = words.rfind('\n', last);
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    if (words.substr(lineStart, last - lineStart).find('#') != std::string_view::npos)
        return lineStart;
    return last + 1;
}

}  // namespace

std::string JournalHeader(std::string_view what, const std::tm& local) {
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(JournalMark) + " " + std::string(what) + " " + when + "\n";
}

bool JournaledByKeypaint(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(JournalMark)) return true;
        const std::size_t newline = text.find('\n', at);
        if (newline == std::string_view::npos) break;
        at = newline + 1;
    }
    return false;
}

void ComplainNoJournal(std::ostream& errors, const std::string& problem) {
    errors << "keypaint: not keeping a session journal: " << problem << "\n";
    errors.flush();
}

bool StillAtPath(int fd, const std::string& path) {
    struct stat open {};
    struct stat linked {};
    if (::fstat(fd, &open) != 0 || open.st_nlink == 0) return false;
    if (::lstat(path.c_str(), &linked) != 0) return false;
    return open.st_dev == linked.st_dev && open.st_ino == linked.st_ino;
}

int OpenJournalFile(const std::string& path, bool createNew, int& error,
                    const BeforeLock& beforeLock) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (createNew ? O_EXCL : 0);
    for (int attempt = 0; attempt < LockAttempts; ++attempt) {
        const int fd = ::open(path.c_str(), flags, PrivateFileMode);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = EINVAL;  // a device or a pipe: not a journal
            ::close(fd);
            return -1;
        }
        if (beforeLock) beforeLock();
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        if (!StillAtPath(fd, path)) {
            ::close(fd);  // renamed over or removed since it was opened: open the path again
            continue;
        }
        if (::fchmod(fd, PrivateFileMode) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        return fd;
    }
    error = ESTALE;  // EAGAIN would read as the lock being held
    return -1;
}

JournalFileCalls SystemFileCalls() {
    JournalFileCalls calls;
    calls.Write = ::pwrite;
#ifndef __EMSCRIPTEN__
    calls.Sync = ::fdatasync;
#endif
    return calls;
}

Journal::Journal(int fd, std::string path, std::ostream& errors, std::string header,
                 JournalFileCalls calls)
    : fd_(fd),
      path_(std::move(path)),
      errors_(errors),
      calls_(std::move(calls)),
      header_(std::move(header)) {
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    end_ = end > 0 ? end : 0;
    openJournalFd = fd_;
    // Words go after the last line: a file that ends without a newline gets one first.
    char last = '\n';
    if (end_ > 0 && ::pread(fd_, &last, 1, end_ - 1) == 1 && last != '\n')
        header_ = writer_.NewLine() + header_;
}

Journal::~Journal() {
    {
        const std::lock_guard lock(syncMutex_);
        stopSyncer_ = true;
    }
    syncWake_.notify_all();
    if (syncer_.joinable()) syncer_.join();
    Append(writer_.Finish());
    Retry();
    if (keeping_ && !held_.empty()) {
        errors_ << "keypaint: the session journal '" << path_
                << "' lacks the last keys: the file would not take them\n";
        errors_.flush();
    }
    openJournalFd = -1;
    ::fsync(fd_);
    ::close(fd_);  // drops the lock
}

void Journal::Record(std::uint8_t byte, std::int64_t idleMs) {
    if (keeping_) Append(writer_.Byte(byte, idleMs));
}

void Journal::RecordHistoryKey(HistoryEdit edit, std::int64_t idleMs) {
    if (keeping_) Append(writer_.HistoryKey(edit, idleMs));
}

void Journal::Append(const std::string& words) {
    if (words.empty() || !keeping_) return;
    held_ += std::exchange(header_, {});
    held_ += words;
    // In trouble, a key only joins those held: Retry writes them, off the key's path.
    if (writeTrouble_.empty()) {
        WriteHeld();
    } else if (held_.size() > JournalHeldLimit) {
        StopKeeping("cannot write '" + path_ + "' and too many keys are waiting for it");
    }
}

void Journal::WriteHeader() {
    if (!keeping_ || header_.empty()) return;
    held_ += std::exchange(header_, {});
    if (writeTrouble_.empty()) WriteHeld();
}

void Journal::WriteComment(std::string_view line) {
    if (keeping_) Append(writer_.CommentLine(line));
}

void Journal::Retry() {
    if (keeping_ && !held_.empty()) WriteHeld();
}

bool Journal::WriteHeld() {
    const ssize_t written = calls_.Write(fd_, held_.data(), held_.size(), end_);
    if (written == static_cast<ssize_t>(held_.size())) {
        end_ += static_cast<off_t>(held_.size());
        held_.clear();
        if (!writeTrouble_.empty()) {
            writeTrouble_.clear();
            errors_ << "keypaint: the session journal '" << path_ << "' is written again\n";
            errors_.flush();
        }
        RequestSync();
        return true;
    }
    const int error = written < 0 ? errno : ENOSPC;
    // A write that fell short keeps the whole words it took; half a word would end the journal,
    // so it is cut off, and stays held with the words after it, to be written whole.
    const std::size_t whole =
        written > 0 ? WholeWordsIn(held_, static_cast<std::size_t>(written)) : 0;
    end_ += static_cast<off_t>(whole);
    held_.erase(0, whole);
    [[maybe_unused]] const int cut = ::ftruncate(fd_, end_);
    if (whole > 0) RequestSync();
    if (writeTrouble_.empty()) {
        writeTrouble_ = "cannot write the journal: " + Reason(error);
        errors_ << "keypaint: cannot write '" << path_ << "': " << Reason(error)
                << "; holding the keys until it can be written\n";
        errors_.flush();
    }
    if (held_.size() > JournalHeldLimit)
        StopKeeping("cannot write '" + path_ + "' and too many keys are waiting for it");
    return false;
}

void Journal::StopKeeping(const std::string& what) {
    // The descriptor stays open until the end: the background sync may be using it.
    keeping_ = false;
    held_.clear();
    writeTrouble_ = "the journal has stopped: too many keys could not be written";
    ComplainNoJournal(errors_, what);
}

std::string Journal::Trouble() const {
    if (!writeTrouble_.empty()) return writeTrouble_;
    const std::lock_guard lock(syncMutex_);
    return syncTrouble_;
}

bool Journal::SyncDue() const {
    const std::lock_guard lock(syncMutex_);
    return syncWanted_ || syncing_;
}

void Journal::RequestSync() {
    if (!calls_.Sync) return;
    {
        const std::lock_guard lock(syncMutex_);
        if (stopSyncer_) return;  // the end: the destructor syncs
        syncWanted_ = true;
        if (!syncer_.joinable()) syncer_ = std::thread([this] { SyncInBackground(); });
    }
    syncWake_.notify_all();
}

void Journal::SyncInBackground() {
    std::unique_lock lock(syncMutex_);
    for (;;) {
        syncWake_.wait(lock, [this] { return syncWanted_ || stopSyncer_; });
        // The keys of a burst go on coming for a moment: one sync takes them all.
        if (syncWake_.wait_for(lock, JournalSyncDelay, [this] { return stopSyncer_; })) return;
        syncWanted_ = false;
        syncing_ = true;
        lock.unlock();
        const int result = calls_.Sync(fd_);
        const int error = errno;
        lock.lock();
        syncing_ = false;
        // std::strerror is not for a second thread.
        syncTrouble_ = result == 0 ? std::string()
                                   : "cannot put the journal on the disk: " +
                                         std::error_code(error, std::generic_category()).message();
    }
}

void Journal::Sync() {
    if (::fsync(fd_) == 0) return;
    const int error = errno;
    const std::lock_guard lock(syncMutex_);
    syncTrouble_ = "cannot put the journal on the disk: " + Reason(error);
}

std::string JournalFolder() {
    return UserStateFolder();
}

std::unique_ptr<Journal> OpenJournal(const std::string& path, std::ostream& errors) {
    int error = 0;
    const int fd = OpenJournalFile(path, false, error);
    if (fd < 0) {
        ComplainNoJournal(errors,
                          error == EWOULDBLOCK ? "'" + path + "' is written by another keypaint"
                          : error == EINVAL    ? "cannot open '" + path + "': not a plain file"
                                               : "cannot open '" + path + "': " + Reason(error));
        return nullptr;
    }
    if (::ftruncate(fd, 0) != 0) {
        ComplainNoJournal(errors, "cannot empty '" + path + "': " + Reason(errno));
        ::close(fd);
        return nullptr;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::make_unique<Journal>(fd, path, errors, JournalHeader("started", local));
}

void SyncOpenJournal() {
    const int fd = openJournalFd;
    if (fd >= 0) ::fsync(fd);
}
