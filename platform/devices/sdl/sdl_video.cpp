// The picture is drawn by our own code into the window's surface (SDL sends it to an X server
// through shared memory), so a change costs what it covers rather than the whole window. The
// surface keeps what was drawn: an expose only sends it again, a new size draws it anew.
// Presenting never waits for the display's vertical blank: a key must not wait for a frame.
#include "platform/devices/sdl/sdl_video.h"

#include <algorithm>
#include <vector>

#include "platform/devices/sdl/window_loss.h"
#include "platform/devices/sdl/window_manager.h"

namespace {

constexpr const char* Title = "keypaint";
constexpr int DefaultRefreshRate = 60;

int WholeScale(int w, int h) {
    return std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
}

SDL_Rect ToRect(const Area& a) {
    return {a.X, a.Y, a.W, a.H};
}

}  // namespace

bool SdlWindow::Open(const Screen& screen) {
    screen_ = &screen;
    SDL_Rect usable{0, 0, ScreenWidth, ScreenHeight};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) usable = {0, 0, mode.w, mode.h};
    }
    int scale = WholeScale(usable.w, usable.h);
    window_ = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               ScreenWidth * scale, ScreenHeight * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return false;
    // The usable area does not leave room for the title bar: step down a factor if the
    // decorated window would not fit.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (scale > 1 && SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
        (ScreenWidth * scale + left + right > usable.w ||
         ScreenHeight * scale + top + bottom > usable.h)) {
        --scale;
        SDL_SetWindowSize(window_, ScreenWidth * scale, ScreenHeight * scale);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (Target() == nullptr) {
        Close();
        return false;
    }

    SDL_DisplayMode mode;
    const int refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : DefaultRefreshRate;
    frameTicks_ = SDL_GetPerformanceFrequency() / static_cast<std::uint64_t>(refresh);
    known_ = false;
    WatchForWindowLoss(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

void SdlWindow::Close() {
    // With the window or its display gone, taking it down would wait for answers that never
    // come; the program is ending, so what is left goes with the process.
    if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
    if (!WindowLost() && window_ != nullptr) SDL_DestroyWindow(window_);
    shadow_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
    screen_ = nullptr;
}

SDL_Surface* SdlWindow::Target() {
    // SDL gives the same surface until the window's size changes, and a new one after.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return nullptr;
    if (surface != surface_ || surface->w != surfaceW_ || surface->h != surfaceH_) {
        surface_ = surface;
        surfaceW_ = surface->w;
        surfaceH_ = surface->h;
        if (shadow_ != nullptr) SDL_FreeSurface(shadow_);
        shadow_ = nullptr;
        if (surface->format->BytesPerPixel != 4) {
            shadow_ = SDL_CreateRGBSurfaceWithFormat(0, surfaceW_, surfaceH_, 32,
                                                     SDL_PIXELFORMAT_XRGB8888);
            if (shadow_ == nullptr) return nullptr;
        }
        known_ = false;
    }
    return shadow_ != nullptr ? shadow_ : surface_;
}

int SdlWindow::Show(bool catchingUp) {
    if (window_ == nullptr || screen_ == nullptr) return -1;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    if (catchingUp && !busy_) busySince_ = now;
    busy_ = catchingUp;
    if (known_ && !resend_ && screen_->Version == shownVersion_) return -1;
    // The keys waiting are handled first, and when they are done the program waits again
    // and shows the result; only keys that keep it busy for a whole frame show on the way.
    // (A delay with keys typed ahead still wakes for it.)
    const std::uint64_t due = std::max(lastPresent_, catchingUp ? busySince_ : 0) + frameTicks_;
    if (now < due) {
        const std::uint64_t frequency = SDL_GetPerformanceFrequency();
        const std::uint64_t ms = ((due - now) * 1000 + frequency - 1) / frequency;
        return static_cast<int>(std::max<std::uint64_t>(1, ms));
    }
    Present(now);
    return -1;
}

void SdlWindow::Present(std::uint64_t now) {
    SDL_Surface* target = Target();
    if (target == nullptr) return;
    const Area picture = PictureArea(target->w, target->h);
    std::vector<Area> changes;
    if (!known_) {
        shown_.Forget();
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    }
    changes = shown_.Changes(*screen_);
    const bool whole =
        !known_ || resend_ ||
        (changes.size() == 1 && changes.front() == Area{0, 0, ScreenWidth, ScreenHeight});
    if (!changes.empty() && changes.front() == Area{0, 0, ScreenWidth, ScreenHeight}) {
        for (int i = 0; i < ColourCount; ++i) {
            const Rgb c = screen_->Shown(i);
            lookup_[i] = SDL_MapRGB(target->format, c.R, c.G, c.B);
        }
    }
    std::vector<SDL_Rect> rects;
    if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
    for (const Area& from : changes) {
        const Area to = ScaleArea(*screen_, lookup_, from, picture,
                                  static_cast<std::uint8_t*>(target->pixels), target->pitch);
        if (to.W > 0 && to.H > 0) rects.push_back(ToRect(to));
    }
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
    if (shadow_ != nullptr) {
        if (whole) {
            SDL_BlitSurface(shadow_, nullptr, surface_, nullptr);
        } else {
            for (SDL_Rect r : rects) SDL_BlitSurface(shadow_, &r, surface_, &r);
        }
    }
    if (whole) {
        SDL_UpdateWindowSurface(window_);
    } else if (!rects.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
    shownVersion_ = screen_->Version;
    known_ = true;
    resend_ = false;
    if (whole || !rects.empty()) lastPresent_ = now;
}

void SdlWindow::WindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            known_ = false;  // Target() gets the new surface and it is drawn anew
            break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
            resend_ = true;
            break;
        default:
            break;
    }
}

void SdlWindow::ToggleFullScreen() {
    if (window_ == nullptr) return;
    if (screenSized_) {  // back from our own full screen
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        screenSized_ = false;
    } else if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        SDL_SetWindowFullscreen(window_, 0);
    } else if (HasWindowManager(window_)) {
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // Nobody would carry out the request (SDL would then draw for a window of the
        // screen's size that is still the old size): become that size ourselves.
        SDL_Rect screen;
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen) != 0) return;
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, screen.x, screen.y);
        SDL_SetWindowSize(window_, screen.w, screen.h);
        SDL_RaiseWindow(window_);
        screenSized_ = true;
    }
    known_ = false;
}

void SdlWindow::SetTitle(const std::string& title) {
    if (window_ != nullptr) SDL_SetWindowTitle(window_, title.c_str());
}
