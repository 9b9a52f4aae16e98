// A device that first types a key script at the program, at full speed, and then hands over to
// another device: `keypaint --resume`. While the script lasts, time is virtual (a delay passes
// at once), the speaker is silent and nothing is shown; the device underneath sees only the
// program's phases and printed lines, and how far the script is (Device::ReplayProgress), so
// the page can give the person turns while a long one runs. The first key read or key test
// after the script goes to it, and it shows the picture the script drew.
#pragma once

#include <cstdint>
#include <span>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"

class ReplayingDevice : public DeviceFilter {
  public:
    ReplayingDevice(Device& inner, std::span<const ScriptStep> steps);

    bool Open(const Screen& screen) override;
    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void Sleep(int milliseconds) override;
    void Tone(int hertz) override;
    // The script's own undos and redos were typed long ago: only the live ones are told.
    void Edited(HistoryEdit edit) override;

    bool Replaying() const { return replaying_; }

  private:
    // A key read or key test from the script while it lasts, from the device underneath after.
    template <typename Result>
    Result Keys(Result (Device::*call)());

    // The script has run out: the device underneath is told so, and has the keys from now on.
    void Finish();

    HeadlessDevice script_;
    bool replaying_;
    std::uint64_t units_;  // bytes, undos and redos in the script
    std::uint64_t read_ = 0;
};
