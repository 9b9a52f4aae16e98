// Lines: Bresenham's pixels for the whole line, clipped once per line by working out the first
// and last step inside the clip rectangle, so clipping never changes which pixels are lit and
// a line from far off screen costs no more than its visible part. Also the line styles.
#include <algorithm>
#include <cstring>

#include "platform/kernel/graph.h"
#include "platform/kernel/raster.h"

namespace {

// Bit patterns of the line styles, first pixel in the top bit: dotted is two on, two off;
// the centre line a long dash and a short one; dashed five on, three off.
constexpr LinePattern StylePatterns[] = {
    SolidPattern,  // LineStyle::Solid
    0xCCCC,        // LineStyle::Dotted
    0xFF18,        // LineStyle::Center
    0xF8F8,        // LineStyle::Dashed
};
constexpr int PatternBits = 16;
constexpr LinePattern FirstPixelBit = 0x8000;

// Bresenham's rule for a line of dm steps along the major axis, the minor one moving dn in all
// (dm >= dn >= 0, dm > 0): at step i the minor offset is k(i) = floor((2 i dn + dm) / (2 dm)).
// T holds the products of the set-up: std::int64_t for lines of on-screen size, Wide for any.
struct VisibleSteps {
    std::int64_t First = 0, Last = -1;  // the steps inside the clip
    std::int64_t Offset = 0;            // k(First)
    std::int64_t Error = 0;             // (2 First dn + dm) mod 2 dm
};

template <typename T>
VisibleSteps FindVisibleSteps(std::int64_t first, std::int64_t last, std::int64_t kLo,
                              std::int64_t kHi, std::int64_t dm, std::int64_t dn) {
    const T twoDm = T{2} * dm;
    const T twoDn = T{2} * dn;
    if (dn > 0) {
        // k(i) >= kLo  <=>  2 i dn + dm >= 2 dm kLo
        // k(i) <= kHi  <=>  2 i dn + dm < 2 dm (kHi + 1)
        first = std::max(first, static_cast<std::int64_t>(CeilDiv<T>(twoDm * kLo - dm, twoDn)));
        last = std::min(last,
                        static_cast<std::int64_t>(CeilDiv<T>(twoDm * (kHi + 1) - dm, twoDn) - 1));
    }
    if (first > last) return {};
    const T start = twoDn * first + dm;
    const T k = FloorDiv<T>(start, twoDm);
    return {first, last, static_cast<std::int64_t>(k),
            static_cast<std::int64_t>(start - twoDm * k)};
}

// The pattern turned so that its top bit is the one for `steps` steps along.
LinePattern PatternFrom(LinePattern pattern, std::int64_t steps) {
    const int turn = static_cast<int>(steps % PatternBits);
    return static_cast<LinePattern>(pattern << turn |
                                    pattern >> (PatternBits - turn) % PatternBits);
}

// `count` pixels of a row from `row` on, in the pattern (turned to start at `row`): sixteen at a
// time, each taking the index where the pattern is on and keeping its own value where it is
// off, which the compilers make one vector blend.
void PatternedRow(std::uint8_t* row, std::int64_t count, LinePattern pattern, std::uint8_t index) {
    std::uint8_t on[PatternBits];
    for (int k = 0; k < PatternBits; ++k)
        on[k] = static_cast<LinePattern>(pattern << k) & FirstPixelBit ? 0xFF : 0;
    std::int64_t i = 0;
    for (; i + PatternBits <= count; i += PatternBits) {
        std::uint8_t* chunk = row + i;
        for (int k = 0; k < PatternBits; ++k)
            chunk[k] = static_cast<std::uint8_t>((chunk[k] & ~on[k]) | (index & on[k]));
    }
    for (int k = 0; i < count; ++i, ++k)
        if (on[k]) row[i] = index;
}

// `count` pixels `stride` apart from `first` on, in the pattern (turned to start at `first`).
// Each pixel the pattern lights is sixteen steps from the next one it lights for the same bit,
// so each bit that is on is one loop of stores with no test in it.
void PatternedSteps(std::uint8_t* first, std::ptrdiff_t stride, std::int64_t count,
                    LinePattern pattern, std::uint8_t index) {
    if (pattern == SolidPattern) {
        for (std::int64_t i = 0; i < count; ++i) first[i * stride] = index;
        return;
    }
    for (int bit = 0; bit < PatternBits && bit < count; ++bit) {
        if (!(static_cast<LinePattern>(pattern << bit) & FirstPixelBit)) continue;
        for (std::int64_t i = bit; i < count; i += PatternBits) first[i * stride] = index;
    }
}

// Below this every product of the set-up fits in 64 bits.
constexpr std::int64_t NarrowLineLimit = std::int64_t{1} << 30;

// Steps i = 0..dm along the major axis from (m0, n0), the minor coordinate moving by `sn` as
// Bresenham's rule says. XMajor says whether the major axis is x.
template <bool XMajor>
void RunLine(Screen& screen, const ClipRect& clip, std::int64_t m0, std::int64_t n0,
             std::int64_t dm, std::int64_t dn, int sn, std::uint8_t index, LinePattern pattern) {
    const std::int64_t majorLo = XMajor ? clip.X1 : clip.Y1;
    const std::int64_t majorHi = XMajor ? clip.X2 : clip.Y2;
    const std::int64_t minorLo = XMajor ? clip.Y1 : clip.X1;
    const std::int64_t minorHi = XMajor ? clip.Y2 : clip.X2;

    // The steps whose major coordinate is inside the clip, and the minor offsets inside it.
    const std::int64_t first = std::max<std::int64_t>(0, majorLo - m0);
    const std::int64_t last = std::min<std::int64_t>(dm, majorHi - m0);
    if (first > last) return;
    const std::int64_t kLo = std::max<std::int64_t>(sn > 0 ? minorLo - n0 : n0 - minorHi, 0);
    const std::int64_t kHi = std::min<std::int64_t>(sn > 0 ? minorHi - n0 : n0 - minorLo, dn);
    if (kLo > kHi) return;
    // A line wholly inside the clip (text strokes, most strokes) needs no division to start.
    const bool whole = first == 0 && last == dm && kLo == 0 && kHi == dn;
    const VisibleSteps steps = whole ? VisibleSteps{0, dm, 0, dm}
                               : dm < NarrowLineLimit
                                   ? FindVisibleSteps<std::int64_t>(first, last, kLo, kHi, dm, dn)
                                   : FindVisibleSteps<Wide>(first, last, kLo, kHi, dm, dn);
    if (steps.First > steps.Last) return;

    const std::int64_t m = m0 + steps.First;
    const std::int64_t n = n0 + sn * steps.Offset;
    std::uint8_t* pixel = screen.Row(static_cast<int>(XMajor ? n : m)) + (XMajor ? m : n);
    const std::ptrdiff_t majorStep = XMajor ? 1 : ScreenWidth;
    const std::ptrdiff_t minorStep = XMajor ? sn * ScreenWidth : sn;
    // Straight and diagonal lines move the same way at every step (most styled lines and
    // diagonal bands), so they need neither the error term nor a test of the pattern per pixel.
    if (dn == 0 || dn == dm) {
        const std::int64_t count = steps.Last - steps.First + 1;
        const LinePattern turned = PatternFrom(pattern, steps.First);
        if (XMajor && dn == 0) {
            PatternedRow(pixel, count, turned, index);
        } else {
            PatternedSteps(pixel, majorStep + (dn == 0 ? 0 : minorStep), count, turned, index);
        }
        return;
    }
    const std::int64_t errorStep = 2 * dn;
    const std::int64_t errorWrap = 2 * dm;
    std::int64_t error = steps.Error;
    for (std::int64_t i = steps.First; i <= steps.Last; ++i) {
        if (static_cast<LinePattern>(pattern << (i % PatternBits)) & FirstPixelBit) *pixel = index;
        pixel += majorStep;
        error += errorStep;
        if (error >= errorWrap) {
            error -= errorWrap;
            pixel += minorStep;
        }
    }
}

// A solid line that lies wholly inside the screen: the pixels RunLine lights for it, without
// the clipping and the pattern. Most text strokes are one step long and light just their two
// ends, so the ends are stored first and only a longer line sets up the steps between them;
// the steps have no branch but the loop's end, as a mispredicted branch costs more than such
// a line's stores.
void DrawSolidLineInside(Screen& screen, int x0, int y0, int x1, int y1, std::uint8_t index) {
    screen.Row(y0)[x0] = index;
    screen.Row(y1)[x1] = index;
    const int adx = x0 > x1 ? x0 - x1 : x1 - x0;
    const int ady = y0 > y1 ? y0 - y1 : y1 - y0;
    const bool xMajor = adx >= ady;
    const int dm = xMajor ? adx : ady;
    if (dm < 2) return;
    const int dn = xMajor ? ady : adx;
    // Stepped from the end with the smaller major coordinate, as RunLine steps it.
    const bool backwards = xMajor ? x1 < x0 : y1 < y0;
    const int fromX = backwards ? x1 : x0, fromY = backwards ? y1 : y0;
    const int toX = backwards ? x0 : x1, toY = backwards ? y0 : y1;
    const std::ptrdiff_t majorStep = xMajor ? 1 : ScreenWidth;
    const std::ptrdiff_t minorStep =
        xMajor ? (toY > fromY ? ScreenWidth : -ScreenWidth) : (toX > fromX ? 1 : -1);
    std::uint8_t* pixel = screen.Row(fromY) + fromX;
    int error = dm;
    for (int i = 1; i < dm; ++i) {
        error += 2 * dn;
        const bool wraps = error >= 2 * dm;
        error -= wraps ? 2 * dm : 0;
        pixel += majorStep + (wraps ? minorStep : 0);
        *pixel = index;
    }
}

bool Inside(const ClipRect& clip, std::int64_t x, std::int64_t y) {
    return x >= clip.X1 && x <= clip.X2 && y >= clip.Y1 && y <= clip.Y2;
}

}  // namespace

LinePattern PatternOf(const LineSettings& line) {
    if (line.Style == LineStyle::User) return static_cast<LinePattern>(line.Pattern);
    return StylePatterns[static_cast<int>(line.Style)];
}

void DrawClippedLine(Screen& screen, const ClipRect& clip, std::int64_t x0, std::int64_t y0,
                     std::int64_t x1, std::int64_t y1, std::uint8_t index, LinePattern pattern) {
    const std::int64_t adx = x1 > x0 ? x1 - x0 : x0 - x1;
    const std::int64_t ady = y1 > y0 ? y1 - y0 : y0 - y1;
    if (adx == 0 && ady == 0) {
        if (Inside(clip, x0, y0) && (pattern & FirstPixelBit))
            screen.Row(static_cast<int>(y0))[x0] = index;
        return;
    }
    if (pattern == SolidPattern && DrawStraightLine(screen, clip, x0, y0, x1, y1, index)) return;
    // Drawn from the end with the smaller major coordinate, so both orders give the same line.
    if (adx >= ady) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        RunLine<true>(screen, clip, x0, y0, adx, ady, y1 >= y0 ? 1 : -1, index, pattern);
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        RunLine<false>(screen, clip, y0, x0, ady, adx, x1 >= x0 ? 1 : -1, index, pattern);
    }
}

void DrawLine(Screen& screen, const ClipRect& clip, std::int64_t x0, std::int64_t y0,
              std::int64_t x1, std::int64_t y1, std::uint8_t index, const LineSettings& line) {
    const LinePattern pattern = PatternOf(line);
    if (line.Thickness != ThickLine) {
        DrawClippedLine(screen, clip, x0, y0, x1, y1, index, pattern);
        return;
    }
    const bool xMajor = (x1 > x0 ? x1 - x0 : x0 - x1) >= (y1 > y0 ? y1 - y0 : y0 - y1);
    for (int offset = -1; offset <= 1; ++offset) {
        const std::int64_t ox = xMajor ? 0 : offset;
        const std::int64_t oy = xMajor ? offset : 0;
        DrawClippedLine(screen, clip, x0 + ox, y0 + oy, x1 + ox, y1 + oy, index, pattern);
    }
}

void Graph::Line(int x1, int y1, int x2, int y2) {
    // The version is bumped before drawing: bumped after, its load waits on the stores of the
    // memset it follows, which costs more than a short line.
    Changed();
    // Solid horizontal lines are drawn right here, with nothing kept across a call and nothing
    // worked out that SetLineStyle and SetViewPort have worked out already, so that each costs
    // little more than its memset.
    if (y1 == y2 && thinSolidLines_) {
        if (y1 < clipTop_ || y1 > clipBottom_) return;
        const int left = std::max(std::min(x1, x2), clipLeft_);
        const int right = std::min(std::max(x1, x2), clipRight_);
        if (left > right) return;
        std::memset(origin_ + (std::ptrdiff_t{y1} * ScreenWidth + left), ColourIndex(colour_),
                    static_cast<std::size_t>(right - left + 1));
        return;
    }
    LineInSettings(x1, y1, x2, y2);
}

void Graph::LineInSettings(int x1, int y1, int x2, int y2) {
    const std::int64_t sx1 = std::int64_t{x1} + view_.X1, sy1 = std::int64_t{y1} + view_.Y1;
    const std::int64_t sx2 = std::int64_t{x2} + view_.X1, sy2 = std::int64_t{y2} + view_.Y1;
    const ClipRect clip = DrawingClip(view_);
    const std::uint8_t index = ColourIndex(colour_);
    if (!(line_.Style == LineStyle::Solid && line_.Thickness == ThinLine &&
          DrawStraightLine(screen_, clip, sx1, sy1, sx2, sy2, index))) {
        DrawLine(screen_, clip, sx1, sy1, sx2, sy2, index, line_);
    }
}

void Graph::Rectangle(int x1, int y1, int x2, int y2) {
    Changed();
    const ClipRect clip = DrawingClip(view_);
    const std::int64_t left = std::int64_t{x1} + view_.X1, right = std::int64_t{x2} + view_.X1;
    const std::int64_t top = std::int64_t{y1} + view_.Y1, bottom = std::int64_t{y2} + view_.Y1;
    const std::uint8_t index = ColourIndex(colour_);
    DrawLine(screen_, clip, left, top, right, top, index, line_);
    DrawLine(screen_, clip, right, top, right, bottom, index, line_);
    DrawLine(screen_, clip, right, bottom, left, bottom, index, line_);
    DrawLine(screen_, clip, left, bottom, left, top, index, line_);
}

void Graph::SolidLine(int x1, int y1, int x2, int y2, int colour) {
    Changed();
    const std::int64_t sx1 = std::int64_t{x1} + view_.X1, sy1 = std::int64_t{y1} + view_.Y1;
    const std::int64_t sx2 = std::int64_t{x2} + view_.X1, sy2 = std::int64_t{y2} + view_.Y1;
    const ClipRect clip = DrawingClip(view_);
    if (!DrawStraightLine(screen_, clip, sx1, sy1, sx2, sy2, ColourIndex(colour))) {
        DrawClippedLine(screen_, clip, sx1, sy1, sx2, sy2, ColourIndex(colour), SolidPattern);
    }
}

void Graph::SolidLines(std::span<const Segment> segments, int colour) {
    Changed(1 + segments.size());
    if (segments.empty()) return;
    const ClipRect clip = DrawingClip(view_);
    const std::uint8_t index = ColourIndex(colour);
    int left = segments[0].X1, right = left, top = segments[0].Y1, bottom = top;
    for (const Segment& s : segments) {
        left = std::min({left, s.X1, s.X2});
        right = std::max({right, s.X1, s.X2});
        top = std::min({top, s.Y1, s.Y2});
        bottom = std::max({bottom, s.Y1, s.Y2});
    }
    if (left + std::int64_t{view_.X1} >= clip.X1 && right + std::int64_t{view_.X1} <= clip.X2 &&
        top + std::int64_t{view_.Y1} >= clip.Y1 && bottom + std::int64_t{view_.Y1} <= clip.Y2) {
        // Inside the clip, every coordinate moved to the screen fits the screen.
        for (const Segment& s : segments) {
            DrawSolidLineInside(screen_, s.X1 + view_.X1, s.Y1 + view_.Y1, s.X2 + view_.X1,
                                s.Y2 + view_.Y1, index);
        }
        return;
    }
    for (const Segment& s : segments) {
        const std::int64_t sx1 = std::int64_t{s.X1} + view_.X1, sy1 = std::int64_t{s.Y1} + view_.Y1;
        const std::int64_t sx2 = std::int64_t{s.X2} + view_.X1, sy2 = std::int64_t{s.Y2} + view_.Y1;
        if (!DrawStraightLine(screen_, clip, sx1, sy1, sx2, sy2, index)) {
            DrawClippedLine(screen_, clip, sx1, sy1, sx2, sy2, index, SolidPattern);
        }
    }
}
