// The program acts on a character key only when it is typed twice (its key loop throws away
// every other byte it reads), and on an extended key every time: so the pad types a colour's
// letter twice, ESC twice for the quit dialog, and everything else once; while the dialog asks,
// it reads every byte, and Y or N is typed once.
#include "platform/device/gamepad_keys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace {

// The eight directions, from the right anticlockwise: the cursor pad's keys.
constexpr std::array<Key, 8> DirectionKeys = {
    Key::Right, Key::PgUp, Key::Up, Key::Home, Key::Left, Key::End, Key::Down, Key::PgDn,
};

// The middle of each direction's eighth, as a unit vector (y upwards).
constexpr double Diagonal = 0.70710678118654752;  // cos 45°
constexpr std::array<std::pair<double, double>, 8> SectorMiddles = {{
    {1, 0},
    {Diagonal, Diagonal},
    {0, 1},
    {-Diagonal, Diagonal},
    {-1, 0},
    {-Diagonal, -Diagonal},
    {0, -1},
    {Diagonal, -Diagonal},
}};
// The stick keeps its direction until it points more than 32.5° from the middle of it, 10°
// into the neighbouring direction's eighth, so a thumb on the line between two directions
// settles on one. (Compared as cosines: the page's WebAssembly then needs no trigonometry.)
constexpr double KeepCosine = 0.84339144581288573;  // cos 32.5°
// An eighth ends at 22.5° from its middle, where the slope is tan 22.5° or tan 67.5°.
constexpr double FlatSlope = 0.41421356237309505;
constexpr double SteepSlope = 2.41421356237309505;

// The pen colours 1..15 and the key that picks each: a letter, or Ctrl and a letter.
struct ColourKey {
    Key key;
    bool Ctrl;
};
constexpr std::array<ColourKey, 16> ColourKeys = {{
    {Key::W, false},  // 0 has no key of its own
    {Key::B, false},
    {Key::G, false},
    {Key::C, false},
    {Key::R, false},
    {Key::P, false},
    {Key::N, false},
    {Key::L, false},
    {Key::D, false},
    {Key::B, true},
    {Key::G, true},
    {Key::C, true},
    {Key::R, true},
    {Key::P, true},
    {Key::Y, false},
    {Key::W, false},
}};

// The colours as the status names them, by index.
constexpr std::array<std::string_view, 16> ColourNames = {
    "black",     "blue",         "green",     "cyan",       "red",         "purple",
    "brown",     "light grey",   "dark grey", "light blue", "light green", "light cyan",
    "light red", "light purple", "yellow",    "white",
};

constexpr int FirstPenColour = 1;
constexpr int LastPenColour = 15;

PadKeystroke Plain(Key key) {
    return {key, {}};
}

// An axis as a number in -1..1: a pad that reports nonsense (NaN, beyond the end) is at rest
// or at its end, never further.
float Axis(float value, float low) {
    if (std::isnan(value)) return 0;
    return std::clamp(value, low, 1.0f);
}

// Whether an analogue control counts as on, with the two thresholds apart.
bool Past(float value, bool wasOn, float on, float off) {
    return wasOn ? value >= off : value >= on;
}

// The eighth (0 right, counting anticlockwise) that a vector other than (0, 0) points into.
int SectorOf(double x, double up) {
    const double across = std::fabs(x);
    const double along = std::fabs(up);
    if (along <= across * FlatSlope) return x > 0 ? 0 : 4;
    if (along >= across * SteepSlope) return up > 0 ? 2 : 6;
    if (up > 0) return x > 0 ? 1 : 3;
    return x > 0 ? 7 : 5;
}

}  // namespace

std::optional<int> GamepadKeys::Direction(const PadState& pad) {
    const int dx = int{pad[PadButton::DpadRight]} - int{pad[PadButton::DpadLeft]};
    const int dy = int{pad[PadButton::DpadDown]} - int{pad[PadButton::DpadUp]};
    const float x = Axis(pad.LeftX, -1);
    const float y = Axis(pad.LeftY, -1);
    const double length = std::sqrt(double{x} * x + double{y} * y);
    const bool wasOn = stickOn_;
    stickOn_ = Past(static_cast<float>(length), stickOn_, StickOn, StickOff);
    if (stickOn_) {
        const auto [middleX, middleUp] = SectorMiddles[static_cast<std::size_t>(stickSector_)];
        const bool keep = x * middleX - y * middleUp >= length * KeepCosine;
        if (!wasOn || !keep) stickSector_ = SectorOf(x, -y);
    }
    // The d-pad, when it is pressed, is what the player means; opposite arrows cancel.
    if (dx != 0 || dy != 0) return SectorOf(dx, -dy);
    if (stickOn_) return stickSector_;
    return std::nullopt;
}

void GamepadKeys::Press(PadButton button, const PadContext& context, PadKeystrokes& out) {
    if (phase_ == ProgramPhase::QuitDialog) {
        // The dialog reads every byte; anything but these two would be read and ignored, and
        // a colour's letter (y is yellow, n brown) would answer it.
        if (button == PadButton::A) out.push_back(Plain(Key::Y));
        if (button == PadButton::B) out.push_back(Plain(Key::N));
        return;
    }
    Modifiers alt;
    alt.Alt = true;
    Modifiers shiftAlt = alt;
    shiftAlt.Shift = true;
    switch (button) {
        case PadButton::A:
            out.push_back(Plain(Key::F7));
            break;
        case PadButton::B:
            out.push_back({Key::Backspace, alt});
            break;
        case PadButton::X:
            out.push_back({Key::Backspace, shiftAlt});
            break;
        case PadButton::Y:
            out.push_back(Plain(Key::F4));
            break;
        case PadButton::Back:
            out.push_back(Plain(Key::F1));
            break;
        case PadButton::Start:
            out.push_back(Plain(Key::Esc));
            out.push_back(Plain(Key::Esc));
            break;
        case PadButton::LeftShoulder:
        case PadButton::RightShoulder: {
            // The colour the program will have once it has read the keys still queued.
            const std::optional<int> now = typedColour_ ? typedColour_ : context.Colour;
            if (!now) break;  // erase mode, where colour keys do nothing
            const int step = button == PadButton::RightShoulder ? 1 : -1;
            int next = std::clamp(*now, 0, LastPenColour) + step;
            if (next > LastPenColour) next = FirstPenColour;
            if (next < FirstPenColour) next = LastPenColour;
            const ColourKey key = ColourKeys[static_cast<std::size_t>(next)];
            Modifiers mods;
            mods.Ctrl = key.Ctrl;
            out.push_back({key.key, mods});
            out.push_back({key.key, mods});
            typedColour_ = next;
            break;
        }
        default:  // Guide and the stick buttons have no key
            break;
    }
}

PadKeystrokes GamepadKeys::Update(const PadState& pad, std::int64_t nowMs,
                                  const PadContext& context) {
    PadKeystrokes out;
    if (!context.KeysWaiting) typedColour_.reset();
    for (int i = 0; i < PadButtonCount; ++i) {
        const auto button = static_cast<PadButton>(i);
        const bool down = pad.Buttons[static_cast<std::size_t>(i)];
        const bool isDirection = button >= PadButton::DpadUp;
        if (down && !held_[static_cast<std::size_t>(i)] && !isDirection)
            Press(button, context, out);
        held_[static_cast<std::size_t>(i)] = down;
    }
    const bool left = Past(Axis(pad.LeftTrigger, 0), leftTrigger_, TriggerOn, TriggerOff);
    const bool right = Past(Axis(pad.RightTrigger, 0), rightTrigger_, TriggerOn, TriggerOff);
    if (phase_ != ProgramPhase::QuitDialog) {
        Modifiers shift;
        shift.Shift = true;
        if (left && !leftTrigger_) out.push_back({Key::F5, shift});  // narrower
        if (right && !rightTrigger_) out.push_back(Plain(Key::F5));  // wider
    }
    leftTrigger_ = left;
    rightTrigger_ = right;

    const std::optional<int> direction = Direction(pad);
    if (direction != heldDirection_) {
        heldDirection_ = direction;
        heldBeforeRelease_ = false;
        repeating_ = false;
        if (direction && phase_ != ProgramPhase::QuitDialog) {
            out.push_back(Plain(DirectionKeys[static_cast<std::size_t>(*direction)]));
            repeating_ = true;
            due_ = nowMs + RepeatDelayMs;
        }
    } else if (repeating_ && nowMs >= due_) {
        // A program still busy with the keys before gets no more: the repeat waits for it
        // rather than piling up, and a late call never types the repeats it missed.
        if (!context.KeysWaiting)
            out.push_back(Plain(DirectionKeys[static_cast<std::size_t>(*heldDirection_)]));
        due_ += RepeatIntervalMs;
        if (due_ <= nowMs) due_ = nowMs + RepeatIntervalMs;
        if (afterDialog_) due_ = nowMs + RepeatDelayMs;
        afterDialog_ = false;
    }
    return out;
}

void GamepadKeys::Release() {
    repeating_ = false;
    heldBeforeRelease_ = heldDirection_.has_value();
}

void GamepadKeys::PhaseChanged(ProgramPhase phase) {
    const bool dialogClosed = phase_ == ProgramPhase::QuitDialog && phase != phase_;
    phase_ = phase;
    if (phase == ProgramPhase::QuitDialog) repeating_ = false;
    // A direction held while the dialog asked goes on as a held key would once it has closed:
    // typed at once, then repeating after the delay.
    if (dialogClosed && heldDirection_ && !heldBeforeRelease_) {
        repeating_ = true;
        afterDialog_ = true;
        due_ = 0;
    }
}

std::optional<int> ColourFromStatus(std::string_view status) {
    const std::size_t dot = status.find(" \u00b7 ");
    const std::string_view name = status.substr(0, dot);
    for (std::size_t i = 0; i < ColourNames.size(); ++i)
        if (ColourNames[i] == name) return static_cast<int>(i);
    return std::nullopt;
}
