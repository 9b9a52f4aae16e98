// The script is served by a headless device of its own, so a resumed session reads its keys
// with exactly the pauses keypaint-replay would give them.
#include "platform/replaying_device.h"

// With no steps, replaying_ starts false and input comes from the inner device at once.
ReplayingDevice::ReplayingDevice(Device& inner, std::span<const ScriptStep> steps)
    : inner_(inner), replaying_(!steps.empty()) {
    script_.Add(steps);
}

bool ReplayingDevice::Open(const Screen& screen) {
    return inner_.Open(screen) && script_.Open(screen);
}

void ReplayingDevice::Close() {
    inner_.Close();
}

// The script signals its end by throwing. The exception is caught here and the same call goes on
// to the inner device, so the caller just sees input continue.
bool ReplayingDevice::KeyWaiting() {
    if (replaying_) {
        try {
            return script_.KeyWaiting();
        } catch (const ScriptEnded&) {
            // Nothing sets this back to true: the switch to the inner device is permanent,
            // whichever input call meets the end first.
            replaying_ = false;
        }
    }
    return inner_.KeyWaiting();
}

std::uint8_t ReplayingDevice::ReadByte() {
    if (replaying_) {
        try {
            return script_.ReadByte();
        } catch (const ScriptEnded&) {
            replaying_ = false;
        }
    }
    return inner_.ReadByte();
}

void ReplayingDevice::Sleep(int milliseconds) {
    if (replaying_)
        script_.Sleep(milliseconds);
    else
        inner_.Sleep(milliseconds);
}

// Sounds are muted during the replay, but a tone of 0 still reaches the inner device.
void ReplayingDevice::Tone(int hertz) {
    if (!replaying_ || hertz == 0) inner_.Tone(hertz);
}

void ReplayingDevice::Print(std::string_view line) {
    inner_.Print(line);
}

void ReplayingDevice::BackgroundSet(int colour) {
    inner_.BackgroundSet(colour);
}

void ReplayingDevice::PhaseChanged(ProgramPhase phase) {
    inner_.PhaseChanged(phase);
}
