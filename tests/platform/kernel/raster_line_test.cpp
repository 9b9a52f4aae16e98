// Lines and rectangles: the exact pixels of short lines in every direction, the styles' gaps,
// thickness, and clipping that never changes which pixels a line lights.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "tests/platform/kernel/canvas.h"

namespace {

// Orders pixels by row and then by column, the order LitPixels returns them in, so that whole
// lists can be compared with ==. It works on its own copy, and a caller's list keeps the order it
// was written in.
std::vector<Pixel> Sorted(std::vector<Pixel> pixels) {
    std::sort(pixels.begin(), pixels.end(), [](const Pixel& a, const Pixel& b) {
        return a.second != b.second ? a.second < b.second : a.first < b.first;
    });
    return pixels;
}

// Each sloping line other than the diagonal moves three steps along one axis and one along the
// other. The exact offsets at the two middle steps are 1/3 and 2/3, which round to 0 and 1, so no
// step falls on a half and the expected pixels don't hang on how ties are rounded. Drawing from
// the other end must give the same list.
TEST(Line, LightsBresenhamPixelsInEveryOctantWhicheverEndComesFirst) {
    // Lines from (3, 3) out to each octant, and the pixels worked out by hand.
    const struct {
        const char* name;
        int x2, y2;
        std::vector<Pixel> pixels;
    } rows[] = {
        {"east, down", 6, 4, {{3, 3}, {4, 3}, {5, 4}, {6, 4}}},
        {"east, up", 6, 2, {{3, 3}, {4, 3}, {5, 2}, {6, 2}}},
        {"west, down", 0, 4, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}},
        {"west, up", 0, 2, {{0, 2}, {1, 2}, {2, 3}, {3, 3}}},
        {"south, right", 4, 6, {{3, 3}, {3, 4}, {4, 5}, {4, 6}}},
        {"south, left", 2, 6, {{3, 3}, {3, 4}, {2, 5}, {2, 6}}},
        {"north, right", 4, 0, {{4, 0}, {4, 1}, {3, 2}, {3, 3}}},
        {"north, left", 2, 0, {{2, 0}, {2, 1}, {3, 2}, {3, 3}}},
        {"diagonal", 6, 0, {{6, 0}, {5, 1}, {4, 2}, {3, 3}}},
        {"horizontal", 0, 3, {{0, 3}, {1, 3}, {2, 3}, {3, 3}}},
        {"vertical", 3, 6, {{3, 3}, {3, 4}, {3, 5}, {3, 6}}},
        {"point", 3, 3, {{3, 3}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(reversed ? "drawn backwards" : "drawn forwards");
            Canvas c;
            c.g.SetColor(9);
            if (reversed) {
                c.g.Line(row.x2, row.y2, 3, 3);
            } else {
                c.g.Line(3, 3, row.x2, row.y2);
            }
            EXPECT_EQ(LitPixels(c.screen), Sorted(row.pixels));
            // The list above says only where pixels are lit, so the colour is checked on one of
            // them.
            EXPECT_EQ(c.screen.At(row.pixels.front().first, row.pixels.front().second), 9);
        }
    }
}

// No colour is set here, so the lines come out in a new canvas's drawing colour, 15. The box check
// and the count work together: (10,20) to (600,33) must light 591 pixels, so a line with gaps or
// with doubled steps fails even when both its ends are right.
TEST(Line, LongLinesLightBothEndsAndStayInTheirBox) {
    const struct {
        int x1, y1, x2, y2;
    } rows[] = {{10, 20, 600, 33},    {600, 33, 10, 20}, {5, 470, 17, 3},
                {320, 240, 321, 479}, {639, 0, 0, 479},  {100, 100, 357, 101}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.x1 << "," << row.y1 << " to " << row.x2 << "," << row.y2);
        Canvas c;
        c.g.Line(row.x1, row.y1, row.x2, row.y2);
        EXPECT_EQ(c.screen.At(row.x1, row.y1), 15);
        EXPECT_EQ(c.screen.At(row.x2, row.y2), 15);
        const std::vector<Pixel> lit = LitPixels(c.screen);
        // One pixel for each step along the longer axis.
        EXPECT_EQ(lit.size(),
                  static_cast<std::size_t>(
                      std::max(std::abs(row.x2 - row.x1), std::abs(row.y2 - row.y1)) + 1));
        for (const Pixel& p : lit) {
            EXPECT_TRUE(
                p.first >= std::min(row.x1, row.x2) && p.first <= std::max(row.x1, row.x2) &&
                p.second >= std::min(row.y1, row.y2) && p.second <= std::max(row.y1, row.y2))
                << p.first << "," << p.second;
        }
    }
}

// The pattern value counts only for the User style: Solid is given 0 and must still light the full
// line. Each styled line is compared with a solid one between the same ends, so a style may leave
// pixels out but never move them.
TEST(Line, StylesLeaveGapsAlongTheLineInAnyDirection) {
    const struct {
        const char* name;
        LineStyle style;
        unsigned pattern;
        bool gaps;
    } styles[] = {
        {"solid", LineStyle::Solid, 0, false},
        {"dotted", LineStyle::Dotted, 0, true},
        {"centre", LineStyle::Center, 0, true},
        {"dashed", LineStyle::Dashed, 0, true},
        {"user, all on", LineStyle::User, 0xFFFF, false},
        {"user, one in sixteen", LineStyle::User, 0x8000, true},
    };
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {{10, 10, 200, 10}, {10, 10, 10, 200}, {10, 10, 200, 200}, {200, 10, 10, 90}};
    // One picture per style in the table's order, which the indices after the loop rely on: 1 to 3
    // are dotted, centre and dashed, and 5 is the user pattern 0x8000.
    std::vector<std::string> pictures;
    for (const auto& style : styles) {
        SCOPED_TRACE(style.name);
        for (const auto& line : lines) {
            Canvas solid, styled;
            solid.g.Line(line.x1, line.y1, line.x2, line.y2);
            styled.g.SetLineStyle(style.style, style.pattern, 1);
            styled.g.Line(line.x1, line.y1, line.x2, line.y2);
            const std::size_t lit = LitPixels(styled.screen).size();
            const std::size_t full = LitPixels(solid.screen).size();
            EXPECT_GT(lit, 0u);
            if (style.gaps) {
                EXPECT_LT(lit, full);
            } else {
                EXPECT_EQ(lit, full);
            }
            // Styled pixels lie on the solid line.
            for (const Pixel& p : LitPixels(styled.screen))
                EXPECT_EQ(solid.screen.At(p.first, p.second), 15);
        }
        Canvas c;
        c.g.SetLineStyle(style.style, style.pattern, 1);
        // 64 pixels, four repeats of a sixteen-pixel pattern.
        c.g.Line(0, 0, 63, 0);
        pictures.push_back(Snapshot(c.screen, 0, 0, 63, 0));
    }
    // The three built-in broken styles look different from each other.
    EXPECT_NE(pictures[1], pictures[2]);
    EXPECT_NE(pictures[1], pictures[3]);
    EXPECT_NE(pictures[2], pictures[3]);
    // The pattern's top bit belongs to the first pixel, so 0x8000 lights columns 0, 16, 32 and 48.
    EXPECT_EQ(pictures[5], "f...............f...............f...............f...............\n");
}

// The pixels a one-pixel line in a 16-bit pattern lights, worked out one step at a time from
// the end with the smaller major coordinate: at step i the minor offset is
// floor((2 i dn + dm) / (2 dm)) and the pattern's bit (15 - i mod 16) says whether it is lit.
std::vector<Pixel> PatternedLinePixels(int x1, int y1, int x2, int y2, unsigned pattern,
                                       const ViewPort& clip) {
    // An exact diagonal counts as x-major, so its pattern starts at the left end, whether it runs
    // up or down.
    const bool xMajor = std::abs(x2 - x1) >= std::abs(y2 - y1);
    // Both coordinates are swapped together, so it stays the same line. As steps are counted from
    // the smaller end, a line drawn backwards gets the same dashes as one drawn forwards.
    if (xMajor ? x2 < x1 : y2 < y1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const int dm = xMajor ? x2 - x1 : y2 - y1;
    const int dn = std::abs(xMajor ? y2 - y1 : x2 - x1);
    // The major coordinate only grows after the swap, but the minor one may still go either way.
    // dn holds its distance without a sign and sn the direction.
    const int sn = (xMajor ? y2 >= y1 : x2 >= x1) ? 1 : -1;
    std::vector<Pixel> lit;
    // Counts from the line's true end even when that lies outside the clip, so that clipping can't
    // shift the pattern. For the row from x -30, column 0 is step 30 and takes pattern bit 15 - 14
    // = 1.
    for (int i = 0; i <= dm; ++i) {
        // The division rounds to the nearest offset: with dm 3 and dn 1, step 1 gives 5 / 6 = 0
        // and step 2 gives 7 / 6 = 1. For rows and columns dn is 0 and k stays 0; for diagonals dn
        // equals dm and k equals i. A single point has dm 0 and must not reach the division.
        const int k = dm == 0 ? 0 : (2 * i * dn + dm) / (2 * dm);
        const int x = xMajor ? x1 + i : x1 + sn * k;
        const int y = xMajor ? y1 + sn * k : y1 + i;
        const bool on = (pattern << (i % 16)) & 0x8000;
        if (on && x >= clip.X1 && x <= clip.X2 && y >= clip.Y1 && y <= clip.Y2)
            lit.emplace_back(x, y);
    }
    return Sorted(lit);
}

TEST(Line, StraightAndDiagonalLinesLightTheirPatternStepByStep) {
    // Rows and columns, which are one run along the screen, and diagonals, which step the
    // same way every time; lengths either side of the pattern's sixteen pixels; whole and cut
    // by a viewport at places that start the pattern part way through.
    const struct {
        const char* name;
        int x1, y1, x2, y2;
    } lines[] = {
        {"row", 40, 60, 90, 60},
        {"row, backwards", 90, 61, 40, 61},
        {"short row", 40, 62, 54, 62},
        {"sixteen in a row", 40, 63, 55, 63},
        {"row across", -30, 64, 700, 64},
        {"column", 70, 30, 70, 130},
        {"column, backwards", 71, 130, 71, 30},
        {"column down the screen", 72, -9, 72, 500},
        {"diagonal down", 20, 20, 120, 120},
        {"diagonal up", 20, 150, 120, 50},
        {"diagonal up, backwards", 120, 50, 20, 150},
        {"diagonal down, backwards", 121, 120, 21, 20},
        {"short diagonal", 30, 30, 33, 33},
        {"diagonal off screen", -50, 400, 200, 650},
    };
    const ViewPort clips[] = {{0, 0, 639, 479, true}, {45, 37, 101, 113, true}};
    // Patterns with a lone bit at either end catch a slip of one step. With 0x0001 the
    // fifteen-pixel row must light nothing, and the row of sixteen lights only its last pixel, at
    // x 55.
    const unsigned patterns[] = {0xFFFF, 0xCCCC, 0xFF18, 0xF8F8, 0x8000, 0x0001, 0x8421, 0x1234};
    for (const ViewPort& clip : clips) {
        for (const auto& line : lines) {
            for (unsigned pattern : patterns) {
                SCOPED_TRACE(::testing::Message()
                             << line.name << ", pattern " << std::hex << pattern << std::dec
                             << ", clip from " << clip.X1);
                Canvas c;
                c.g.SetLineStyle(LineStyle::User, pattern, 1);
                c.g.SetViewPort(clip.X1, clip.Y1, clip.X2, clip.Y2, true);
                // Line takes viewport-relative coordinates, so the clip's corner is subtracted to
                // keep the line at the same place on the screen under both clips. The expected
                // pixels are worked out in screen coordinates. Under the second clip the row from
                // x 40 is first seen at x 45, five steps into its pattern.
                c.g.Line(line.x1 - clip.X1, line.y1 - clip.Y1, line.x2 - clip.X1,
                         line.y2 - clip.Y1);
                EXPECT_EQ(LitPixels(c.screen),
                          PatternedLinePixels(line.x1, line.y1, line.x2, line.y2, pattern, clip));
            }
        }
    }
}

TEST(Line, PatternedRowsKeepThePixelsBetweenTheirDashes) {
    // A row is written sixteen pixels at a time: where the pattern is off, what was there stays.
    Canvas c;
    Scribble(c.screen);
    // Copied after the scribble, as this is the picture that must show through the gaps.
    const Screen before = c.screen;
    c.g.SetColor(9);
    c.g.SetLineStyle(LineStyle::Dotted, 0, 1);
    c.g.Line(3, 10, 600, 10);
    for (int x = 0; x < ScreenWidth; ++x) {
        // 0xCCCC is the dotted style's pattern, two on and two off: from x 3, columns 3 and 4 are
        // lit, 5 and 6 keep the scribble, 7 and 8 are lit. The range tests have to come first,
        // because left of the line x - 3 is negative and so would be the shift count.
        const bool on = x >= 3 && x <= 600 && (0xCCCC << ((x - 3) % 16)) & 0x8000;
        ASSERT_EQ(c.screen.At(x, 10), on ? 9 : before.At(x, 10)) << x;
    }
    // Row 10 was checked pixel by pixel above; this covers all the other rows.
    EXPECT_TRUE(SameOutside(c.screen, before, 0, 10, 639, 10));
}

// The extra pixels go one to each side across the line and none beyond its ends. The row at y 2
// covers rows 1..3 but still only columns 2..6, and the column at x 10 covers columns 9..11 over
// its own three rows.
TEST(Line, ThickLinesAreThreeWide) {
    Canvas c;
    c.g.SetLineStyle(LineStyle::Solid, 0, 3);
    c.g.Line(2, 2, 6, 2);
    c.g.Line(10, 1, 10, 3);
    EXPECT_EQ(Snapshot(c.screen, 0, 0, 12, 4),
              ".............\n"
              "..fffff..fff.\n"
              "..fffff..fff.\n"
              "..fffff..fff.\n"
              ".............\n");
}

// The same line is drawn whole on a blank screen and clipped on a scribbled one. Inside the
// viewport the two must agree pixel for pixel, so cutting a line may change neither its slope nor,
// for the dashed style, where its dashes fall. The line from (149,99) to (410,300) starts and ends
// just one pixel outside opposite corners of the viewport.
TEST(Line, ClippingKeepsExactlyThePixelsInsideTheViewport) {
    const ViewPort view{150, 100, 409, 299, true};
    const struct {
        int x1, y1, x2, y2;
    } lines[] = {{0, 0, 639, 479},   {0, 479, 639, 0},    {3, 120, 637, 300},  {600, 7, 200, 470},
                 {151, 5, 152, 470}, {90, 200, 500, 201}, {149, 99, 410, 300}, {400, 0, 420, 479}};
    for (const auto& line : lines) {
        SCOPED_TRACE(::testing::Message()
                     << line.x1 << "," << line.y1 << " to " << line.x2 << "," << line.y2);
        for (LineStyle style : {LineStyle::Solid, LineStyle::Dashed}) {
            Canvas whole, clipped;
            whole.g.SetLineStyle(style, 0, 1);
            whole.g.Line(line.x1, line.y1, line.x2, line.y2);
            Scribble(clipped.screen);
            const Screen before = clipped.screen;
            clipped.g.SetLineStyle(style, 0, 1);
            clipped.g.SetViewPort(view.X1, view.Y1, view.X2, view.Y2, true);
            clipped.g.Line(line.x1 - view.X1, line.y1 - view.Y1, line.x2 - view.X1,
                           line.y2 - view.Y1);
            EXPECT_TRUE(SameOutside(clipped.screen, before, view.X1, view.Y1, view.X2, view.Y2));
            for (int y = view.Y1; y <= view.Y2; ++y) {
                for (int x = view.X1; x <= view.X2; ++x) {
                    // The whole line's screen was blank, so a nonzero pixel there belongs to the
                    // line, drawn in the default 15. Everywhere else, the gaps of a dashed line
                    // included, the scribble must have survived.
                    const int expected = whole.screen.At(x, y) != 0 ? 15 : before.At(x, y);
                    ASSERT_EQ(clipped.screen.At(x, y), expected) << x << "," << y;
                }
            }
        }
    }
}

// From INT_MIN to INT_MAX is 2^32 - 1 steps, more than an int can hold, so these lines go wrong if
// their length is worked out in int. The anti-diagonal keeps x + y at 639 (-1000000 + 1000639), so
// it enters the screen at (639,0) and reaches the bottom row at 639 - 479 = 160.
TEST(Line, HugeCoordinatesDrawTheVisiblePart) {
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        std::size_t lit;
        // In row order, top row first, as LitPixels lists them, whichever end the line is drawn
        // from. Rows that light nothing leave both unset.
        Pixel first, last;
    } rows[] = {
        {"row across", INT_MIN, 5, INT_MAX, 5, 640, {0, 5}, {639, 5}},
        {"column down", 7, INT_MAX, 7, INT_MIN, 480, {7, 0}, {7, 479}},
        {"diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 480, {0, 0}, {479, 479}},
        {"anti-diagonal", -1000000, 1000639, 1000000, -999361, 480, {639, 0}, {160, 479}},
        {"all off screen", INT_MIN, INT_MAX, INT_MAX, INT_MAX, 0, {}, {}},
        {"off the top", -5, -1, 700, -1, 0, {}, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        c.g.Line(row.x1, row.y1, row.x2, row.y2);
        const std::vector<Pixel> lit = LitPixels(c.screen);
        // An ASSERT, because the checks below take the first and last pixel and mean nothing once
        // the count is wrong.
        ASSERT_EQ(lit.size(), row.lit);
        if (!lit.empty()) {
            EXPECT_EQ(lit.front(), row.first);
            EXPECT_EQ(lit.back(), row.last);
        }
    }
}

TEST(SolidLines, DrawEachSegmentAsSolidLineDoes) {
    // Batches of short segments in every direction, as a text's strokes are, and a few long
    // ones: wholly inside the clip (drawn with no clipping at all), reaching one pixel past it
    // on one side, or partly or wholly outside it.
    unsigned seed = 12345;
    // A small generator with a fixed seed, so each run draws the same segments and a failure can
    // be repeated. It returns 0 to n - 1, and n must be above zero. The low eight bits are dropped
    // because in a generator of this kind they repeat after few steps; the unsigned arithmetic
    // wraps by definition.
    const auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
    };
    const ViewPort screen{0, 0, 639, 479, true}, view{100, 50, 399, 249, true};
    const struct {
        const char* name;
        ViewPort view;
        int x, y;     // where the batch lies, viewport-relative
        int spread;   // how far its segments reach from there
        Point reach;  // one more segment runs from (x, y) to here
    } rows[] = {
        {"inside the screen", screen, 300, 200, 40, {300, 200}},
        {"inside a viewport", view, 100, 80, 30, {0, 0}},
        {"inside, reaching the viewport's corner", view, 150, 100, 40, {299, 199}},
        {"one pixel past the viewport's left", view, 40, 80, 30, {-1, 80}},
        {"one pixel past the viewport's right", view, 220, 80, 30, {300, 80}},
        {"one pixel past the viewport's top", view, 100, 40, 30, {100, -1}},
        {"one pixel past the viewport's bottom", view, 100, 130, 30, {100, 200}},
        {"one pixel past the screen's right", screen, 570, 300, 30, {640, 300}},
        {"at the screen's corner", screen, 0, 0, 20, {0, 0}},
        {"outside the viewport", view, 330, 20, 20, {330, 20}},
        {"clipping off, past the screen's edge", {500, 400, 639, 479, false}, 130, 70, 30, {0, 0}},
        {"long lines across the screen", screen, 320, 240, 900, {320, 240}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<Segment> segments;
        for (int i = 0; i < 300; ++i) {
            // Every third segment may reach as far as the row's spread and the others at most
            // three pixels each way, next(7) - 3 being -3 to 3. Some come out as single points.
            const int length = i % 3 == 0 ? row.spread : 3;
            const int x1 = row.x + next(row.spread), y1 = row.y + next(row.spread);
            // Values in braces are evaluated from left to right, so the calls to next come in a
            // fixed order. As plain function arguments they could come in any order, and the
            // segments would differ between compilers.
            segments.push_back(
                {x1, y1, x1 + next(2 * length + 1) - length, y1 + next(2 * length + 1) - length});
        }
        // In the rows named "one pixel past", this is the only segment that leaves the clip. For
        // the viewport's left side, the random ones span x 10 to 99 at most, and this one runs to
        // x -1. A batch judged to be inside without a look at its last segment would draw a pixel
        // too many.
        segments.push_back({row.x, row.y, row.reach.X, row.reach.Y});
        Canvas batch, oneByOne;
        Scribble(batch.screen);
        Scribble(oneByOne.screen);
        for (Canvas* c : {&batch, &oneByOne}) {
            c->g.SetViewPort(row.view.X1, row.view.Y1, row.view.X2, row.view.Y2, row.view.Clip);
            c->g.SetLineStyle(LineStyle::Dashed, 0, 3);  // the line settings play no part
        }
        batch.g.SolidLines(segments, 0x1e);
        // SolidLine, one call per segment in the same order, is the reference for the batch. Both
        // get the colour 0x1e, which is wider than four bits, so they must also agree on what
        // becomes of the upper bits.
        for (const Segment& s : segments) oneByOne.g.SolidLine(s.X1, s.Y1, s.X2, s.Y2, 0x1e);
        EXPECT_TRUE(batch.screen == oneByOne.screen);
    }
}

// Both corners belong to the outline, so (1,1) to (5,3) is five by three pixels. The dots in the
// middle row show that nothing is filled, and the margin of one pixel around it that no side runs
// past its corner.
TEST(Rectangle, OutlinesBothCornersInAnyOrder) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "corners swapped" : "top-left first");
        Canvas c;
        c.g.SetColor(4);
        if (swapped) {
            c.g.Rectangle(5, 3, 1, 1);
        } else {
            c.g.Rectangle(1, 1, 5, 3);
        }
        EXPECT_EQ(Snapshot(c.screen, 0, 0, 6, 4),
                  ".......\n"
                  ".44444.\n"
                  ".4...4.\n"
                  ".44444.\n"
                  ".......\n");
    }
}

}  // namespace
