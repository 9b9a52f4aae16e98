// The test fixture for the program's routines: a session on the headless device, its kernel
// opened on the build's data files and the start values assigned. Keys are typed with
// key-script words ("Esc n", "Shift-F4"), time is virtual.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "core/paint_state.h"
#include "core/session.h"
#include "platform/device/console.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/kernel/graph.h"
#include "tests/screen_helpers.h"

struct Headless {
    std::ostringstream events;
    HeadlessDevice device{&events};
    Session session{device, KEYPAINT_BUILD_DIR};
    PaintState& state = session.state();
    Graph& gfx = session.graph();
    Console& con = session.console();

    Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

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

    Screen& screen() { return session.screen(); }
    const Screen& screen() const { return session.screen(); }
    // A copy of the screen, for comparing before and after.
    std::unique_ptr<Screen> snapshot() const { return std::make_unique<Screen>(session.screen()); }
};

// The whole program run from a key script, as keypaint-replay runs it.
struct ScriptRun {
    std::ostringstream events;
    HeadlessDevice device{&events};
    std::unique_ptr<Session> session;
    bool ended = false;  // the keys ran out before the program ended
    int exitCode = -1;

    const Screen& screen() const { return session->screen(); }
};
std::unique_ptr<ScriptRun> RunSession(std::string_view script,
                                      const std::string& driverDir = KEYPAINT_BUILD_DIR,
                                      bool display = true);
// The same with the session's history set up before the run: a checkpoint spacing, or the
// record of an earlier run to resume.
std::unique_ptr<ScriptRun> RunSession(std::string_view script,
                                      const std::function<void(History&)>& prepare);
