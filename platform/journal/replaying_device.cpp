// The script is served by a headless device of its own, so a resumed session reads its keys
// with exactly the pauses keypaint-replay would give them.
#include "platform/journal/replaying_device.h"

ReplayingDevice::ReplayingDevice(Device& inner, std::span<const ScriptStep> steps)
    : DeviceFilter(inner), replaying_(!steps.empty()) {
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
            replaying_ = false;
        }
    }
    return (Inner().*call)();
}

bool ReplayingDevice::KeyWaiting() {
    return Keys(&Device::KeyWaiting);
}

KeyUnit ReplayingDevice::ReadUnit() {
    return Keys(&Device::ReadUnit);
}

void ReplayingDevice::Sleep(int milliseconds) {
    if (replaying_)
        script_.Sleep(milliseconds);
    else
        Inner().Sleep(milliseconds);
}

void ReplayingDevice::Tone(int hertz) {
    if (!replaying_ || hertz == 0) Inner().Tone(hertz);
}
