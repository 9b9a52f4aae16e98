// A device that keeps a journal of another: every byte the program reads through it goes into
// the session journal before the program gets it, with the time the program waited for it. The
// journal is started at the first key the program reads (the splash only looks for a key, the
// key loop reads it), so a session closed at the splash leaves no file.
// Everything else passes straight through, so the program does exactly what it would do on
// the device underneath. The window uses it; so could any device. While the device waits for
// a key, it writes the keys the journal had to hold (a full disk) and tells the device when the
// journal gets into trouble and out of it.
// A kept session never grows past what a resume opens again (keystroke_budget.h): at the cap the
// device takes no more keys into the journal or the drawing, tells the device underneath with
// the journal's trouble, and lets through only a close of the window and its dialog's answers,
// which the journal leaves out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device/device_filter.h"
#include "platform/journal/keystroke_budget.h"

class Journal;

class JournalingDevice : public DeviceFilter, private IdleWork {
  public:
    // Milliseconds on a clock that only goes forward.
    using Clock = std::function<std::int64_t()>;

    // Gives the journal, or null when none can be written (then bytes only pass through).
    using JournalStart = std::function<std::unique_ptr<Journal>()>;

    JournalingDevice(Device& inner, JournalStart start, Clock clock = {});
    ~JournalingDevice() override;

    bool Open(const Screen& screen) override;
    void Close() override;
    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void PhaseChanged(ProgramPhase phase) override;

    // The journal goes on from `keystrokesBefore` keystrokes (a resumed one's), and a full
    // picture's words end with `whatNext` (what the person can do then).
    void SetKeystrokeBudget(std::int64_t keystrokesBefore, std::string whatNext);

    // The file the journal is written to; empty while none is.
    std::string JournalPath() const;
    // The same, but only while every key read is in the file: a history kept for it then stands
    // for keys the file holds.
    std::string WholeJournalPath() const;
    // The same two for a session that went on from the journal at `resumed` (or ""): that
    // path until a key is journaled, since the file is then the session's as it stands; and
    // nothing, as above, once the journal has stopped or none could be written.
    std::string JournalPathOr(const std::string& resumed) const;
    std::string WholeJournalPathOr(const std::string& resumed) const;

    // How often the keys held while the journal cannot be written are tried again.
    static constexpr std::int64_t RetryMs = 1000;
    // How soon a wait looks again at a sync in the background, to tell its trouble.
    static constexpr int SyncCheckMs = 250;
    // Puts what the journal holds on the disk (the session goes on in it).
    void SyncJournal();
    // A comment line in the journal after the keys so far (Journal::WriteComment), starting
    // the journal if no key has.
    void WriteComment(std::string_view line);
    // The keystrokes (bytes, undos and redos) this device has put into the journal.
    std::uint64_t Recorded() const { return recorded_; }

  private:
    // A byte read, or an undo or a redo (Edit), with the pause before it.
    struct Keystroke {
        std::uint8_t Byte;
        HistoryEdit Edit;
        std::int64_t IdleMs;
    };

    // The pause before the keystroke just read, and the clock's time for the next one.
    std::int64_t TakeIdle();
    void RecordHistoryKey(HistoryEdit edit);
    void StartJournal();
    // Starts the journal if need be and writes the keystroke.
    void Record(const Keystroke& key);
    int RunIdle() override;
    // Tells the device underneath when the journal's trouble changed.
    void TellTrouble();
    // True while the keys read go into a journal: one kept, or one still to start.
    bool Kept() const;
    // Whether the unit read goes on to the program (and into the journal): false for a key
    // that the picture has no room for.
    bool Admit(const KeyUnit& unit);
    bool InWindow() const;

    JournalStart start_;
    std::unique_ptr<Journal> journal_;
    Clock clock_;
    std::int64_t lastRead_ = 0;           // when the last byte was read, or the device opened
    std::optional<std::int64_t> seenAt_;  // when a key test first found the next byte waiting
    bool closeDialog_ = false;            // in the quit dialog a close opened
    std::string toldTrouble_;
    std::int64_t nextRetry_ = 0;
    std::uint64_t recorded_ = 0;
    bool noJournal_ = false;  // the journal could not be started
    KeystrokeBudget budget_;
    std::string whatNext_;
    ProgramPhase phase_ = ProgramPhase::Starting;
    // A key test in the help window or the quit dialog found the key the next read takes (the
    // help window only looks; the key loop reads it), so it may use their places.
    bool seenInWindow_ = false;
    bool heldClose_ = false;  // a close found among the keys a full picture drops
};
