// Helpers for the kernel's tests: a screen with a kernel over it and no device, and a way to
// write part of the screen as text that a reader can check by eye.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/graph.h"
#include "platform/screen.h"

// A fresh screen (all index 0) and a kernel drawing into it with its default settings; it is
// not opened, so no driver file is needed (and the palette stays black).
struct Canvas {
    Screen screen;
    Graph g{screen, nullptr};
};

// The rectangle x1..x2, y1..y2 (screen coordinates, inclusive) as text, one line a row:
// '.' is index 0, hex digits 1-f are indices 1..15.
inline std::string Snapshot(const Screen& screen, int x1, int y1, int x2, int y2) {
    std::string out;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) out += ".123456789abcdef"[screen.At(x, y) & 15];
        out += '\n';
    }
    return out;
}

using Pixel = std::pair<int, int>;

// Every pixel that is not index 0, row by row.
inline std::vector<Pixel> LitPixels(const Screen& screen) {
    std::vector<Pixel> lit;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (screen.At(x, y) != 0) lit.emplace_back(x, y);
        }
    }
    return lit;
}

// Fills the screen with a picture of every index, so a test sees any pixel that changes.
inline void Scribble(Screen& screen) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            screen.Row(y)[x] =
                static_cast<std::uint8_t>((x * 7 + y * 3 + (x * y) % 5) % ColourCount);
        }
    }
}

// True when every pixel outside x1..x2, y1..y2 is the same on both screens.
inline bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (!inside && a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}
