// Windows' stop requests, taken with SetConsoleCtrlHandler: Ctrl+Break, the console window
// closed, the user logging off or the machine shutting down. Windows calls the handler on a
// thread of its own, which notes the request (stop_wake.cpp) as the POSIX signal thread does.
// For a close, a log-off or a shutdown Windows ends the process as soon as the handler returns,
// so the handler waits there while the program puts its journal away and ends (Windows allows a
// few seconds).
#include <windows.h>

#include <atomic>

#include "platform/devices/sdl/stop_signals.h"
#include "platform/devices/sdl/stop_wake.h"

namespace {

BOOL WINAPI OnStopRequest(DWORD request) {
    if (request == CTRL_C_EVENT) return FALSE;  // as an interrupt: the default, which ends it
    NoteStopRequest();
    if (request != CTRL_BREAK_EVENT) Sleep(INFINITE);  // ends with the process
    return TRUE;
}

}  // namespace

void WatchStopSignals() {
    static std::atomic<bool> watching{false};
    if (watching.exchange(true)) return;
    SetConsoleCtrlHandler(OnStopRequest, TRUE);
}
