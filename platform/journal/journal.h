// The session journal: every byte the window program reads from the keyboard, written as a
// key script word as it is read, so a picture survives a crash, a kill or a lost display and
// `keypaint --resume` can draw it again. A journal that cannot be written says so once on
// standard error and keeps nothing more; the program never waits for it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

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

// True when keypaint journaled into `text` (a line of it starts with the mark).
bool JournaledByKeypaint(std::string_view text);

class Journal {
  public:
    // Appends to the file open on `fd` (for reading and writing), which it owns and whose lock
    // it holds. `header` is written before the first key. Problems are told to `errors`, once.
    Journal(int fd, std::string path, std::ostream& errors, std::string header = {});
    // Writes what is held back, syncs and closes.
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // One byte the program read, after `idleMs` of waiting for it. It is in the file (not yet
    // on the disk) when this returns.
    void Record(std::uint8_t byte, std::int64_t idleMs);
    // An undo or a redo typed after `idleMs` of waiting.
    void RecordHistoryKey(HistoryEdit edit, std::int64_t idleMs);
    // Puts what was written on the disk.
    void Sync();

    const std::string& Path() const { return path_; }
    bool Keeping() const { return fd_ >= 0; }

  private:
    void Append(const std::string& text);
    void Fail(const std::string& what, int error);

    int fd_;
    std::string path_;
    std::ostream& errors_;
    std::string header_;  // still to be written
    KeyScriptWriter writer_;
    off_t end_ = 0;  // where the next word goes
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
