// The script is served by a headless device of its own, so a resumed session reads its keys
// with exactly the pauses keypaint-replay would give them.
#include "platform/journal/replaying_device.h"

#include <algorithm>

namespace {

std::uint64_t UnitsOf(std::span<const ScriptStep> steps) {
    std::uint64_t units = 0;
    for (const ScriptStep& step : steps)
        if (!step.IsWait())
            units +=
                (step.IsEdit() ? 1 : step.Bytes.size()) * static_cast<std::uint64_t>(step.Repeat);
    return units;
}

}  // namespace

ReplayingDevice::ReplayingDevice(Device& inner, std::span<const ScriptStep> steps)
    : DeviceFilter(inner), replaying_(!steps.empty()), units_(UnitsOf(steps)) {
    script_.Add(steps);
}

bool ReplayingDevice::Open(const Screen& screen) {
    return Inner().Open(screen) && script_.Open(screen);
}

template <typename Result>
Result ReplayingDevice::Keys(Result (Device::*call)()) {
    if (replaying_) {
        try {
            return (script_.*call)();
        } catch (const ScriptEnded&) {
            Finish();
        }
    }
    return (Inner().*call)();
}

void ReplayingDevice::Finish() {
    replaying_ = false;
    Inner().ReplayProgress(units_, units_);
}

bool ReplayingDevice::KeyWaiting() {
    return Keys(&Device::KeyWaiting);
}

KeyUnit ReplayingDevice::ReadUnit() {
    if (!replaying_) return Inner().ReadUnit();
    const KeyUnit unit = Keys(&Device::ReadUnit);
    // The turn comes between keys, once the program has its key, never inside one.
    if (replaying_) Inner().ReplayProgress(std::min(++read_, units_ - 1), units_);
    return unit;
}

void ReplayingDevice::Sleep(int milliseconds) {
    if (replaying_)
        script_.Sleep(milliseconds);
    else
        Inner().Sleep(milliseconds);
}

void ReplayingDevice::Edited(HistoryEdit edit) {
    if (!replaying_) Inner().Edited(edit);
}

void ReplayingDevice::Tone(int hertz) {
    if (!replaying_ || hertz == 0) Inner().Tone(hertz);
}
