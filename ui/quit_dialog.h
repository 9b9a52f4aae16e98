// The quit dialog: "Really Quit? (Y/N)" in a raised white box in the lower middle of the
// screen, answered with Y or N.
#pragma once

#include <string>

#include "core/paint_state.h"

// Called by the key loop when its end-of-pass read gives ESC. Y sets QuitRequested; both
// answers press the box in and give back the picture under it.
void ConfirmQuit(PaintState& s);

// The dialog's question, for a device that says it outside the picture.
std::string QuitDialogWords();
