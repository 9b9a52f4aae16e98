// libFuzzer target: the stroked font reader on any bytes, and drawing with whatever it accepts.
// A malformed file must be refused (the kernel then falls back to the bitmap font), never crash,
// hang or read past the data; a face it accepts must draw safely at any size, direction and
// position, huge and off-screen ones too, and keep its ink inside the text's width and height.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/device/screen.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"

namespace {

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

constexpr int IntMax = std::numeric_limits<int>::max();
constexpr int IntMin = std::numeric_limits<int>::min();

struct Placement {
    int X, Y, Size, Direction;
};

// On screen, across its edges, far off it and at the ends of int; sizes below, within and past
// 1..10. Each is drawn in its own colour, so the ink of each can be told apart.
constexpr Placement Placements[] = {
    {10, 10, 4, 0},          {300, 200, 1, 0},       {600, 470, 10, 0},     {-50, 100, 7, 0},
    {320, 470, 11, 1},       {5, 300, 0, 1},         {630, -20, 3, 1},      {IntMax - 5, 50, 10, 0},
    {IntMin, IntMin, 10, 1}, {IntMax, IntMax, 9, 1}, {-100000, 240, 10, 0}, {200, 1000000, 2, 1},
    {100, 400, IntMax, 0},   {400, 100, IntMin, 1},
};
static_assert(std::size(Placements) < ColourCount);

// Every byte value once, so every glyph the file defines is drawn.
std::string AllBytes() {
    std::string text;
    for (int c = 0; c < 256; ++c) text += static_cast<char>(c);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto face =
        StrokeFont::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!face) return 0;

    static Screen screen;
    screen.Pixels.fill(0);
    Graph graph(screen, nullptr);
    static const std::string texts[] = {AllBytes(), "Hg", "", " "};

    // The box each text's ink must stay in, in screen coordinates.
    struct Extent {
        std::int64_t X1, Y1, X2, Y2;
    } boxes[ColourCount];
    for (std::size_t i = 0; i < std::size(Placements); ++i) {
        const Placement& p = Placements[i];
        const std::string& text = texts[i % std::size(texts)];
        const int width = face->Width(text, p.Size);
        const int height = face->Height(p.Size);
        Check(width >= 1 && height >= 1);
        const int colour = static_cast<int>(i) + 1;
        if (p.Direction == 0)
            boxes[colour] = {p.X, p.Y, std::int64_t{p.X} + width - 1,
                             std::int64_t{p.Y} + height - 1};
        else
            boxes[colour] = {p.X, std::int64_t{p.Y} - (width - 1), std::int64_t{p.X} + height - 1,
                             p.Y};
        graph.OutTextXY(*face, p.X, p.Y, text, p.Size, p.Direction, colour);
    }

    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* row = screen.Row(y);
        for (int x = 0; x < ScreenWidth; ++x) {
            const int colour = row[x];
            if (colour == 0) continue;
            Check(colour <= static_cast<int>(std::size(Placements)));
            const Extent& box = boxes[colour];
            Check(x >= box.X1 && x <= box.X2 && y >= box.Y1 && y <= box.Y2);
        }
    }
    return 0;
}
