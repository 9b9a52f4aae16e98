// Start-up order: break key, graphics, start values, splash, help panel, cursor, key loop.
#include "shell/program.h"

#include <optional>

#include "core/session.h"
#include "draw/cursor_sprite.h"
#include "platform/device/device.h"
#include "shell/key_loop.h"
#include "shell/startup.h"
#include "ui/help_panel.h"
#include "ui/splash.h"

int RunKeypaint(Session& session, const RunOptions& options) {
    std::optional<BreakKeyIgnored> breakKeyIgnored;
    if (options.IgnoreBreak) breakKeyIgnored.emplace();
    PaintState& s = session.state();
    s.Con->EnterPhase(ProgramPhase::Starting);

    if (!StartGraphics(s, session.dataDir().c_str())) return 0;
    int exitCode = 0;
    try {
        AssignStartValues(s);
        ShowSplash(s);  // the key that ends it is the key loop's first
        DrawHelpPanel(s);
        MakeCursorSprite(s);
        // An undo puts an earlier state back and starts the loop again where that state waits.
        for (bool running = true; running;) {
            try {
                KeyLoop(s);
                running = false;
            } catch (const Rewound&) {
            }
        }
    } catch (const ProgramExit& exit) {
        exitCode = exit.Code;
    }
    Shutdown(s);
    return exitCode;
}
