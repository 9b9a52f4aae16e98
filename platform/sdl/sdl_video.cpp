// The picture is a streaming texture of the 640x480 screen, drawn into the largest rectangle of
// a whole multiple of 640x480 that fits the window (a smaller 4:3 rectangle when the window is
// tinier than the picture), with nearest-pixel scaling. Presenting never waits for the display's
// vertical blank: a key must not wait for a frame to be handled.
#include "platform/sdl/sdl_video.h"

#include <algorithm>

#include "platform/screen.h"
#include "platform/sdl/window_loss.h"

namespace {

constexpr const char* Title = "KeSTRaV/DoRiM";
constexpr int DefaultRefreshRate = 60;
constexpr int AspectW = 4, AspectH = 3;

// The largest whole factor at which the picture fits in w x h, at least 1.
int WholeScale(int w, int h) {
    return std::max(1, std::min(w / ScreenWidth, h / ScreenHeight));
}

// Where the picture goes in an output of w x h pixels.
SDL_Rect PictureRect(int w, int h) {
    int pw = 0, ph = 0;
    if (w >= ScreenWidth && h >= ScreenHeight) {
        const int scale = WholeScale(w, h);
        pw = ScreenWidth * scale;
        ph = ScreenHeight * scale;
    } else if (w * AspectH <= h * AspectW) {  // narrower than 4:3
        pw = w;
        ph = w * AspectH / AspectW;
    } else {
        ph = h;
        pw = h * AspectW / AspectH;
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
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

    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr || !CreateTexture()) {
        Close();
        return false;
    }

    SDL_DisplayMode mode;
    const int refresh = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : DefaultRefreshRate;
    frameTicks_ = SDL_GetPerformanceFrequency() / static_cast<std::uint64_t>(refresh);
    converted_ = false;
    redraw_ = true;
    WatchForWindowLoss(window_);
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    return true;
}

void SdlWindow::Close() {
    // With the window or its display gone, taking it down would wait for answers that never
    // come; the program is ending, so what is left goes with the process.
    if (!WindowLost()) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
    }
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    screen_ = nullptr;
}

bool SdlWindow::CreateTexture() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // Nearest-pixel scaling, set before the texture is made, which takes it from the hint.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 ScreenWidth, ScreenHeight);
    converted_ = false;
    return texture_ != nullptr;
}

void SdlWindow::Show(bool catchingUp) {
    if (texture_ == nullptr || screen_ == nullptr) return;
    const bool changed = !converted_ || screen_->Version != convertedVersion_;
    if (!changed && !redraw_) return;
    if (changed && catchingUp && SDL_GetPerformanceCounter() - lastPresent_ < frameTicks_) return;
    if (changed) Convert();
    Present();
}

void SdlWindow::Convert() {
    for (int i = 0; i < ColourCount; ++i) {
        const Rgb c = screen_->Shown(i);
        lookup_[i] = 0xFF000000u | (std::uint32_t(c.R) << 16) | (std::uint32_t(c.G) << 8) | c.B;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* from = screen_->Row(y);
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < ScreenWidth; ++x) to[x] = lookup_[from[x] & 0x0F];
    }
    SDL_UnlockTexture(texture_);
    convertedVersion_ = screen_->Version;
    converted_ = true;
}

void SdlWindow::Present() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(renderer_);
    const SDL_Rect to = PictureRect(w, h);
    if (to.w > 0 && to.h > 0) SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
    lastPresent_ = SDL_GetPerformanceCounter();
    redraw_ = false;
}

void SdlWindow::WindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            redraw_ = true;
            break;
        default:
            break;
    }
}

void SdlWindow::RenderTargetsReset() {
    redraw_ = true;
}

void SdlWindow::RenderDeviceReset() {
    // The renderer lost its textures: make ours again and fill it from the screen.
    if (renderer_ != nullptr) CreateTexture();
    redraw_ = true;
}

void SdlWindow::ToggleFullScreen() {
    if (window_ == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    redraw_ = true;
}
