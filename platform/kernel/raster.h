// The kernel's raster core, shared by graph.cpp, raster_line.cpp, raster_fill.cpp and image.cpp:
// the clip rectangle, row spans, clipped lines and pattern fills. Everything here works in
// screen coordinates held in 64 bits, so a viewport offset added to any int cannot wrap.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/device/screen.h"
#include "platform/kernel/graph_types.h"

// Wide enough for products of two 64-bit coordinate differences (line and edge set-up only).
__extension__ typedef __int128 Wide;

// An inclusive rectangle of the screen that drawing may touch; never empty, never off screen.
struct ClipRect {
    int X1 = 0, Y1 = 0, X2 = ScreenWidth - 1, Y2 = ScreenHeight - 1;
};

// The pixels a drawing call may change: the viewport when clipping is on, else the screen.
inline ClipRect DrawingClip(const ViewPort& view) {
    if (!view.Clip) return ClipRect{};
    return ClipRect{view.X1, view.Y1, view.X2, view.Y2};
}

// Colours outside 0..15 keep their low four bits, so every pixel stays a palette index.
constexpr int ColourMask = ColourCount - 1;
inline std::uint8_t ColourIndex(int colour) {
    return static_cast<std::uint8_t>(colour & ColourMask);
}

// Division rounding towards minus infinity and plus infinity; `d` is positive. T is Wide, or
// std::int64_t where the caller knows the values fit (128-bit division is a slow library call).
template <typename T>
T FloorDiv(T n, T d) {
    return n / d - ((n % d != 0 && n < 0) ? 1 : 0);
}
template <typename T>
T CeilDiv(T n, T d) {
    return n / d + ((n % d != 0 && n > 0) ? 1 : 0);
}

// Fills the inclusive rectangle, which the caller has clipped already, with one index.
void FillRect(Screen& screen, const ClipRect& rect, std::uint8_t index);

// The line thicknesses the kernel draws: one pixel, or three (the line and one beside it on
// each side).
constexpr int ThinLine = 1;
constexpr int ThickLine = 3;

// Line patterns are 16 bits repeating along the line, the top bit for its first pixel.
using LinePattern = std::uint16_t;
constexpr LinePattern SolidPattern = 0xFFFF;
// The 16-bit pattern of a line style (the user pattern's low 16 bits for LineStyle::User).
LinePattern PatternOf(const LineSettings& line);

// Draws a solid line that is horizontal or vertical, clipped, and says true; says false, drawing
// nothing, for any other line. Inline, because many of the lines keypaint draws are straight
// and short (text strokes, the panel's rules), and the call costs more than a short line.
inline bool DrawStraightLine(Screen& screen, const ClipRect& clip, std::int64_t x0, std::int64_t y0,
                             std::int64_t x1, std::int64_t y1, std::uint8_t index) {
    if (y0 == y1) {
        if (y0 < clip.Y1 || y0 > clip.Y2) return true;
        const std::int64_t left = std::max<std::int64_t>(std::min(x0, x1), clip.X1);
        const std::int64_t right = std::min<std::int64_t>(std::max(x0, x1), clip.X2);
        if (left <= right) {
            std::memset(screen.Row(static_cast<int>(y0)) + left, index,
                        static_cast<std::size_t>(right - left + 1));
        }
        return true;
    }
    if (x0 == x1) {
        if (x0 < clip.X1 || x0 > clip.X2) return true;
        const std::int64_t top = std::max<std::int64_t>(std::min(y0, y1), clip.Y1);
        const std::int64_t bottom = std::min<std::int64_t>(std::max(y0, y1), clip.Y2);
        if (top > bottom) return true;
        std::uint8_t* pixel = screen.Row(static_cast<int>(top)) + x0;
        for (std::int64_t y = top; y <= bottom; ++y, pixel += ScreenWidth) *pixel = index;
        return true;
    }
    return false;
}

// A one-pixel line between two screen points, both ends included, the pixels Bresenham's rule
// gives for the whole line but only those inside `clip`. The pixels and the pattern's phase
// depend only on the two points, not on their order.
void DrawClippedLine(Screen& screen, const ClipRect& clip, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1, std::uint8_t index, LinePattern pattern);

// A line in the line settings: its style's pattern, and ThickLine as two more lines beside it,
// one pixel off along the minor axis.
void DrawLine(Screen& screen, const ClipRect& clip, std::int64_t x0, std::int64_t y0,
              std::int64_t x1, std::int64_t y1, std::uint8_t index, const LineSettings& line);

// Writes row spans in the fill settings: pattern bits that are on take the fill colour, bits
// that are off take index 0, and the 8x8 pattern is aligned to the screen, so neighbouring
// fills join up.
class SpanFiller {
  public:
    explicit SpanFiller(const FillSettings& fill);
    // Fills x1..x2 of row y; the caller has clipped the span to the screen and x1 <= x2.
    void Fill(Screen& screen, int y, int x1, int x2) const;
    // Fills a rectangle the caller has clipped to the screen.
    void Fill(Screen& screen, const ClipRect& rect) const;
    const FillSettings& Settings() const { return settings_; }

  private:
    static constexpr int PatternRows = 8;
    // The pattern as screen-wide rows, twice over, so any eight rows of it in a row are one
    // contiguous block: a span is a memcpy, and full-width rows are a memcpy of up to eight.
    static constexpr int TemplateRows = 2 * PatternRows;
    const std::uint8_t* TemplateRow(int y) const {
        return rows_.data() + (y % PatternRows) * ScreenWidth;
    }

    FillSettings settings_;
    bool uniform_ = true;
    std::uint8_t index_ = 0;
    // Left unset for uniform fills, which never read it.
    std::array<std::uint8_t, TemplateRows * ScreenWidth> rows_;
};
