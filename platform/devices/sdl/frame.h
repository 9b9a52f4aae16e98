// What the window has to do to show a new picture, worked out without SDL: which parts of the
// screen changed since the window last showed it (rows compared against a copy of what it
// showed), where the picture goes in a window of a given size, and the picture's pixels
// scaled into the window's 32-bit pixels, one rectangle at a time.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/device/screen.h"

// A rectangle: left, top, width, height.
struct Area {
    int X = 0, Y = 0, W = 0, H = 0;
    friend bool operator==(const Area&, const Area&) = default;
};

// Where the picture goes in an output of w x h pixels: the largest whole multiple of 640x480
// that fits, centred; a smaller 4:3 rectangle when the output is tinier than the picture.
Area PictureArea(int w, int h);

// The copy of the picture the window shows, and what changed since.
class ShownPicture {
  public:
    // The screen's areas that differ from what was shown, in rows of changed pixels merged
    // into a few bands (each as wide as its widest row), and the copy brought up to date. A
    // new palette or background, or a first call, is the whole screen.
    std::vector<Area> Changes(const Screen& screen);
    // The next Changes gives the whole screen.
    void Forget() { known_ = false; }

  private:
    bool known_ = false;
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> pixels_{};
    std::array<Rgb, ColourCount> palette_{};
    int background_ = 0;
};

// Draws the screen's area `from` into the picture placed at `picture` in a 32-bit pixel
// buffer (`pitch` bytes a row), each pixel as lookup[its index], with nearest-pixel scaling.
// Returns the buffer's rectangle it drew, which covers every output pixel showing `from`.
Area ScaleArea(const Screen& screen, const std::array<std::uint32_t, ColourCount>& lookup,
               const Area& from, const Area& picture, std::uint8_t* pixels, int pitch);
