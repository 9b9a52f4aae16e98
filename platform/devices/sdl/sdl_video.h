// The window that shows the picture: 640x480 scaled by a whole factor, crisp, with black borders
// when its shape is not 4:3. It draws into the window's own surface and sends the display only
// the rectangles that changed, at most once a display frame: with the help window's stars
// blinking every 10 ms, or a key held down, the window costs a few small updates a frame.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/device/screen.h"
#include "platform/devices/sdl/frame.h"

class SdlWindow {
  public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() { Close(); }

    // Called once SDL video is started. False (with nothing left open) when no window can be
    // made; SDL_GetError then says why.
    bool Open(const Screen& screen);
    void Close();
    // Shows `screen` from now on instead, drawn anew whole (the next session in the window).
    void ShowScreen(const Screen& screen) {
        screen_ = &screen;
        known_ = false;
    }
    // Shows nothing until ShowScreen: the screen it showed is going away.
    void StopShowing() { screen_ = nullptr; }

    // Called by every wait. Shows what changed since the last time, unless that was less than
    // a display frame ago. While keys wait to be handled (`catchingUp`) nothing is shown until
    // they have kept the program busy for a frame: a key's pixels go up once, finished, not
    // half drawn (its cursor taken off but not put back). Returns the milliseconds until it
    // wants to be called again (a change waits for its frame), or -1 when all is shown.
    int Show(bool catchingUp);

    // Called for SDL_WINDOWEVENT.
    void WindowEvent(const SDL_WindowEvent& event);
    // Full screen and back: the window manager's full screen, or, with none running, the
    // window made as large as the screen.
    void ToggleFullScreen();
    void SetTitle(const std::string& title);
    Uint32 Id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

  private:
    // The surface to draw in, made again when the window's size changed. Null when there is
    // none (the window is minimised, or SDL failed).
    SDL_Surface* Target();
    void Present(std::uint64_t now);

    const Screen* screen_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the window's, as drawn last
    SDL_Surface* shadow_ = nullptr;   // 32-bit pixels when the window's are not
    int surfaceW_ = 0, surfaceH_ = 0;
    bool screenSized_ = false;  // full screen by our own hand: no window manager to ask
    SDL_Rect windowed_{};       // the window's place before that
    ShownPicture shown_;
    std::array<std::uint32_t, ColourCount> lookup_{};
    std::uint64_t shownVersion_ = 0;
    bool known_ = false;             // the surface holds the screen of shownVersion_
    bool resend_ = false;            // the display must be sent the whole surface again
    std::uint64_t lastPresent_ = 0;  // performance counter
    std::uint64_t busySince_ = 0;    // keys have been waiting since then
    bool busy_ = false;
    std::uint64_t frameTicks_ = 0;  // one display frame, in performance counter ticks
};
