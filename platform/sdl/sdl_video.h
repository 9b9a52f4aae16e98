// The window that shows the picture: 640x480 scaled by a whole factor, crisp, with black borders
// when its shape is not 4:3. It converts the colour indices to RGB only when the picture or the
// palette changed, and otherwise just puts the last picture up again.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

#include "platform/screen.h"

class SdlWindow {
  public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() { Close(); }

    // Called once SDL video is started. False (with nothing left open) when no window can be
    // made.
    bool Open(const Screen& screen);
    void Close();

    // Called by every wait. Shows the screen if it changed, or if the window asked to be drawn
    // again. While keys wait to be handled (`catchingUp`), a change is shown at most once a
    // display frame, so a burst of keys is not held up by drawing every step of it.
    void Show(bool catchingUp);
    // The picture must be converted again (the background colour was set).
    void Invalidate() { converted_ = false; }

    // Called for SDL_WINDOWEVENT and the renderer's reset events.
    void WindowEvent(const SDL_WindowEvent& event);
    void RenderTargetsReset();
    void RenderDeviceReset();

    void ToggleFullScreen();
    Uint32 Id() const { return window_ != nullptr ? SDL_GetWindowID(window_) : 0; }

  private:
    bool CreateTexture();
    void Convert();
    void Present();

    const Screen* screen_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::array<std::uint32_t, ColourCount> lookup_{};
    std::uint64_t convertedVersion_ = 0;
    bool converted_ = false;         // the texture holds the screen of convertedVersion_
    bool redraw_ = true;             // the window must be drawn again even if nothing changed
    std::uint64_t lastPresent_ = 0;  // performance counter
    std::uint64_t frameTicks_ = 0;   // one display frame, in performance counter ticks
};
