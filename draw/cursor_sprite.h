// The cursor: a 5x5 light-cyan square shown by XOR, so putting it twice at the same place leaves
// the picture untouched. The key loop removes it at the start of every pass and puts it back at
// the end.
#pragma once

#include "core/paint_state.h"

// Called once at start-up, after the help panel is drawn and before the key loop starts: builds
// the sprite and shows it at the cursor.
void MakeCursorSprite(PaintState& s);

// Moves the sprite's place to the square centred on the cursor; nothing is drawn.
void PlaceCursorSprite(PaintState& s);

// Puts the sprite by XOR at (SpriteX, SpriteY): shows it where it is not, removes it where it is.
void PutCursorSprite(PaintState& s);
