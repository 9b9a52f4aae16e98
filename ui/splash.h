// The splash screen: a green band with a notice, a beep, a prompt and a wait for any key. The
// key is left waiting and becomes the key loop's first command.
#pragma once

#include <string>

#include "core/paint_state.h"

// Called once by start-up before the help panel is drawn; leaves a cleared screen.
void ShowSplash(PaintState& s);

// The splash's words, notice and prompt, as one line for a device that says them outside the
// picture.
std::string SplashWords();
