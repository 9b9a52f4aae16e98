// Each controller event reads that controller's whole state back from SDL rather than adding
// up the events: SDL drops presses while the window is in the background and lets releases
// through, so a sum of events could leave a button held that no longer is.
#include "platform/devices/sdl/sdl_gamepads.h"

#include <algorithm>
#include <utility>

namespace {

// SDL's buttons of the standard layout, in the mapper's order.
constexpr std::pair<SDL_GameControllerButton, PadButton> Buttons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// SDL's axes run from -32768 to 32767 (the triggers from 0).
float AxisValue(SDL_GameController* controller, SDL_GameControllerAxis axis) {
    // Dividing by 32767 makes a full positive push exactly 1.0, while a full negative one, -32768,
    // comes out at about -1.00003, so a reader of the state must not take -1 as a hard limit.
    return static_cast<float>(SDL_GameControllerGetAxis(controller, axis)) / 32767.0f;
}

// SDL answers from the state of its latest update, which Poll asks for, so this is a snapshot of
// that moment and not a fresh look at the hardware.
PadState StateOf(SDL_GameController* controller) {
    PadState state;
    for (const auto& [sdl, button] : Buttons)
        state[button] = SDL_GameControllerGetButton(controller, sdl) != 0;
    state.LeftX = AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTX);
    state.LeftY = AxisValue(controller, SDL_CONTROLLER_AXIS_LEFTY);
    state.LeftTrigger = AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    state.RightTrigger = AxisValue(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    return state;
}

}  // namespace

SdlGamepads::~SdlGamepads() {
    Close();
}

void SdlGamepads::Open() {
    if (open_) return;
    // With this hint SDL's event pump leaves the controllers alone, and they are read when Poll
    // asks. It is set before the subsystem starts so that no pump comes in between.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    // On failure open_ stays false: Handle and Poll then do nothing, PollMs gives -1, and a later
    // Open tries again.
    open_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void SdlGamepads::Close() {
    if (!open_) return;
    // The controllers are closed while their subsystem still runs, since quitting it first would
    // leave these handles stale.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_ = false;
}

// The added event carries a device index, which shifts as controllers come and go. It is used just
// to open the controller; from then on the instance id names it.
void SdlGamepads::Added(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (pads_.contains(id)) {  // announced twice: once at the start and once as added
        // SDL counts opens of the same controller, so this drops the second one and the handle
        // kept in pads_ stays valid.
        SDL_GameControllerClose(controller);
        return;
    }
    Pad& pad = pads_[id];
    pad.controller = controller;
    // A pad plugged in late has missed the earlier phase changes, so it is told the current one
    // before its first update.
    pad.keys.PhaseChanged(phase_);
    // What is held as it arrives counts as held already: plugging a pad in types nothing.
    pad.keys.Update(StateOf(controller), 0, PadContext{});
    pad.keys.Release();
}

void SdlGamepads::Removed(SDL_JoystickID id) {
    const auto found = pads_.find(id);
    // A controller that could not be opened in Added has no entry here, yet its events may still
    // arrive.
    if (found == pads_.end()) return;
    SDL_GameControllerClose(found->second.controller);
    pads_.erase(found);  // its repeat goes with it
}

// Appends to `out` and leaves what is already there, so one list can gather the keys of several
// events and of Tick.
void SdlGamepads::Changed(SDL_JoystickID id, std::int64_t nowMs, const PadContext& context,
                          std::vector<PadKeystroke>& out) {
    const auto found = pads_.find(id);
    if (found == pads_.end()) return;
    Pad& pad = found->second;
    const PadKeystrokes keys = pad.keys.Update(StateOf(pad.controller), nowMs, context);
    out.insert(out.end(), keys.begin(), keys.end());
}

void SdlGamepads::Handle(const SDL_Event& event, std::int64_t nowMs, const PadContext& context,
                         std::vector<PadKeystroke>& out) {
    // Controller events may still be queued after Close, and they must not open a pad again.
    if (!open_) return;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            Added(event.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Here `which` is an instance id, unlike the device index of the added event.
            Removed(event.cdevice.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            Changed(event.cbutton.which, nowMs, context, out);
            break;
        case SDL_CONTROLLERAXISMOTION:
            Changed(event.caxis.which, nowMs, context, out);
            break;
        default:
            break;
    }
}

void SdlGamepads::Tick(std::int64_t nowMs, const PadContext& context,
                       std::vector<PadKeystroke>& out) {
    for (auto& [id, pad] : pads_) {
        const std::int64_t due = pad.keys.NextDueMs();
        // A negative due time means nothing is scheduled. With a due time of 500, a tick at 480
        // passes the pad by and one at 500 updates it.
        if (due < 0 || due > nowMs) continue;
        const PadKeystrokes keys = pad.keys.Update(StateOf(pad.controller), nowMs, context);
        out.insert(out.end(), keys.begin(), keys.end());
    }
}

void SdlGamepads::Release() {
    for (auto& [id, pad] : pads_) pad.keys.Release();
}

void SdlGamepads::PhaseChanged(ProgramPhase phase) {
    // Kept for pads that are plugged in later, which Added starts from it.
    phase_ = phase;
    for (auto& [id, pad] : pads_) pad.keys.PhaseChanged(phase);
}

// Milliseconds until the earliest due pad, or -1 if none has anything due. At 1000, pads due at
// 1200 and 1050 give 50; one due at 990 is late and gives 0, so the caller should not wait.
int SdlGamepads::WakeMs(std::int64_t nowMs) const {
    int wake = -1;
    for (const auto& [id, pad] : pads_) {
        const std::int64_t due = pad.keys.NextDueMs();
        if (due < 0) continue;
        const int ms = static_cast<int>(std::max<std::int64_t>(0, due - nowMs));
        if (wake < 0 || ms < wake) wake = ms;
    }
    return wake;
}

// The update also queues the button, axis and plug events that Handle takes, so without regular
// calls no pad would be noticed.
void SdlGamepads::Poll() {
    if (open_) SDL_GameControllerUpdate();
}

// Even with no pad there is an interval, because a newly plugged one is found by polling too; -1
// means no polling is needed.
int SdlGamepads::PollMs() const {
    if (!open_) return -1;
    return pads_.empty() ? PlugPollMs : PadPollMs;
}
