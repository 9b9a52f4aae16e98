// The break key is ignored by a signal handler that returns at once; it touches no program
// state. Only the failure to start graphics is reported, on the console.
#include "shell/startup.h"

#include <csignal>

#include "platform/device/console.h"
#include "platform/kernel/graph.h"

namespace {

// One slot for the whole process: the constructor fills it and the destructor reads it. Two
// BreakKeyIgnored objects must not overlap, since the second would store IgnoreBreak here over the
// handler that is to come back.
struct sigaction PreviousBreakHandler;

constexpr int FailurePauseMs = 300;

}  // namespace

extern "C" void IgnoreBreak(int) {}

BreakKeyIgnored::BreakKeyIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = IgnoreBreak;
    sigemptyset(&ignore.sa_mask);
    // A restartable system call that Ctrl-C interrupts carries on after the handler returns,
    // instead of failing with EINTR.
    ignore.sa_flags = SA_RESTART;
    sigaction(SIGINT, &ignore, &PreviousBreakHandler);
}

BreakKeyIgnored::~BreakKeyIgnored() {
    sigaction(SIGINT, &PreviousBreakHandler, nullptr);
}

bool StartGraphics(PaintState& s, const char* driverDir) {
    if (s.Gfx->Open(driverDir) == GraphOk) return true;
    s.Con->WriteLine("Program terminated!  Either the driver is not in this");
    s.Con->WriteLine("directory, or you don't have a vga monitor.");
    s.Con->Delay(FailurePauseMs);
    return false;
}

void AssignStartValues(PaintState& s) {
    s.QuitRequested = false;
    s.EraseMode = false;
    s.StrokeDone = false;
    s.ScreenMaxX = s.Gfx->GetMaxX();
    s.ScreenMaxY = s.Gfx->GetMaxY();
    // These limits are fixed numbers, while ScreenMaxX and ScreenMaxY come from the kernel; a
    // change of screen size moves only the latter.
    s.MaxX = 638;
    s.MaxY = 479;
    s.MinX = 1;
    s.MinY = 1;
    // Integer division rounds down: a ScreenMaxX of 639 gives 319.
    s.CursorX = s.ScreenMaxX / 2;
    s.CursorY = 200;
    s.HelpBox = {125, 80, 515, 410};
    s.LastOrientation = Orientation::Nowhere;
    s.Step = 1;
    s.DrawColor = 15;
    s.LineWidth = 2;
    s.LineStyle = 0;
    s.CursorVisible = true;
    s.PenDown = true;
    s.PanelShown = true;
    s.PanelSaved = false;
}

void Shutdown(PaintState& s) {
    s.Gfx->Close();
    s.Con->NoSound();
}
