// A gamepad of the standard layout as keystrokes: the window and the web page hand it the pad's
// buttons, its left stick and the time, and queue what it gives exactly as they queue the
// keyboard's keys. The d-pad and the stick are the eight directions and repeat while held, as a
// held key does; the other buttons are the keys a person would type for the same thing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/device/device.h"
#include "platform/device/keymap.h"

// The buttons of the standard layout, by place (A is the lower face button).
enum class PadButton : std::uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
};
inline constexpr int PadButtonCount = 15;

// The pad as it is now. The stick's axes run from -1 to 1, x to the right and y downwards; the
// triggers from 0 (let go) to 1 (pulled all the way).
struct PadState {
    std::array<bool, PadButtonCount> Buttons{};
    float LeftX = 0;
    float LeftY = 0;
    float LeftTrigger = 0;
    float RightTrigger = 0;

    bool& operator[](PadButton b) { return Buttons[static_cast<std::size_t>(b)]; }
    bool operator[](PadButton b) const { return Buttons[static_cast<std::size_t>(b)]; }
};

// One keystroke to queue: the device turns it into bytes (KeystrokeBytes), or into an undo or a
// redo (HistoryEditFor), as it does the keyboard's.
struct PadKeystroke {
    Key key{};
    Modifiers mods;
};

// The keystrokes one Update gives: at most two for each button, one for each trigger and one
// for the direction. Held in place, as the page calls Update at every display frame.
class PadKeystrokes {
  public:
    static constexpr std::size_t Capacity = 2 * PadButtonCount + 3;
    void push_back(const PadKeystroke& k) {
        if (size_ < Capacity) keys_[size_++] = k;
    }
    const PadKeystroke* begin() const { return keys_.data(); }
    const PadKeystroke* end() const { return keys_.data() + size_; }
    bool empty() const { return size_ == 0; }

  private:
    std::array<PadKeystroke, Capacity> keys_{};
    std::size_t size_ = 0;
};

// What the device knows of the program when the pad changes.
struct PadContext {
    // The pen's colour as the status says it (ColourFromStatus); none in erase mode or unknown.
    std::optional<int> Colour;
    // Keys already queued that the program has not read yet.
    bool KeysWaiting = false;
};

class GamepadKeys {
  public:
    // A held direction is typed again after this long, then at this interval: the PC
    // keyboard's usual half second and thirty keys a second.
    static constexpr std::int64_t RepeatDelayMs = 500;
    static constexpr std::int64_t RepeatIntervalMs = 33;
    // The stick counts as pushed past this much of its travel and as let go below the second
    // figure, so a stick resting near the edge of the dead zone does not type and stop by turns.
    static constexpr float StickOn = 0.5f;
    static constexpr float StickOff = 0.35f;
    // A trigger counts as pulled past this much and as let go below the second figure.
    static constexpr float TriggerOn = 0.5f;
    static constexpr float TriggerOff = 0.3f;

    // Called by the device with the pad's whole state whenever it changed, and again once
    // NextDueMs has come; `nowMs` is the device's monotonic clock. Returns what to queue.
    PadKeystrokes Update(const PadState& pad, std::int64_t nowMs, const PadContext& context);
    // The window or the tab lost the keyboard: nothing repeats any more, and whatever is held
    // now types nothing until it is let go and pressed again. A pad that is unplugged takes its
    // GamepadKeys with it; one plugged in gets a fresh one.
    void Release();
    // Told where the program is: while the quit dialog asks, only A (yes) and B (no) type, and
    // a direction held then goes on once the dialog has closed.
    void PhaseChanged(ProgramPhase phase);

    // When Update should be called again for a repeat, or -1 when nothing repeats.
    std::int64_t NextDueMs() const { return repeating_ ? due_ : -1; }

  private:
    std::optional<int> Direction(const PadState& pad);
    void Press(PadButton button, const PadContext& context, PadKeystrokes& out);

    ProgramPhase phase_ = ProgramPhase::Starting;
    std::array<bool, PadButtonCount> held_{};  // as the last Update saw them
    bool leftTrigger_ = false;
    bool rightTrigger_ = false;
    bool stickOn_ = false;
    int stickSector_ = 0;               // 0 right, counting anticlockwise in eighths
    std::optional<int> heldDirection_;  // the direction the pad points in now
    bool repeating_ = false;            // heldDirection_ is typed again at due_
    bool afterDialog_ = false;          // the repeat due is the first since the dialog closed
    bool heldBeforeRelease_ = false;    // heldDirection_ was held when the keyboard was lost
    std::int64_t due_ = 0;
    std::optional<int> typedColour_;  // the colour the pad's last keys set, until they are read
};

// The pen's colour from the status the window's title shows ("red · width 12 · ..."): the
// index named before the first dot, or none ("erase", or no status).
std::optional<int> ColourFromStatus(std::string_view status);
