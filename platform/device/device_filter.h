// A device that stands in front of another and passes every call through to it. The devices
// that change only a few calls on their way (the journal, the resumed script, test doubles)
// derive from it and override just those, so a call added to Device later reaches the device
// underneath without each of them having to forward it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/device/device.h"

class DeviceFilter : public Device {
  public:
    explicit DeviceFilter(Device& inner) : inner_(inner) {}

    bool Open(const Screen& screen) override { return inner_.Open(screen); }
    void Close() override { inner_.Close(); }
    bool KeyWaiting() override { return inner_.KeyWaiting(); }
    KeyUnit ReadUnit() override { return inner_.ReadUnit(); }
    void Sleep(int milliseconds) override { inner_.Sleep(milliseconds); }
    void Tone(int hertz) override { inner_.Tone(hertz); }
    void Print(std::string_view line) override { inner_.Print(line); }
    void Report(std::string_view line) override { inner_.Report(line); }
    void BackgroundSet(int colour) override { inner_.BackgroundSet(colour); }
    void PhaseChanged(ProgramPhase phase) override { inner_.PhaseChanged(phase); }
    void SetStatusSource(const StatusSource* source) override { inner_.SetStatusSource(source); }
    void AddIdleWork(IdleWork* work) override { inner_.AddIdleWork(work); }
    void RemoveIdleWork(IdleWork* work) override { inner_.RemoveIdleWork(work); }
    void JournalTrouble(std::string_view problem) override { inner_.JournalTrouble(problem); }
    void ReplayProgress(std::uint64_t done, std::uint64_t total) override {
        inner_.ReplayProgress(done, total);
    }
    void Edited(HistoryEdit edit) override { inner_.Edited(edit); }

  protected:
    Device& Inner() { return inner_; }

  private:
    Device& inner_;
};
