// Start-up order: break key, graphics, start values, splash, help panel, cursor, key loop.
#include "shell/program.h"

#include "draw/cursor_sprite.h"
#include "platform/console.h"
#include "platform/device.h"
#include "platform/graph.h"
#include "shell/key_loop.h"
#include "shell/startup.h"
#include "ui/help_panel.h"
#include "ui/splash.h"

int RunKeypaint(Device& device, Screen& screen, const std::string& driverDir) {
    BreakKeyIgnored breakKeyIgnored;
    Graph graph(screen, &device);
    Console console(device);
    PaintState s;
    s.Gfx = &graph;
    s.Con = &console;

    if (!StartGraphics(s, driverDir.c_str())) return 0;
    int exitCode = 0;
    try {
        AssignStartValues(s);
        ShowSplash(s);  // the key that ends it is the key loop's first
        DrawHelpPanel(s);
        MakeCursorSprite(s);
        KeyLoop(s);
    } catch (const ProgramExit& exit) {
        exitCode = exit.Code;
    }
    Shutdown(s);
    return exitCode;
}
