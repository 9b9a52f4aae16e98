// The time-lapse of a session: which pictures become frames, and for how long each shows. It
// watches the screen in the headless device's virtual time and makes a frame whenever what is
// shown changed, at most 25 a second, each frame only the rectangle that changed since the
// last one; long pauses are shortened and the last picture is held.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/device/screen.h"

struct MovieFrame {
    // The rectangle that changed; the first frame is the whole screen.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;      // Width * Height colour indices, row by row
    std::array<Rgb, ColourCount> Colours;  // what each index shows; index 0 the background
    int DelayMs = 0;                       // how long the frame shows before the next one
};

class TimeLapse {
  public:
    static constexpr int FrameMs = 40;           // 25 frames a second at most
    static constexpr int LongestPauseMs = 1000;  // a longer time without change is cut to this
    static constexpr int LastFrameMs = 3000;     // the finished picture stays this long

    // Each frame goes to `sink` once its delay is known, in order.
    explicit TimeLapse(std::function<void(const MovieFrame&)> sink);
    ~TimeLapse();
    TimeLapse(const TimeLapse&) = delete;
    TimeLapse& operator=(const TimeLapse&) = delete;

    // The screen, as it is, shows from `from` until `to` (the device's clock hook).
    void Shown(const Screen& screen, std::int64_t from, std::int64_t to);
    // The session ended at `at` with this screen: its picture is the last frame. Call once.
    void Finish(const Screen& screen, std::int64_t at);

    int Frames() const { return frames_; }

  private:
    struct Picture;
    // Makes the frame that shows `screen` from `at`, if it shows anything new.
    void Sample(const Screen& screen, std::int64_t at);
    void Put(int delayMs);

    std::function<void(const MovieFrame&)> sink_;
    std::unique_ptr<Picture> shown_;  // what the last frame left on view; null before the first
    std::uint64_t shownVersion_ = 0;  // the screen's version when it was sampled last
    bool changed_ = false;            // the screen changed since then, at `changedAt_`
    std::int64_t changedAt_ = 0;
    MovieFrame pending_;  // the last frame, waiting for the next to know its delay
    std::int64_t pendingAt_ = 0;
    int frames_ = 0;
};
