// A device that keeps a journal of another: every byte the program reads through it goes into
// the session journal before the program gets it, with the time the program waited for it. The
// journal is started at the first key read past the splash screen, so a session that ends
// there leaves no file; the splash's keys are held until then.
// Everything else passes straight through, so the program does exactly what it would do on
// the device underneath. The window uses it; so could any device.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_filter.h"

class Journal;

class JournalingDevice : public DeviceFilter {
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
    std::uint8_t ReadByte() override;
    void PhaseChanged(ProgramPhase phase) override;

    // The file the journal is written to; empty while none is.
    std::string JournalPath() const;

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
    // Holds the keystroke while the splash is up, else starts the journal if need be and
    // writes it.
    void Record(const Keystroke& key);
    void Write(const Keystroke& key);

    JournalStart start_;
    std::vector<Keystroke> held_;  // read at the splash, before the journal started
    std::unique_ptr<Journal> journal_;
    Clock clock_;
    std::int64_t lastRead_ = 0;           // when the last byte was read, or the device opened
    std::optional<std::int64_t> seenAt_;  // when a key test first found the next byte waiting
    bool closeDialog_ = false;            // in the quit dialog a close opened
    ProgramPhase phase_ = ProgramPhase::Starting;
};
