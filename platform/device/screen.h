// The picture: one 640x480 buffer of colour indices, the 16-entry palette that shows them, and
// the background colour that index 0 shows. The graphics kernel draws into it; a device shows
// it. `Version` changes with every change a device would have to show, so a device redraws
// only when something changed.
#pragma once

#include <array>
#include <cstdint>

constexpr int ScreenWidth = 640;
constexpr int ScreenHeight = 480;
constexpr int ColourCount = 16;

// The default palette's colours by index; index 0 always shows the background colour.
enum Colour : int {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGray = 7,
    DarkGray = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

struct Rgb {
    std::uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct Screen {
    // Rows start on cache-line boundaries, which keeps row-wide stores steady.
    alignas(64) std::array<std::uint8_t, ScreenWidth * ScreenHeight> Pixels{};
    std::array<Rgb, ColourCount> Palette{};
    int Background = 0;  // the palette colour that index 0 shows
    // Goes up with every drawing call, by what the call cost (Graph::Changed).
    std::uint64_t Version = 0;

    std::uint8_t* Row(int y) { return Pixels.data() + y * ScreenWidth; }
    const std::uint8_t* Row(int y) const { return Pixels.data() + y * ScreenWidth; }
    std::uint8_t At(int x, int y) const { return Pixels[y * ScreenWidth + x]; }

    // The colour a pixel of index i shows: index 0 shows the background's palette colour.
    Rgb Shown(int index) const { return Palette[index == 0 ? Background : index]; }

    // Two screens are equal when they show the same indices with the same background; the
    // version is bookkeeping, not picture.
    friend bool operator==(const Screen& a, const Screen& b) {
        return a.Pixels == b.Pixels && a.Background == b.Background && a.Palette == b.Palette;
    }
};
