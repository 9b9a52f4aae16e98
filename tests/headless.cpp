// The fixtures' plumbing.
#include "tests/headless.h"

#include "shell/program.h"
#include "shell/startup.h"

// EXPECT_EQ rather than ASSERT_EQ, whose return statement does not compile in a constructor: a
// failed Open is recorded and the test still goes on.
Headless::Headless() {
    EXPECT_EQ(gfx.Open(KEYPAINT_BUILD_DIR), GraphOk);
    AssignStartValues(state);
}

void Headless::type(std::string_view script) {
    EXPECT_TRUE(device.Type(script)) << "unknown word in: " << script;
}

namespace {

std::unique_ptr<ScriptRun> Run(std::string_view script, const std::string& driverDir, bool display,
                               const std::function<void(History&)>& prepare) {
    // The device gets the address of the run's events and the session a reference to its device,
    // so the run lives on the heap and only its pointer is handed back.
    auto run = std::make_unique<ScriptRun>();
    run->session = std::make_unique<Session>(run->device, driverDir);
    run->device.SetDisplayAvailable(display);
    if (prepare) prepare(run->session->history());
    EXPECT_TRUE(run->device.Type(script)) << "unknown word in: " << script;
    try {
        run->exitCode = RunKeypaint(*run->session);
    } catch (const ScriptEnded&) {
        // RunKeypaint threw before it gave a result, so exitCode keeps its -1.
        run->ended = true;
    }
    return run;
}

}  // namespace

std::unique_ptr<ScriptRun> RunSession(std::string_view script, const std::string& driverDir,
                                      bool display) {
    return Run(script, driverDir, display, nullptr);
}

std::unique_ptr<ScriptRun> RunSession(std::string_view script,
                                      const std::function<void(History&)>& prepare) {
    return Run(script, KEYPAINT_BUILD_DIR, true, prepare);
}
