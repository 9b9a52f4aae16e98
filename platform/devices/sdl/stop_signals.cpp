// The signals are taken with sigwait in a thread rather than by a handler: a handler could not
// wake SDL's event wait safely, while a thread may push an event, which SDL turns into a wake-up
// of the waiting main thread. It pushes only while the main thread says SDL's events are up,
// under a lock the main thread takes to say they are going, so a push never meets SDL_Quit.
#include "platform/devices/sdl/stop_signals.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

std::atomic<bool> stopped{false};

std::mutex wakeLock;
bool wakeUps = false;  // under wakeLock

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// Called with wakeLock held.
void Wake() {
    SDL_Event wake{};
    wake.type = SDL_QUIT;
    SDL_PushEvent(&wake);
}

}  // namespace

void WatchStopSignals() {
    static std::atomic<bool> watching{false};
    if (watching.exchange(true)) return;
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // It takes every signal for as long as the program runs, so a second one never finds the
    // default action (which would end the program mid-shutdown) waiting.
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            stopped = true;
            const std::lock_guard<std::mutex> lock(wakeLock);
            if (wakeUps) Wake();
        }
    }).detach();
}

void WakeOnStopSignals(bool on) {
    const std::lock_guard<std::mutex> lock(wakeLock);
    wakeUps = on;
    if (on && stopped) Wake();
}

bool StopSignalled() {
    return stopped;
}
