// A device that keeps a journal of another: every byte the program reads through it goes into
// the session journal before the program gets it, with the time the program waited for it. The
// journal is started at the first key the program reads (the splash only looks for a key, the
// key loop reads it), so a session closed at the splash leaves no file.
// Everything else passes straight through, so the program does exactly what it would do on
// the device underneath. The window uses it; so could any device. While the device waits for
// a key, it writes the keys the journal had to hold (a full disk) and tells the device when the
// journal gets into trouble and out of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/device_filter.h"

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

    // The file the journal is written to; empty while none is.
    std::string JournalPath() const;
    // The same, but only while every key read is in the file: a history kept for it then stands
    // for keys the file holds.
    std::string WholeJournalPath() const;

    // How often the keys held while the journal cannot be written are tried again.
    static constexpr std::int64_t RetryMs = 1000;
    // How soon a wait looks again at a sync in the background, to tell its trouble.
    static constexpr int SyncCheckMs = 250;
    // Puts what the journal holds on the disk (the session goes on in it).
    void SyncJournal();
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
    // Starts the journal if need be and writes the keystroke.
    void Record(const Keystroke& key);
    int RunIdle() override;
    // Tells the device underneath when the journal's trouble changed.
    void TellTrouble();

    JournalStart start_;
    std::unique_ptr<Journal> journal_;
    Clock clock_;
    std::int64_t lastRead_ = 0;           // when the last byte was read, or the device opened
    std::optional<std::int64_t> seenAt_;  // when a key test first found the next byte waiting
    bool closeDialog_ = false;            // in the quit dialog a close opened
    std::string toldTrouble_;
    std::int64_t nextRetry_ = 0;
    std::uint64_t recorded_ = 0;
};
