// The wake-up pushes only while the main thread says SDL's events are up, under a lock the main
// thread takes to say they are going, so a push never meets SDL_Quit.
#include "platform/devices/sdl/stop_wake.h"

#include <SDL.h>

#include <atomic>
#include <mutex>

#include "platform/devices/sdl/stop_signals.h"

namespace {

std::atomic<bool> stopped{false};

std::mutex wakeLock;
bool wakeUps = false;  // under wakeLock

// Called with wakeLock held.
void Wake() {
    SDL_Event wake{};
    wake.type = SDL_QUIT;
    SDL_PushEvent(&wake);
}

}  // namespace

void NoteStopRequest() {
    stopped = true;
    const std::lock_guard<std::mutex> lock(wakeLock);
    if (wakeUps) Wake();
}

void WakeOnStopSignals(bool on) {
    const std::lock_guard<std::mutex> lock(wakeLock);
    wakeUps = on;
    if (on && stopped) Wake();
}

bool StopSignalled() {
    return stopped;
}
