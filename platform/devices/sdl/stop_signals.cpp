// The signals are taken with sigwait in a thread rather than by a handler: a handler could not
// wake SDL's event wait safely, while a thread may push an event (stop_wake.cpp), which SDL
// turns into a wake-up of the waiting main thread.
#include "platform/devices/sdl/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "platform/devices/sdl/stop_wake.h"

namespace {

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
    // It takes every signal for as long as the program runs, so a second one never finds the
    // default action (which would end the program mid-shutdown) waiting.
    std::thread([set] {
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            NoteStopRequest();
        }
    }).detach();
}
