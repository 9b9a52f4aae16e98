// The session journal: every byte the window program reads from the keyboard, written as a
// key script line as it is read, so a picture survives a crash, a kill or a lost display and
// `keypaint --resume` can draw it again. A journal that cannot be written says so once on
// standard error and keeps nothing more; the program never waits for it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/script/key_script_writer.h"

class Journal {
  public:
    // Writes at the end of the file open on `fd`, which it owns (and whose lock it holds).
    // Problems are told to `errors`, once.
    Journal(int fd, std::string path, std::ostream& errors);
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
    // Ends a last line that has no newline (a file written by hand) before the next one.
    void AppendNewline();

    const std::string& Path() const { return path_; }
    bool Keeping() const { return fd_ >= 0; }

  private:
    void Apply(const std::optional<KeyScriptWriter::Edit>& edit);
    void Fail(const std::string& what, int error);

    int fd_;
    std::string path_;
    std::ostream& errors_;
    KeyScriptWriter writer_;
    off_t end_ = 0;       // where the next line goes
    off_t lastLine_ = 0;  // where the last line starts, for a run's next count
};

// The journal's folder: $XDG_STATE_HOME/keypaint, or ~/.local/state/keypaint when that is unset
// or not an absolute path. Empty when there is no home either.
std::string JournalFolder();

// The session journal in `folder` (made with mode 0700 if missing): session.keys, with the
// previous session's file kept as session.1.keys; session-PID.keys while another keypaint
// writes session.keys. Null, with one line on `errors`, when it cannot be written.
std::unique_ptr<Journal> StartSessionJournal(const std::string& folder, std::ostream& errors);

// The journal at `path`: emptied first (keypaint --record), or written on at its end
// (keypaint --resume). Null, with one line on `errors`, when it cannot be written or another
// keypaint writes it.
std::unique_ptr<Journal> OpenJournal(const std::string& path, bool append, std::ostream& errors);

// True while another keypaint writes the journal at `path`.
bool WrittenByAnotherKeypaint(const std::string& path);

// Puts the open journal on the disk: for an end of the program that skips destructors.
void SyncOpenJournal();
