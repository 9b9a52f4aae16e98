// The stop signals against SDL's events: two signals in a row wake the event wait, signals that
// come once SDL is shut down touch nothing, and one that came before SDL's events were up
// wakes the wait as soon as they are.
#include "platform/devices/sdl/stop_signals.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// Waits up to five seconds for a quit event.
bool QuitEventCame() {
    SDL_Event event;
    for (int i = 0; i < 50; ++i)
        if (SDL_WaitEventTimeout(&event, 100) && event.type == SDL_QUIT) return true;
    return false;
}

void StopSignalsUntilSeen() {
    for (int i = 0; i < 500 && !StopSignalled(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

TEST(StopSignals, WakeTheEventWaitAndNeverMeetSdlShutDown) {
    WatchStopSignals();
    // Before SDL: the signal is noted and wakes nothing yet.
    ::kill(::getpid(), SIGHUP);
    StopSignalsUntilSeen();
    ASSERT_TRUE(StopSignalled());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        WakeOnStopSignals(true);
        EXPECT_TRUE(QuitEventCame());  // the signal that came before
        ::kill(::getpid(), SIGTERM);
        ::kill(::getpid(), SIGTERM);  // a second one while the first is handled
        EXPECT_TRUE(QuitEventCame());
        // Signals all through the shutdown, and after it.
        std::thread storm([] {
            for (int i = 0; i < 200; ++i) {
                ::kill(::getpid(), i % 2 == 0 ? SIGTERM : SIGHUP);
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        WakeOnStopSignals(false);
        SDL_Quit();
        storm.join();
    }
}

}  // namespace
