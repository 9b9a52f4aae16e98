// The program's one sound: a short 800 Hz beep, for a key refused at its limit and for the
// splash screen.
#pragma once

struct PaintState;

// 800 Hz for 20 ms, then silence.
void Beep(PaintState& s);
