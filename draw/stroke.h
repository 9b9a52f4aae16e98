// The stroke renderer and the line-attribute keys: a move with the pen down becomes a band of
// parallel one-pixel lines from the previous cursor position to the new one, with the corner
// squared off where a horizontal stroke follows a vertical one or the reverse.
#pragma once

#include "core/paint_state.h"

// Called once per key by MoveCursor, after the cursor has moved. For every key it applies the
// drawing colour and line style; for movement keys with the pen down it draws the band.
void DrawStroke(PaintState& s);

// Called once per key by the key loop, before MoveCursor: F4 / Shift-F4 change the line style,
// F5 / Shift-F5 the width, each beeping at its limit.
void AdjustLineAttributes(PaintState& s);
