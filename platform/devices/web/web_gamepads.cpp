// The web page's gamepads: gamepad.js reads the browser's Gamepad API once a display frame
// while a pad of the standard layout is plugged in, and hands each pad's buttons and axes to
// the one mapper the window uses too; its keystrokes join the keyboard's in the device's queue.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/devices/web/web_device.h"

namespace {

// The Gamepad API's standard layout numbers its buttons so; the triggers (6 and 7) are read as
// values instead.
constexpr std::array<std::pair<int, PadButton>, 15> StandardButtons = {{
    {0, PadButton::A},
    {1, PadButton::B},
    {2, PadButton::X},
    {3, PadButton::Y},
    {4, PadButton::LeftShoulder},
    {5, PadButton::RightShoulder},
    {8, PadButton::Back},
    {9, PadButton::Start},
    {10, PadButton::LeftStick},
    {11, PadButton::RightStick},
    {12, PadButton::DpadUp},
    {13, PadButton::DpadDown},
    {14, PadButton::DpadLeft},
    {15, PadButton::DpadRight},
    {16, PadButton::Guide},
}};

}  // namespace

void WebDevice::SetStatusSource(const StatusSource* source) {
    status_ = source;
}

void WebDevice::Queue(const PadKeystrokes& strokes) {
    for (const PadKeystroke& k : strokes) {
        const HistoryEdit edit = HistoryEditFor(k.key, k.mods);
        if (edit != HistoryEdit::NoEdit) {
            edits_.emplace_back(bytesTaken_ + bytes_.size(), edit);
            continue;
        }
        for (const std::uint8_t b : KeystrokeBytes(k.key, k.mods)) bytes_.push_back(b);
    }
}

bool WebDevice::PadChanged(int pad, const PadState& state) {
    // Before the program opens, only while a replay the page shows is under way: its presses
    // then wait for the program, as the keyboard's do.
    if (screen_ == nullptr && !pageTold_) return false;
    auto at =
        std::find_if(pads_.begin(), pads_.end(), [&](const auto& p) { return p.first == pad; });
    const bool added = at == pads_.end();
    if (added) at = pads_.emplace(pads_.end(), pad, GamepadKeys{});
    GamepadKeys& keys = at->second;
    PadContext context;
    // The status is put into words only when a shoulder may want the colour: this runs at
    // every display frame.
    const bool shoulder = state[PadButton::LeftShoulder] || state[PadButton::RightShoulder];
    if (status_ != nullptr && shoulder) context.Colour = ColourFromStatus(status_->Status());
    context.KeysWaiting = !bytes_.empty() || !edits_.empty();
    const auto now = static_cast<std::int64_t>(emscripten_get_now());
    if (added) {
        // What is held as the pad arrives counts as held already: plugging it in types nothing.
        keys.PhaseChanged(toldPhase_.value_or(ProgramPhase::Starting));
        keys.Update(state, now, context);
        keys.Release();
        return false;
    }
    const PadKeystrokes strokes = keys.Update(state, now, context);
    Queue(strokes);
    return !strokes.empty();
}

void WebDevice::PadGone(int pad) {
    std::erase_if(pads_, [&](const auto& p) { return p.first == pad; });
}

void WebDevice::PadsReleased() {
    for (auto& [index, pad] : pads_) pad.Release();
}

extern "C" {

// One pad's state at a display frame: `pressed` has bit i set for the standard layout's button
// i; the stick's axes and the triggers' values as the Gamepad API gives them. Returns 1 when
// keys were queued.
EMSCRIPTEN_KEEPALIVE int keypaint_pad(int pad, int pressed, double x, double y, double leftTrigger,
                                      double rightTrigger) {
    WebDevice* device = WebDevice::Current();
    if (device == nullptr) return 0;
    PadState state;
    for (const auto& [bit, button] : StandardButtons) state[button] = (pressed >> bit & 1) != 0;
    state.LeftX = static_cast<float>(x);
    state.LeftY = static_cast<float>(y);
    state.LeftTrigger = static_cast<float>(leftTrigger);
    state.RightTrigger = static_cast<float>(rightTrigger);
    return device->PadChanged(pad, state) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE void keypaint_pad_gone(int pad) {
    if (WebDevice* device = WebDevice::Current()) device->PadGone(pad);
}

EMSCRIPTEN_KEEPALIVE void keypaint_pads_released() {
    if (WebDevice* device = WebDevice::Current()) device->PadsReleased();
}

}  // extern "C"
