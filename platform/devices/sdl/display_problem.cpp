// SDL tries Wayland and X11 in turn and only says "No available video device" when both fail,
// so the variables themselves tell the user which server was tried.
#include "platform/devices/sdl/display_problem.h"

#include <cstdlib>

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

DisplayVariables DisplayVariablesFromEnvironment() {
    return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("SDL_VIDEODRIVER")};
}

std::string NoDisplayProblem(const DisplayVariables& v, std::string_view sdlError) {
    std::string problem = "no display: ";
    if (!v.VideoDriver.empty()) {
        problem += "SDL_VIDEODRIVER=" + v.VideoDriver + " found none";
    } else if (v.Display.empty() && v.WaylandDisplay.empty()) {
        problem += "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else if (v.WaylandDisplay.empty()) {
        problem += "the X server DISPLAY=" + v.Display + " cannot be reached";
    } else if (v.Display.empty()) {
        problem +=
            "the Wayland compositor WAYLAND_DISPLAY=" + v.WaylandDisplay + " cannot be reached";
    } else {
        problem += "neither WAYLAND_DISPLAY=" + v.WaylandDisplay + " nor DISPLAY=" + v.Display +
                   " can be reached";
    }
    if (!sdlError.empty()) {
        problem += " (SDL: ";
        problem += sdlError;
        problem += ")";
    }
    return problem;
}
