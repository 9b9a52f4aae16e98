// Screen pixels put aside under a window and given back when it closes. A window saves the
// rectangle it will cover before drawing, and its close clears the rectangle and puts the saved
// pixels back exactly, index-0 pixels included.
#pragma once

#include "shell/paint_state.h"

// Captures the rectangle (x1, y1)-(x2, y2) into a new buffer held by `region`. False, with the
// region left empty, when no buffer could be had.
bool SaveRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region);

// Clears the rectangle whose top-left corner is (x1, y1) and puts the saved pixels back there,
// then releases the buffer. With nothing saved the rectangle is only cleared.
void RestoreRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region);

// Saves the rectangle, then fills it with a bar in (pattern, colour); the fill settings found
// on entry are set back.
bool SaveAndFillRegion(PaintState& s, int x1, int y1, int x2, int y2, int pattern, int colour,
                       SavedRegion& region);
