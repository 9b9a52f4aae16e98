// The fixtures' plumbing.
#include "tests/headless.h"

#include "shell/program.h"
#include "shell/startup.h"

Headless::Headless() {
    state.Gfx = &gfx;
    state.Con = &con;
    EXPECT_EQ(gfx.Open(KEYPAINT_BUILD_DIR), GraphOk);
    AssignStartValues(state);
}

void Headless::type(std::string_view script) {
    EXPECT_TRUE(device.Type(script)) << "unknown word in: " << script;
}

std::string Snapshot(const Screen& screen, int x1, int y1, int x2, int y2) {
    std::string text;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) text += ".123456789abcdef"[screen.At(x, y) & 15];
        text += '\n';
    }
    return text;
}

int CountColour(const Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) count += screen.At(x, y) == colour;
    return count;
}

bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if ((x < x1 || x > x2 || y < y1 || y > y2) && a.At(x, y) != b.At(x, y)) return false;
    return true;
}

std::unique_ptr<Session> RunSession(std::string_view script, const std::string& driverDir,
                                    bool display) {
    auto session = std::make_unique<Session>();
    session->device.SetDisplayAvailable(display);
    EXPECT_TRUE(session->device.Type(script)) << "unknown word in: " << script;
    try {
        session->exitCode = RunKeypaint(session->device, *session->screen, driverDir);
    } catch (const ScriptEnded&) {
        session->ended = true;
    }
    return session;
}
