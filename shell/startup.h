// Start-up and shutdown: the break key, the graphics, the start values, and the way out.
#pragma once

#include "shell/paint_state.h"

// While one of these lives, the break key (Ctrl-C in the terminal the program was started from)
// does nothing; the handler found before is put back when it goes.
class IgnoreBreak {
  public:
    IgnoreBreak();
    ~IgnoreBreak();
    IgnoreBreak(const IgnoreBreak&) = delete;
    IgnoreBreak& operator=(const IgnoreBreak&) = delete;
};

// Opens the graphics kernel with its driver in the current directory (`driverDir` empty). On
// failure prints the two-line message, waits 300 ms and returns false: the program then ends
// with exit code 0.
bool StartGraphics(PaintState& s, const char* driverDir = "");

// Gives every field its start value.
void AssignStartValues(PaintState& s);

// Closes the graphics kernel and silences the speaker.
void Shutdown(PaintState& s);
