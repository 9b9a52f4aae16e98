// Choosing the time-lapse's frames. A change is noticed from the screen's version and looked
// at only when a frame may start (at most every 40 ms), so an animation that redraws every few
// milliseconds costs one comparison a frame, not one a redraw.
#include "platform/movie/time_lapse.h"

#include <algorithm>
#include <cstring>

struct TimeLapse::Picture {
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> Pixels;
    std::array<Rgb, ColourCount> Colours;
};

namespace {

std::array<Rgb, ColourCount> ShownColours(const Screen& screen) {
    std::array<Rgb, ColourCount> colours;
    for (int i = 0; i < ColourCount; ++i) colours[i] = screen.Shown(i);
    return colours;
}

struct Rect {
    int Left = ScreenWidth, Top = ScreenHeight, Right = -1, Bottom = -1;  // inclusive
    bool Empty() const { return Right < 0; }
    void Add(int x, int y) {
        Left = std::min(Left, x);
        Right = std::max(Right, x);
        Top = std::min(Top, y);
        Bottom = std::max(Bottom, y);
    }
};

// The pixels that show another colour now than in `before`. With the same colours a changed
// index is a change (cheap row compares); with new colours each pixel's colour is compared.
Rect Changed(const std::uint8_t* now, const std::array<Rgb, ColourCount>& nowColours,
             const std::uint8_t* before, const std::array<Rgb, ColourCount>& beforeColours) {
    Rect changed;
    const bool sameColours = nowColours == beforeColours;
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* a = now + y * ScreenWidth;
        const std::uint8_t* b = before + y * ScreenWidth;
        if (sameColours) {
            if (std::memcmp(a, b, ScreenWidth) == 0) continue;
            int first = 0, last = ScreenWidth - 1;
            while (a[first] == b[first]) ++first;
            while (a[last] == b[last]) --last;
            changed.Add(first, y);
            changed.Add(last, y);
        } else {
            for (int x = 0; x < ScreenWidth; ++x)
                if (!(nowColours[a[x]] == beforeColours[b[x]])) changed.Add(x, y);
        }
    }
    return changed;
}

}  // namespace

TimeLapse::TimeLapse(std::function<void(const MovieFrame&)> sink) : sink_(std::move(sink)) {}

TimeLapse::~TimeLapse() = default;

void TimeLapse::Shown(const Screen& screen, std::int64_t from, std::int64_t to) {
    if (!shown_) {
        Sample(screen, from);
        return;
    }
    if (!changed_ && screen.Version != shownVersion_) {
        changed_ = true;
        changedAt_ = from;
    }
    if (!changed_) return;
    // Changes within a frame's time after the last frame wait for the next frame, which shows
    // the screen as it is then.
    const std::int64_t at = std::max(changedAt_, pendingAt_ + FrameMs);
    if (at < to) Sample(screen, at);
}

void TimeLapse::Finish(const Screen& screen, std::int64_t at) {
    if (!shown_) {
        Sample(screen, at);
    } else if (changed_ || screen.Version != shownVersion_) {
        Sample(screen, std::max(changed_ ? changedAt_ : at, pendingAt_ + FrameMs));
    }
    Put(LastFrameMs);
}

void TimeLapse::Sample(const Screen& screen, std::int64_t at) {
    changed_ = false;
    shownVersion_ = screen.Version;
    const std::array<Rgb, ColourCount> colours = ShownColours(screen);
    Rect rect;
    if (!shown_) {
        shown_ = std::make_unique<Picture>();
        rect = {0, 0, ScreenWidth - 1, ScreenHeight - 1};
    } else {
        rect = Changed(screen.Pixels.data(), colours, shown_->Pixels.data(), shown_->Colours);
        if (rect.Empty()) return;  // changed and changed back: nothing new to see
        Put(static_cast<int>(std::min<std::int64_t>(at - pendingAt_, LongestPauseMs)));
    }
    MovieFrame& frame = pending_;
    frame.Left = rect.Left;
    frame.Top = rect.Top;
    frame.Width = rect.Right - rect.Left + 1;
    frame.Height = rect.Bottom - rect.Top + 1;
    frame.Colours = colours;
    frame.Pixels.resize(static_cast<std::size_t>(frame.Width) * frame.Height);
    for (int y = 0; y < frame.Height; ++y)
        std::memcpy(frame.Pixels.data() + static_cast<std::size_t>(y) * frame.Width,
                    screen.Row(rect.Top + y) + rect.Left, frame.Width);
    pendingAt_ = at;
    ++frames_;
    shown_->Pixels = screen.Pixels;
    shown_->Colours = colours;
}

void TimeLapse::Put(int delayMs) {
    pending_.DelayMs = delayMs;
    sink_(pending_);
}
