// The session journal: every byte the window program reads from the keyboard, written as a
// key script word as it is read, so a picture survives a crash, a kill or a lost display and
// `keypaint --resume` can draw it again, and put on the disk in the background a moment later,
// so a power cut costs at most the last second. A journal that cannot be written (a full disk)
// says so, holds the keys in memory and writes them when it can; the program never waits for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/script/key_script_writer.h"

// Journals are the user's alone, whatever the umask (and their folders, MakePrivateFolder).
constexpr mode_t PrivateFileMode = 0600;

// The comment line a journal starts with, and that each session resumed in it adds: the words
// after it were written by the journal, so a last word without a space or newline after it was
// cut short by a kill.
constexpr std::string_view JournalMark = "# keypaint session";

// "# keypaint session started 2026-12-25 10:08:03" ("resumed" for a session going on in the
// file), with its newline.
std::string JournalHeader(std::string_view what, const std::tm& local);
// The comment line after the header of a session drawn from a moment of another: the other
// session's journal, and the moment ("# drawn from 2026-12-24-090000.keys at key 15 of 25").
constexpr std::string_view DrawnFromMark = "# drawn from ";

// True when keypaint journaled into `text` (a line of it starts with the mark).
bool JournaledByKeypaint(std::string_view text);

// The calls the journal makes on its file, so that a test can watch them or make them fail as a
// full disk does. No Sync: nothing is put on the disk in the background (the page's memory
// file system has no disk behind it, and no threads).
struct JournalFileCalls {
    std::function<ssize_t(int fd, const void* data, std::size_t size, off_t at)> Write;
    std::function<int(int fd)> Sync;
};
// pwrite, and fdatasync where there are threads to call it on.
JournalFileCalls SystemFileCalls();

// What was written is put on the disk this long after a write (and no sooner after the last
// sync), so a burst of keys costs one sync.
constexpr auto JournalSyncDelay = std::chrono::milliseconds(1000);
// Keys that could not be written are held up to this much text (a few million keys); past it the
// journal stops, as what it would write after a gap would no longer be the session.
constexpr std::size_t JournalHeldLimit = std::size_t{16} << 20;

class Journal {
  public:
    // Appends to the file open on `fd` (for reading and writing), which it owns and whose lock
    // it holds. `header` is written before the first key. Problems are told to `errors`, once
    // each time the journal gets into trouble.
    Journal(int fd, std::string path, std::ostream& errors, std::string header = {},
            JournalFileCalls calls = SystemFileCalls());
    // Writes what is held back, syncs and closes.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // One byte the program read, after `idleMs` of waiting for it. It is in the file (not yet
    // on the disk) when this returns, or held in memory while the file cannot be written.
    void Record(std::uint8_t byte, std::int64_t idleMs);
    // An undo or a redo typed after `idleMs` of waiting.
    void RecordHistoryKey(HistoryEdit edit, std::int64_t idleMs);
    // Writes the header now, before any key: a session drawn from the moment before the first
    // key of another still says where it came from.
    void WriteHeader();
    // A comment line after the keys so far (the header first, if no key came yet): the page's
    // mark of a session that became a room's. The key script reader skips it.
    void WriteComment(std::string_view line);
    // Writes the keys held in memory, if any: called now and then while the file cannot be
    // written, never on a key's path.
    void Retry();
    // Puts what was written on the disk, now.
    void Sync();

    const std::string& Path() const { return path_; }
    bool Keeping() const { return keeping_; }
    // True while keys are held in memory rather than in the file.
    bool Holding() const { return !held_.empty(); }
    // Why the journal cannot be kept whole on the disk just now, in a few words; empty while
    // all is well.
    std::string Trouble() const;
    // True while a write has yet to be put on the disk (and its sync may yet fail).
    bool SyncDue() const;

  private:
    void Append(const std::string& text);
    // Writes what is held; false when the file would not take all of it: the whole words it
    // took are written, the rest stays held.
    bool WriteHeld();
    void StopKeeping(const std::string& what);
    void RequestSync();
    void SyncInBackground();

    int fd_;
    std::string path_;
    std::ostream& errors_;
    JournalFileCalls calls_;
    std::string header_;  // still to be written
    KeyScriptWriter writer_;
    off_t end_ = 0;     // where the next word goes
    std::string held_;  // words for the file that it has not taken yet
    bool keeping_ = true;
    std::string writeTrouble_;

    // The background sync: a thread that sleeps until a write asks for it.
    mutable std::mutex syncMutex_;
    std::condition_variable syncWake_;
    std::thread syncer_;
    bool syncWanted_ = false;
    bool syncing_ = false;
    bool stopSyncer_ = false;
    std::string syncTrouble_;
};

// The folder of keypaint's state: $XDG_STATE_HOME/keypaint, or ~/.local/state/keypaint when
// that is unset or not an absolute path. Empty when there is no home either.
std::string JournalFolder();

// Called between opening a journal's file and taking its lock: where another keypaint may rename
// a file over the path (a test renames one there).
using BeforeLock = std::function<void()>;

// True while the file open on `fd` is the one linked at `path`: same device and inode, and not
// removed. A lock taken on a file that a resume has since renamed a new journal over guards a
// file nobody will read again, so every lock is checked with this once it is held.
bool StillAtPath(int fd, const std::string& path);

// How often a lock that landed on a file no longer at its path is taken again before giving up.
constexpr int LockAttempts = 8;

// Opens `path` (not a symbolic link) for reading and writing and takes its lock: -1 with
// `error` set when it cannot, EWOULDBLOCK when another keypaint holds the lock. With
// `createNew` the file must not exist yet (EEXIST); EINVAL when it is not a plain file. The file
// is made 0600. A lock that lands on a file no longer at the path is let go and the path opened
// again (ESTALE when it keeps changing).
int OpenJournalFile(const std::string& path, bool createNew, int& error,
                    const BeforeLock& beforeLock = {});

// The journal at `path` (keypaint --record), emptied first. Null, with one line on `errors`,
// when it cannot be written or another keypaint writes it.
std::unique_ptr<Journal> OpenJournal(const std::string& path, std::ostream& errors);

// Says on `errors` that no journal is kept, and why.
void ComplainNoJournal(std::ostream& errors, const std::string& problem);

// Puts the open journal on the disk: for an end of the program that skips destructors.
void SyncOpenJournal();
