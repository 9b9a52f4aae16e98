// The screen helpers' definitions, one for the whole test binary.
#include "tests/screen_helpers.h"

#include <cstdint>

// Reads and fills screens one pixel at a time, rows from top to bottom and left to right within a
// row. Rectangle corners are inclusive, so a rectangle with x1 greater than x2 or y1 greater than
// y2 covers no pixels. Nothing here clips a rectangle to the screen.
std::string Snapshot(const Screen& screen, int x1, int y1, int x2, int y2) {
    std::string text;
    for (int y = y1; y <= y2; ++y) {
        for (int x = x1; x <= x2; ++x) text += ".123456789abcdef"[screen.At(x, y) & 15];
        text += '\n';
    }
    return text;
}

int CountColour(const Screen& screen, int x1, int y1, int x2, int y2, int colour) {
    int count = 0;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) count += screen.At(x, y) == colour;
    return count;
}

std::vector<Pixel> LitPixels(const Screen& screen) {
    std::vector<Pixel> lit;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (screen.At(x, y) != 0) lit.emplace_back(x, y);
        }
    }
    return lit;
}

void Scribble(Screen& screen) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            // At (2, 3) the sum is 14 + 9 + 6 % 5 = 24; the remainder by ColourCount then keeps
            // the value a valid index.
            screen.Row(y)[x] =
                static_cast<std::uint8_t>((x * 7 + y * 3 + (x * y) % 5) % ColourCount);
        }
    }
}

bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2) {
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
            if (!inside && a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return true;
}
