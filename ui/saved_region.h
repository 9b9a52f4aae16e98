// Screen pixels put aside under a window and given back when it closes. A window saves the
// rectangle it will cover before drawing, and its close clears the rectangle and puts the saved
// pixels back exactly, index-0 pixels included.
#pragma once

#include "core/paint_state.h"

// Captures the rectangle (x1, y1)-(x2, y2) into a new buffer held by `region`. False, with the
// region left empty, when no buffer could be had; the caller then leaves the screen alone, so
// no window ever covers a picture it cannot give back.
bool SaveRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region);

// Clears the rectangle whose top-left corner is (x1, y1) and puts the saved pixels back there,
// then releases the buffer. With nothing saved the rectangle is only cleared.
void RestoreRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region);

// Saves the rectangle, then fills it with a bar in (pattern, colour); the fill settings found
// on entry are set back. When the rectangle cannot be saved nothing is drawn and it is false:
// a window that could not give the picture back is not opened.
bool SaveAndFillRegion(PaintState& s, int x1, int y1, int x2, int y2, int pattern, int colour,
                       SavedRegion& region);
