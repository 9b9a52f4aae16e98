// The test fixture for the program's routines: a fresh state record wired to a fresh screen,
// graphics kernel and console on the headless device, with the start values assigned. Keys are
// typed with key-script words ("Esc n", "Shift-F4"), time is virtual.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/headless/headless_device.h"
#include "platform/screen.h"
#include "shell/paint_state.h"

struct Headless {
    std::ostringstream events;
    std::unique_ptr<Screen> screenBuffer = std::make_unique<Screen>();
    HeadlessDevice device{&events};
    Graph gfx{*screenBuffer, &device};
    Console con{device};
    PaintState state;

    Headless();

    // Types the words of a key script; fails the test for an unknown word.
    void type(std::string_view script);
    // Runs `routine` until it returns or the keys run out; true when it returned.
    template <typename Routine>
    bool run(Routine&& routine) {
        try {
            routine(state);
            return true;
        } catch (const ScriptEnded&) {
            return false;
        }
    }

    const Screen& screen() const { return *screenBuffer; }
    // A copy of the screen, for comparing before and after.
    std::unique_ptr<Screen> snapshot() const { return std::make_unique<Screen>(*screenBuffer); }
};

// A rectangle of the screen as text, one row a line: '.' for colour 0, hex digits 1..f.
std::string Snapshot(const Screen& screen, int x1, int y1, int x2, int y2);

// The number of pixels of `colour` in a rectangle.
int CountColour(const Screen& screen, int x1, int y1, int x2, int y2, int colour);

// True when the two screens differ nowhere outside the rectangle.
bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2);

// The whole program run from a key script, as keypaint-replay runs it.
struct Session {
    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
    std::ostringstream events;
    HeadlessDevice device{&events};
    bool ended = false;  // the keys ran out before the program ended
    int exitCode = -1;
};
std::unique_ptr<Session> RunSession(std::string_view script,
                                    const std::string& driverDir = KEYPAINT_BUILD_DIR,
                                    bool display = true);
