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
#include <vector>

#include "platform/device_filter.h"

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

  private:
    void Record(std::uint8_t byte, std::int64_t idleMs);

    struct HeldByte {
        std::uint8_t Byte;
        std::int64_t IdleMs;
    };

    JournalStart start_;
    std::vector<HeldByte> held_;  // read at the splash, before the journal started
    std::unique_ptr<Journal> journal_;
    Clock clock_;
    std::int64_t lastRead_ = 0;           // when the last byte was read, or the device opened
    std::optional<std::int64_t> seenAt_;  // when a key test first found the next byte waiting
    bool closeDialog_ = false;            // in the quit dialog a close opened
    ProgramPhase phase_ = ProgramPhase::Starting;
};
