// A close that cannot be handled at once waits in the key bytes' order: keys typed before it are
// read first, so the dialog opens where the user pressed the button.
#include "platform/device/close_button.h"

namespace {
constexpr std::uint8_t Esc = 0x1B;
}  // namespace

void CloseButton::PhaseChanged(ProgramPhase phase) {
    phase_ = phase;
    typedEsc_ = false;
}

void CloseButton::Pressed(std::deque<std::uint8_t>& bytes) {
    const bool endsAtOnce = phase_ == ProgramPhase::Starting || phase_ == ProgramPhase::QuitDialog;
    if (endsAtOnce || pending_ || typedEsc_) throw ProgramExit{0};
    pending_ = bytes.size();
}

bool CloseButton::Next(std::deque<std::uint8_t>& bytes, bool reading) {
    if (!pending_ || *pending_ > 0) return false;
    switch (phase_) {
        case ProgramPhase::Starting:
        case ProgramPhase::QuitDialog:
            throw ProgramExit{0};
        case ProgramPhase::HelpWindow:
            pending_.reset();
            bytes.push_front(Esc);
            typedEsc_ = true;
            return false;
        case ProgramPhase::Drawing:
            if (reading) pending_.reset();
            return true;
    }
    return false;
}

void CloseButton::Took() {
    if (pending_ && *pending_ > 0) --*pending_;
}
