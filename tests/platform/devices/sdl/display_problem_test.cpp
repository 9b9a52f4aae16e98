// What keypaint says on standard error when it finds no display: the variables that were tried.
#include "platform/devices/sdl/display_problem.h"

#include <gtest/gtest.h>

namespace {

// The expected texts show the order of the variables in each case: DISPLAY, WAYLAND_DISPLAY,
// SDL_VIDEODRIVER.
TEST(NoDisplayProblem, NamesTheServersThatWereTried) {
    struct Case {
        DisplayVariables variables;
        const char* sdlError;
        const char* problem;
    };
    // SDL's own error is added in brackets only when there is one. A video driver that was asked
    // for comes before the servers: the last case has DISPLAY=:0 too, yet its text names only
    // kmsdrm.
    const Case cases[] = {
        {{"", "", ""},
         "No available video device",
         "no display: neither DISPLAY nor WAYLAND_DISPLAY is set (SDL: No available video "
         "device)"},
        {{":99999", "", ""}, "", "no display: the X server DISPLAY=:99999 cannot be reached"},
        {{"", "wayland-9", ""},
         "",
         "no display: the Wayland compositor WAYLAND_DISPLAY=wayland-9 cannot be reached"},
        {{":0", "wayland-0", ""},
         "",
         "no display: neither WAYLAND_DISPLAY=wayland-0 nor DISPLAY=:0 can be reached"},
        {{":0", "", "kmsdrm"},
         "kmsdrm not available",
         "no display: SDL_VIDEODRIVER=kmsdrm found none (SDL: kmsdrm not available)"},
    };
    for (const Case& c : cases) {
        // The trace prints the expected text, which tells the cases apart when one fails.
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(NoDisplayProblem(c.variables, c.sdlError), c.problem);
    }
}

}  // namespace
