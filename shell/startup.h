// Start-up and shutdown: the break key, the graphics, the start values, and the way out.
#pragma once

#include "core/paint_state.h"

// The break key's handler: it returns at once and touches no program state, so Ctrl-C in the
// terminal the program was started from never interrupts it.
extern "C" void IgnoreBreak(int signal);

// While one of these lives, IgnoreBreak handles the break key; the handler found before is put
// back when it goes.
class BreakKeyIgnored {
  public:
    BreakKeyIgnored();
    ~BreakKeyIgnored();
    BreakKeyIgnored(const BreakKeyIgnored&) = delete;
    BreakKeyIgnored& operator=(const BreakKeyIgnored&) = delete;
};

// Opens the graphics kernel with its driver in the current directory (`driverDir` empty). On
// failure prints the two-line message, waits 300 ms and returns false: the program then ends
// with exit code 0.
bool StartGraphics(PaintState& s, const char* driverDir = "");

// Gives every field its start value.
void AssignStartValues(PaintState& s);

// Closes the graphics kernel and silences the speaker.
void Shutdown(PaintState& s);
