// Helpers for the text tests: the bounding box of what was drawn, and whether two drawings
// touch. A drawing is every pixel of a screen that is not index 0.
#pragma once

#include <algorithm>
#include <ostream>
#include <vector>

#include "platform/device/screen.h"

struct InkBox {
    bool Any = false;
    int X1 = 0, Y1 = 0, X2 = -1, Y2 = -1;

    double CentreX() const { return (X1 + X2) / 2.0; }
    double CentreY() const { return (Y1 + Y2) / 2.0; }
    bool Inside(int x1, int y1, int x2, int y2) const {
        return Any && X1 >= x1 && Y1 >= y1 && X2 <= x2 && Y2 <= y2;
    }
    void Add(int x, int y) {
        if (!Any) {
            *this = InkBox{true, x, y, x, y};
            return;
        }
        X1 = std::min(X1, x);
        Y1 = std::min(Y1, y);
        X2 = std::max(X2, x);
        Y2 = std::max(Y2, y);
    }
    friend bool operator==(const InkBox&, const InkBox&) = default;
    friend std::ostream& operator<<(std::ostream& out, const InkBox& box) {
        if (!box.Any) return out << "(no ink)";
        return out << "x " << box.X1 << ".." << box.X2 << ", y " << box.Y1 << ".." << box.Y2;
    }
};

inline InkBox InkOf(const Screen& screen) {
    InkBox box;
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            if (screen.At(x, y) != 0) box.Add(x, y);
        }
    }
    return box;
}

// The drawn pixels of a screen as a mask, and the same mask grown by one pixel all round.
struct InkMask {
    std::vector<int> Lit;    // y * ScreenWidth + x of each drawn pixel
    std::vector<bool> Near;  // drawn or next to a drawn pixel

    explicit InkMask(const Screen& screen) : Near(ScreenWidth * ScreenHeight) {
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                if (screen.At(x, y) == 0) continue;
                Lit.push_back(y * ScreenWidth + x);
                for (int ny = std::max(0, y - 1); ny <= std::min(ScreenHeight - 1, y + 1); ++ny) {
                    for (int nx = std::max(0, x - 1); nx <= std::min(ScreenWidth - 1, x + 1);
                         ++nx) {
                        Near[ny * ScreenWidth + nx] = true;
                    }
                }
            }
        }
    }

    // True when a pixel of `other` lies on or next to (diagonals included) one of these.
    bool Touches(const InkMask& other) const {
        for (const int i : other.Lit) {
            if (Near[i]) return true;
        }
        return false;
    }
};
