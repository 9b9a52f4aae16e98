// What the window's close button does. Where the program is decides: while it starts up, shows
// the splash or asks "Really Quit?", closing ends it at once; while it draws, its next key read
// asks "Really Quit?" instead of giving a byte; in the help window, closing types ESC, which
// closes the help window and asks. The window device keeps one of these beside its key bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/device/device.h"

class CloseButton {
  public:
    void PhaseChanged(ProgramPhase phase);
    // The button was pressed after the bytes now in `bytes`. Throws ProgramExit where closing
    // ends at once, and for a second press before the first one was answered.
    void Pressed(std::deque<std::uint8_t>& bytes);
    // Before a key read or a key test looks at `bytes`: when the close is next, throws
    // ProgramExit, or turns it into an ESC byte, or (while drawing) returns true: for a key
    // test a close waits that counts as a key; for a read, the read gives the close, once.
    bool Next(std::deque<std::uint8_t>& bytes, bool reading);
    // A byte was taken from the front of `bytes`.
    void Took();

  private:
    ProgramPhase phase_ = ProgramPhase::Starting;
    std::optional<std::size_t> pending_;  // a close behind this many bytes
    bool typedEsc_ = false;               // the help window's close became an ESC
};
