// Cursor movement: the eight cursor-pad keys move the cursor by Step pixels, strictly inside
// its limits, move the help panel out of the way when the cursor heads into it, bring it back
// when the cursor heads down again, and see that the key's stroke is drawn exactly once.
#pragma once

#include "core/paint_state.h"

// Called by the key loop for every key. For other keys it only records the previous position
// and has DrawStroke re-apply the colour and line style.
void MoveCursor(PaintState& s);
