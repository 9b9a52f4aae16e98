// Filled shapes: bars and polygons in the fill settings. Both come down to row spans that a
// SpanFiller writes with memset (solid, empty) or memcpy from a screen-wide pattern row.
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/kernel/graph.h"
#include "platform/kernel/raster.h"

namespace {

// Fills `rows` rows of `width` pixels from `first`, for N <= width <= 2 N: two stores of N
// bytes a row, one from each end, overlapping in the middle. A stroke's band across its
// direction of travel is such a rectangle, two pixels wide and up to 301 tall, and a memset
// call a row would cost several times its two stores.
template <std::size_t N>
void FillNarrowRows(std::uint8_t* first, std::size_t width, int rows, std::uint8_t index) {
    std::array<std::uint8_t, N> run;
    run.fill(index);
    for (std::uint8_t* row = first; rows > 0; --rows, row += ScreenWidth) {
        std::memcpy(row, run.data(), N);
        std::memcpy(row + width - N, run.data(), N);
    }
}

}  // namespace

void FillRect(Screen& screen, const ClipRect& rect, std::uint8_t index) {
    const std::size_t width = static_cast<std::size_t>(rect.X2 - rect.X1 + 1);
    int rows = rect.Y2 - rect.Y1 + 1;
    std::uint8_t* const first = screen.Row(rect.Y1) + rect.X1;
    if (width == ScreenWidth) {
        // Whole rows are one contiguous block.
        std::memset(first, index, width * static_cast<std::size_t>(rows));
    } else if (width == 1) {
        for (std::uint8_t* pixel = first; rows > 0; --rows, pixel += ScreenWidth) *pixel = index;
    } else if (width < 4) {
        FillNarrowRows<2>(first, width, rows, index);
    } else if (width < 8) {
        FillNarrowRows<4>(first, width, rows, index);
    } else if (width < 16) {
        FillNarrowRows<8>(first, width, rows, index);
    } else if (width < 32) {
        FillNarrowRows<16>(first, width, rows, index);
    } else {
        for (std::uint8_t* row = first; rows > 0; --rows, row += ScreenWidth) {
            std::memset(row, index, width);
        }
    }
}

namespace {

constexpr int PatternSize = 8;
using FillBits = std::array<std::uint8_t, PatternSize>;  // one byte a row, leftmost pixel in bit 7

// The 8x8 fill patterns by number, aligned to the screen: row y & 7, pixel x & 7. Interleave
// is rows of short dashes, each row offset by half a dash from the one above.
constexpr FillBits FillPatterns[] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EmptyFill
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SolidFill
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LineFill: thick horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LtSlashFill: thin, rising
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // SlashFill: thick, rising
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // BkSlashFill: thick, falling
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // LtBkSlashFill: thin, falling
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HatchFill: a square grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHatchFill: a diagonal grid
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // InterleaveFill
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WideDotFill
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CloseDotFill
};

}  // namespace

SpanFiller::SpanFiller(const FillSettings& fill) : settings_(fill) {
    const FillBits& bits = FillPatterns[fill.Pattern];
    const std::uint8_t colour = ColourIndex(fill.Colour);
    const bool allOn =
        std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b == 0xFF; });
    const bool allOff =
        std::all_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b == 0x00; });
    // A fill in colour 0 is all index 0 whatever its pattern.
    if (allOn || allOff || colour == 0) {
        index_ = allOn ? colour : 0;
        return;
    }
    uniform_ = false;
    for (int row = 0; row < PatternRows; ++row) {
        std::uint8_t* out = rows_.data() + row * ScreenWidth;
        for (int x = 0; x < PatternSize; ++x) out[x] = ((bits[row] << x) & 0x80) ? colour : 0;
        // Doubling copies: the row is a few memcpy calls, not 640 bit tests.
        for (int done = PatternSize; done < ScreenWidth; done *= 2) {
            std::memcpy(out + done, out,
                        static_cast<std::size_t>(std::min(done, ScreenWidth - done)));
        }
    }
    std::memcpy(rows_.data() + PatternRows * ScreenWidth, rows_.data(), PatternRows * ScreenWidth);
}

void SpanFiller::Fill(Screen& screen, int y, int x1, int x2) const {
    const std::size_t width = static_cast<std::size_t>(x2 - x1 + 1);
    if (uniform_) {
        std::memset(screen.Row(y) + x1, index_, width);
    } else {
        std::memcpy(screen.Row(y) + x1, TemplateRow(y) + x1, width);
    }
}

void SpanFiller::Fill(Screen& screen, const ClipRect& rect) const {
    if (uniform_) {
        FillRect(screen, rect, index_);
    } else if (rect.X1 == 0 && rect.X2 == ScreenWidth - 1) {
        for (int y = rect.Y1; y <= rect.Y2; y += PatternRows) {
            const int rows = std::min(PatternRows, rect.Y2 - y + 1);
            std::memcpy(screen.Row(y), TemplateRow(y),
                        static_cast<std::size_t>(rows) * ScreenWidth);
        }
    } else {
        for (int y = rect.Y1; y <= rect.Y2; ++y) Fill(screen, y, rect.X1, rect.X2);
    }
}

const SpanFiller& Graph::Filler() {
    if (!filler_ || !(filler_->Settings() == fill_)) filler_ = std::make_unique<SpanFiller>(fill_);
    return *filler_;
}

namespace {

// The bar with corners (x1, y1) and (x2, y2) in any order, viewport-relative, moved to the
// screen and clipped; false when none of it is inside the clip.
bool ClipBar(const ViewPort& view, int x1, int y1, int x2, int y2, ClipRect& rect) {
    const ClipRect clip = DrawingClip(view);
    const std::int64_t left =
        std::max<std::int64_t>(std::min(x1, x2) + std::int64_t{view.X1}, clip.X1);
    const std::int64_t right =
        std::min<std::int64_t>(std::max(x1, x2) + std::int64_t{view.X1}, clip.X2);
    const std::int64_t top =
        std::max<std::int64_t>(std::min(y1, y2) + std::int64_t{view.Y1}, clip.Y1);
    const std::int64_t bottom =
        std::min<std::int64_t>(std::max(y1, y2) + std::int64_t{view.Y1}, clip.Y2);
    if (left > right || top > bottom) return false;
    rect = ClipRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right),
                    static_cast<int>(bottom)};
    return true;
}

}  // namespace

void Graph::Bar(int x1, int y1, int x2, int y2) {
    ClipRect rect;
    if (!ClipBar(view_, x1, y1, x2, y2, rect)) return;
    if (fill_.Pattern == SolidFill || fill_.Pattern == EmptyFill) {
        // Skips building the pattern rows, which a solid bar never reads.
        FillRect(screen_, rect, fill_.Pattern == SolidFill ? ColourIndex(fill_.Colour) : 0);
    } else {
        Filler().Fill(screen_, rect);
    }
    Changed(AreaWork(rect.X2 - rect.X1 + 1, rect.Y2 - rect.Y1 + 1));
}

void Graph::SolidBar(int x1, int y1, int x2, int y2, int colour) {
    ClipRect rect;
    if (!ClipBar(view_, x1, y1, x2, y2, rect)) {
        Changed();
        return;
    }
    Changed(AreaWork(rect.X2 - rect.X1 + 1, rect.Y2 - rect.Y1 + 1));
    FillRect(screen_, rect, ColourIndex(colour));
}

namespace {

struct WidePoint {
    std::int64_t X, Y;
};

// Below this the products of CrossingOffset fit in 64 bits.
constexpr std::int64_t NarrowEdgeLimit = std::int64_t{1} << 30;

// How far along x an edge that runs `run` across while it falls `rise` rows (rise > 0) has
// come after `down` rows: down * run / rise, rounded half up.
std::int64_t CrossingOffset(std::int64_t down, std::int64_t run, std::int64_t rise) {
    if (rise < NarrowEdgeLimit && run > -NarrowEdgeLimit && run < NarrowEdgeLimit) {
        return FloorDiv<std::int64_t>(2 * down * run + rise, 2 * rise);
    }
    return static_cast<std::int64_t>(FloorDiv<Wide>(Wide{2} * down * run + rise, Wide{2} * rise));
}

// Fills the polygon's inside by rows: a row's crossings with the edges (each edge taken for
// the rows from its top end up to, but not including, its bottom end, so a vertex between two
// edges counts once) are rounded to the nearest pixel and paired even-odd; horizontal edges
// are filled as spans of their own, so a flat top or bottom edge is in the fill too.
void FillPolygon(Screen& screen, const ClipRect& clip, const std::vector<WidePoint>& points,
                 const SpanFiller& filler) {
    std::int64_t top = points[0].Y, bottom = points[0].Y;
    for (const WidePoint& p : points) {
        top = std::min(top, p.Y);
        bottom = std::max(bottom, p.Y);
    }
    top = std::max<std::int64_t>(top, clip.Y1);
    bottom = std::min<std::int64_t>(bottom, clip.Y2);
    const std::size_t n = points.size();
    const auto fillSpan = [&](int y, std::int64_t a, std::int64_t b) {
        const std::int64_t x1 = std::max<std::int64_t>(std::min(a, b), clip.X1);
        const std::int64_t x2 = std::min<std::int64_t>(std::max(a, b), clip.X2);
        if (x1 <= x2) filler.Fill(screen, y, static_cast<int>(x1), static_cast<int>(x2));
    };

    std::vector<std::int64_t> crossings;
    for (std::int64_t y = top; y <= bottom; ++y) {
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            WidePoint a = points[i];
            WidePoint b = points[(i + 1) % n];
            if (a.Y == b.Y) {
                if (a.Y == y) fillSpan(static_cast<int>(y), a.X, b.X);
                continue;
            }
            if (a.Y > b.Y) std::swap(a, b);
            if (y < a.Y || y >= b.Y) continue;
            crossings.push_back(a.X + CrossingOffset(y - a.Y, b.X - a.X, b.Y - a.Y));
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            fillSpan(static_cast<int>(y), crossings[i], crossings[i + 1]);
        }
    }
}

}  // namespace

void Graph::FillPoly(std::span<const Point> points) {
    if (points.empty()) return;
    std::vector<WidePoint> screenPoints;
    screenPoints.reserve(points.size());
    for (const Point& p : points) {
        screenPoints.push_back({std::int64_t{p.X} + view_.X1, std::int64_t{p.Y} + view_.Y1});
    }
    const ClipRect clip = DrawingClip(view_);
    FillPolygon(screen_, clip, screenPoints, Filler());

    // The outline closes the polygon, in the drawing colour and line settings.
    const std::uint8_t index = ColourIndex(colour_);
    for (std::size_t i = 0; i < screenPoints.size(); ++i) {
        const WidePoint& a = screenPoints[i];
        const WidePoint& b = screenPoints[(i + 1) % screenPoints.size()];
        DrawLine(screen_, clip, a.X, a.Y, b.X, b.Y, index, line_);
    }
    // Filling costs about a line's work for each row it crosses.
    const auto [lowest, highest] =
        std::minmax_element(screenPoints.begin(), screenPoints.end(),
                            [](const WidePoint& a, const WidePoint& b) { return a.Y < b.Y; });
    const std::int64_t rows =
        std::min<std::int64_t>(highest->Y, clip.Y2) - std::max<std::int64_t>(lowest->Y, clip.Y1);
    Changed(1 + static_cast<std::uint64_t>(std::max<std::int64_t>(rows + 1, 0)));
}
