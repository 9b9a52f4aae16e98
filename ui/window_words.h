// The words of the window the program shows in each phase (the splash, the help window, the
// quit dialog), for a device that tells them outside the picture: the page's live region says
// them to a screen reader as each window appears. They are the very strings the windows draw.
#pragma once

#include <string>

#include "platform/device/device.h"

// The words of the window that `phase` puts on the screen; none while drawing.
std::string WindowWords(ProgramPhase phase);
