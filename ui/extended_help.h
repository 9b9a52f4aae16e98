// The extended help window: F1 opens a red window of hints over the middle of the screen, with
// a blinking star before each hint, until a key is pressed. The key is left waiting, so the key
// loop reads it next and ESC goes straight on to the quit dialog.
#pragma once

#include <string>

#include "core/paint_state.h"

// Called by the key loop for F1.
void ShowExtendedHelp(PaintState& s);

// Draws the star at (x, y) in `colour` if it is not there, erases it to MarkerBackground if it
// is, one stroke every `pauseMs` milliseconds.
void BlinkMarker(PaintState& s, int x, int y, int colour, int pauseMs);

// The window's words, title, introduction and hints, as running text for a device that says
// them outside the picture.
std::string ExtendedHelpWords();
