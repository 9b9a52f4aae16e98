// The time-lapse as an animated GIF, through giflib: the first frame's colours as the global
// palette, a frame with other colours (a new background) carrying its own, each frame drawn
// over the last, and the whole movie looping.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie/time_lapse.h"

struct GifFileType;

class GifMovie {
  public:
    GifMovie();
    ~GifMovie();
    GifMovie(const GifMovie&) = delete;
    GifMovie& operator=(const GifMovie&) = delete;

    // Frames in order, as the time-lapse gives them; the first covers the whole screen.
    void Add(const MovieFrame& frame);
    // Ends the file: its bytes, or false with giflib's reason in `error`. Called once.
    bool Finish(std::vector<std::uint8_t>& bytes, std::string& error);

  private:
    void Fail(int code);

    std::vector<std::uint8_t> bytes_;
    GifFileType* gif_ = nullptr;
    bool started_ = false;  // the screen and the first frame's colours are written
    std::array<Rgb, ColourCount> global_{};
    std::int64_t elapsedMs_ = 0;  // the movie's time so far, to round delays without drift
    std::string error_;
};
