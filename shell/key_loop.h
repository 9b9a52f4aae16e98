// The key loop: each pass removes the cursor, reads a key, lets the line-attribute, movement,
// colour and command keys act, puts the cursor back and reads one more key, which is looked at
// only for ESC.
#pragma once

#include <cstdint>

#include "core/paint_state.h"

// Runs until the user confirms quitting.
void KeyLoop(PaintState& s);

// The next value of the program's 32-bit linear congruential generator, scaled to 0..n-1.
// The seed starts at 0 and is never reseeded.
int NextRandom(PaintState& s, int n);

// F6: erase mode draws in colour 0 with the pen down, and leaving it gives back the pen, width
// and colour it found.
void ToggleEraseMode(PaintState& s);
