// The window device's waits. Every key read, key test and delay handles SDL's events and shows
// the picture if it changed, so the window stays responsive and a drawing is on screen within a
// frame. A key read sleeps in SDL_WaitEvent (no CPU while the user thinks); a delay waits for
// events until just before its end and sleeps the last stretch on the monotonic clock.
#include "platform/sdl/sdl_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <string_view>
#include <thread>

#include "platform/close_button.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/stop_signals.h"
#include "platform/sdl/window_loss.h"

namespace {

using Clock = std::chrono::steady_clock;

// A delay hands over to a plain sleep this long before its end, because an event wait is only
// good to the millisecond.
constexpr auto SleepMargin = std::chrono::milliseconds(2);
constexpr auto PumpInterval = std::chrono::milliseconds(1);

// Keeps what the libraries under SDL say while they look for a display or a sound card (the
// Wayland client library and ALSA complain on standard error when they find none) away from
// the terminal: having none is an answer, and the program reports it in its own words.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};

// SDL falls back to drawing into memory when it finds no display. That is no window for a
// person, so it counts as no display, unless asked for by name in SDL_VIDEODRIVER.
bool ShowsOnADisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name == asked;
}

}  // namespace

struct SdlDevice::Parts {
    const Screen* screen = nullptr;
    bool open = false;
    SdlWindow window;
    SdlSpeaker speaker;
    KeyTranslator keys;
    std::deque<std::uint8_t> bytes;
    CloseButton closeButton;
    Clock::time_point lastPump;

    // Handles every event that is waiting, without blocking. The display is asked at most once
    // a millisecond, then the queue drained as it stands (SDL_PollEvent would ask the display
    // again for every event): asking costs a few system calls, and the splash screen tests for
    // a key every millisecond.
    void Pump() {
        const Clock::time_point now = Clock::now();
        if (now - lastPump >= PumpInterval) {
            SDL_PumpEvents();
            lastPump = now;
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            Handle(event);
        EndIfGone();
    }

    // Waits up to `milliseconds` (-1: no limit) for an event and handles it.
    void Wait(int milliseconds) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, milliseconds)) Handle(event);
        EndIfGone();
    }

    // A lost display and a stop signal end the program as a close that ends at once does.
    static void EndIfGone() {
        if (WindowLost() || StopSignalled()) throw ProgramExit{0};
    }

    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:  // also how a lost display and a stop signal wake the wait
                EndIfGone();
                closeButton.Pressed(bytes);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeButton.Pressed(bytes);
                window.WindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
                switch (keys.KeyDown(event.key, bytes)) {
                    case WindowKey::ToggleFullScreen:
                        window.ToggleFullScreen();
                        break;
                    case WindowKey::SaveScreenshot:
                        SaveScreenshotNow();
                        break;
                    case WindowKey::None:
                        break;
                }
                break;
            case SDL_TEXTINPUT:
                keys.TextInput(event.text, bytes);
                break;
            case SDL_KEYUP:
                keys.KeyUp();
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (event.adevice.iscapture == 0) speaker.DeviceRemoved(event.adevice.which);
                break;
            case SDL_RENDER_TARGETS_RESET:
                window.RenderTargetsReset();
                break;
            case SDL_RENDER_DEVICE_RESET:
                window.RenderDeviceReset();
                break;
            default:
                break;
        }
    }

    void SaveScreenshotNow() const {
        if (screen == nullptr) return;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        SaveScreenshot(*screen, PicturesFolder(UserFoldersFromEnvironment()), local);
    }
};

SdlDevice::SdlDevice() : parts_(std::make_unique<Parts>()) {
    WatchStopSignals();
}

SdlDevice::~SdlDevice() {
    Close();
}

bool SdlDevice::Open(const Screen& screen) {
    Parts& p = *parts_;
    if (p.open) return true;
    // Ctrl-C in the terminal must not end the program: SDL must not turn SIGINT into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "keypaint");
    // The close button is one window event; SDL must not add a quit event of its own to it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A paint program left alone is idle: let the screen saver come.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    QuietStandardError quiet;
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !ShowsOnADisplay() || !p.window.Open(screen)) {
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    p.speaker.Open();
    p.screen = &screen;
    p.bytes.clear();
    p.open = true;
    return true;
}

void SdlDevice::Close() {
    Parts& p = *parts_;
    if (!p.open) return;
    p.speaker.Close();
    p.window.Close();
    if (!WindowLost()) SDL_Quit();  // it would take down a lost window and wait forever
    p.screen = nullptr;
    p.open = false;
}

bool SdlDevice::KeyWaiting() {
    Parts& p = *parts_;
    if (!p.open) return false;
    p.Pump();
    const bool close = p.closeButton.Next(p.bytes, false);
    p.window.Show(!p.bytes.empty());
    p.speaker.Idle();
    return close || !p.bytes.empty();
}

std::uint8_t SdlDevice::ReadByte() {
    Parts& p = *parts_;
    if (!p.open) throw ProgramExit{0};  // no keyboard without the window
    for (;;) {
        p.Pump();
        p.closeButton.Next(p.bytes, true);
        if (!p.bytes.empty()) {
            p.window.Show(true);
            const std::uint8_t byte = p.bytes.front();
            p.bytes.pop_front();
            p.closeButton.Took();
            return byte;
        }
        p.window.Show(false);
        p.Wait(p.speaker.Idle());
    }
}

void SdlDevice::Sleep(int milliseconds) {
    Parts& p = *parts_;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!p.open) {
        std::this_thread::sleep_until(end);
        return;
    }
    for (;;) {
        p.Pump();
        p.window.Show(false);
        p.speaker.Idle();
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return;
        if (left > SleepMargin) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                left - SleepMargin + std::chrono::milliseconds(1));
            p.Wait(static_cast<int>(wait.count()));
        } else {
            std::this_thread::sleep_until(end);
        }
    }
}

void SdlDevice::Tone(int hertz) {
    parts_->speaker.Tone(hertz);
}

void SdlDevice::Print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void SdlDevice::BackgroundSet(int /*colour*/) {
    parts_->window.Invalidate();
}

void SdlDevice::PhaseChanged(ProgramPhase phase) {
    parts_->closeButton.PhaseChanged(phase);
}
