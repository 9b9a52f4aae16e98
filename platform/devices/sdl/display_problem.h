// Why the window could not open, in words for the person who started keypaint: which display
// was asked for (the variables SDL looks at) and what SDL said. No SDL here, so the wording is
// tested for every combination.
#pragma once

#include <string>
#include <string_view>

// The variables that choose a display, as found; empty when unset or empty.
struct DisplayVariables {
    std::string Display;         // DISPLAY: an X server
    std::string WaylandDisplay;  // WAYLAND_DISPLAY: a Wayland compositor
    std::string VideoDriver;     // SDL_VIDEODRIVER: SDL's video driver, by name
};

DisplayVariables DisplayVariablesFromEnvironment();

// "no display: ..." for SDL finding no display to open a window on; `sdlError` is SDL's own
// word on it (may be empty).
std::string NoDisplayProblem(const DisplayVariables& variables, std::string_view sdlError);
