// The signals are taken with sigwait in a thread rather than by a handler: a handler could not
// wake SDL's event wait safely, while a thread may push an event, which SDL turns into a wake-up
// of the waiting main thread.
#include "platform/devices/sdl/stop_signals.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

namespace {

std::atomic<bool> stopped{false};

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void WatchStopSignals() {
    static std::atomic<bool> watching{false};
    if (watching.exchange(true)) return;
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread([set] {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) return;
        stopped = true;
        SDL_Event wake{};
        wake.type = SDL_QUIT;
        SDL_PushEvent(&wake);  // fails harmlessly before SDL's events are up
    }).detach();
}

bool StopSignalled() {
    return stopped;
}
