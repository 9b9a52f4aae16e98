// Bars and filled polygons: the fill settings' colours and patterns (bits that are off take
// index 0, the pattern is aligned to the screen), outlines, and shapes of every kind of
// degenerate or enormous.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "tests/platform/kernel/canvas.h"

namespace {

// The corners are inclusive: (1,1) to (4,3) is four pixels wide and three high. The snapshot takes
// one more pixel on each side, so a bar that runs over shows up. The drawing colour is 4 only so
// that an outline, if one were drawn, would stand out as 4s.
TEST(Bar, FillsCornersInAnyOrderWithNoOutline) {
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "corners swapped" : "top-left first");
        Canvas c;
        c.g.SetColor(4);
        c.g.SetFillStyle(SolidFill, 2);
        if (swapped) {
            c.g.Bar(4, 3, 1, 1);
        } else {
            c.g.Bar(1, 1, 4, 3);
        }
        EXPECT_EQ(Snapshot(c.screen, 0, 0, 5, 4),
                  "......\n"
                  ".2222.\n"
                  ".2222.\n"
                  ".2222.\n"
                  "......\n");
    }
}

// The screen is scribbled on first, because on a blank one an off bit that left the old pixel
// alone would look the same as one that wrote index 0. The interleaving rows are shifted by two
// pixels against each other, so the picture also pins which row of the pattern belongs to screen
// row 0.
TEST(Bar, PatternBitsThatAreOffTakeIndexZero) {
    const struct {
        const char* name;
        int pattern;
        const char* picture;
    } rows[] = {
        {"empty", EmptyFill,
         "........\n"
         "........\n"},
        {"solid", SolidFill,
         "bbbbbbbb\n"
         "bbbbbbbb\n"},
        {"interleaving", InterleaveFill,
         "bb..bb..\n"
         "..bb..bb\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        Scribble(c.screen);
        c.g.SetFillStyle(row.pattern, 11);
        c.g.Bar(0, 0, 7, 1);
        EXPECT_EQ(Snapshot(c.screen, 0, 0, 7, 1), row.picture);
    }
}

// One bar over columns 3..40 and rows 5..30 must equal three that tile the same area: columns
// 3..18 at full height, then columns 19..40 split after row 17. The seams at x 19 and y 18 are not
// multiples of eight, so a pattern that started afresh at each bar's corner would break there.
TEST(Bar, PatternsAreAlignedToTheScreenSoNeighboursJoinUp) {
    for (int pattern = EmptyFill; pattern <= CloseDotFill; ++pattern) {
        SCOPED_TRACE(pattern);
        Canvas one, two;
        one.g.SetFillStyle(pattern, 13);
        one.g.Bar(3, 5, 40, 30);
        two.g.SetFillStyle(pattern, 13);
        two.g.Bar(3, 5, 18, 30);
        two.g.Bar(19, 5, 40, 17);
        // The second part through a viewport, whose offset must not shift the pattern.
        two.g.SetViewPort(19, 18, 639, 479, true);
        // Relative to the viewport's corner (19,18) this ends at (19 + 21, 18 + 12) = (40,30), the
        // far corner of the single bar.
        two.g.Bar(0, 0, 21, 12);
        EXPECT_EQ(one.screen, two.screen);
    }
}

TEST(SolidBar, LightsExactlyTheRectangleInsideTheClip) {
    // Bars of many widths (each narrow width takes its own way of filling a row) against
    // viewports and the screen's edges, over a picture that shows any stray pixel.
    const struct {
        const char* name;
        ViewPort view;
        // The corners may come in any order, so the test sorts them itself before it works out the
        // expected area.
        int x1, y1, x2, y2;  // viewport-relative, as drawn
    } rows[] = {
        {"inside", {0, 0, 639, 479, true}, 10, 20, 10, 20},
        {"corners swapped", {0, 0, 639, 479, true}, 40, 30, 9, 12},
        {"past the viewport's top-left", {100, 50, 399, 249, true}, -20, -7, 1, 5},
        {"past the viewport's bottom-right", {100, 50, 399, 249, true}, 290, 190, 330, 260},
        {"round the whole viewport", {100, 50, 399, 249, true}, -1, -1, 300, 200},
        {"outside the viewport", {100, 50, 399, 249, true}, 300, 0, 310, 10},
        {"clipping off: past the viewport", {100, 50, 399, 249, false}, 290, 190, 330, 260},
        {"clipping off: past the screen's corner", {600, 440, 639, 479, false}, 30, 30, 90, 90},
        {"past every screen edge", {0, 0, 639, 479, true}, -5, -5, 700, 500},
        {"at the int limits", {0, 0, 639, 479, true}, INT_MIN, INT_MIN, INT_MAX, INT_MAX},
        {"one-pixel viewport", {639, 0, 639, 0, true}, -3, -3, 3, 3},
    };
    for (const auto& row : rows) {
        for (int width : {1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 33, 301, 640}) {
            SCOPED_TRACE(::testing::Message() << row.name << ", " << width << " wide");
            Canvas c;
            Scribble(c.screen);
            const Screen before = c.screen;
            c.g.SetViewPort(row.view.X1, row.view.Y1, row.view.X2, row.view.Y2, row.view.Clip);
            c.g.SetFillStyle(InterleaveFill, 3);  // the fill settings play no part
            // Taken after the settings are made, so the rise checked below has to come from
            // SolidBar itself. It is expected in the row that lies outside the viewport too, where
            // no pixel changes.
            const std::uint64_t version = c.screen.Version;
            // The rows' rectangles, cut down to `width` from their left edge.
            const long left = std::min(row.x1, row.x2);
            // Width 640 stands for the row's own right edge. Any other width replaces that edge,
            // even where it makes the bar wider: the one-pixel row "inside" covers columns 10..42
            // at width 33, since 10 + 33 - 1 = 42.
            const long right =
                width == 640 ? std::max(row.x1, row.x2) : std::min<long>(left + width - 1, INT_MAX);
            // The colour is wider than four bits on purpose: only the low four may reach the
            // screen, so 0x3d has to read back as 0xd.
            c.g.SolidBar(static_cast<int>(left), row.y1, static_cast<int>(right), row.y2, 0x3d);
            EXPECT_GT(c.screen.Version, version);
            const long top = std::min(row.y1, row.y2), bottom = std::max(row.y1, row.y2);
            for (int y = 0; y < ScreenHeight; ++y) {
                for (int x = 0; x < ScreenWidth; ++x) {
                    // With clipping off the viewport no longer bounds the bar, and the screen's
                    // edges, which are the limits of these loops, are what remains. The viewport's
                    // corner still shifts the bar, which is why the next lines compare relative
                    // coordinates either way.
                    const bool inClip = !row.view.Clip || (x >= row.view.X1 && x <= row.view.X2 &&
                                                           y >= row.view.Y1 && y <= row.view.Y2);
                    const long vx = x - row.view.X1, vy = y - row.view.Y1;
                    const bool inBar = vx >= left && vx <= right && vy >= top && vy <= bottom;
                    // An ASSERT, so that the first wrong pixel ends the test instead of printing a
                    // message for every pixel of a misplaced bar.
                    ASSERT_EQ(c.screen.At(x, y), inClip && inBar ? 0xd : before.At(x, y))
                        << x << "," << y;
                }
            }
        }
    }
}

// The outline lies on the vertices' own rows and columns and wins over the fill there, leaving 4
// by 3 pixels of fill inside a 6 by 5 square. The points don't repeat the first one, so the left
// side also shows that the polygon closes itself.
TEST(FillPoly, FillsInsideAndOutlinesInTheDrawingColour) {
    Canvas c;
    c.g.SetColor(4);
    c.g.SetFillStyle(SolidFill, 2);
    const Point square[] = {{1, 1}, {6, 1}, {6, 5}, {1, 5}};
    c.g.FillPoly(square);
    EXPECT_EQ(Snapshot(c.screen, 0, 0, 7, 6),
              "........\n"
              ".444444.\n"
              ".422224.\n"
              ".422224.\n"
              ".422224.\n"
              ".444444.\n"
              "........\n");
}

TEST(FillPoly, CoversTheBoundaryRows) {
    // A right triangle and the cursor's square, filled and outlined in one colour.
    Canvas c;
    c.g.SetColor(11);
    c.g.SetFillStyle(SolidFill, 11);
    const Point triangle[] = {{0, 0}, {6, 0}, {0, 6}};
    // Row y of the triangle runs from column 0 to 6 - y: seven pixels on row 0 and one on row 6.
    c.g.FillPoly(triangle);
    const Point square[] = {{9, 1}, {13, 1}, {13, 5}, {9, 5}};
    c.g.FillPoly(square);
    EXPECT_EQ(Snapshot(c.screen, 0, 0, 14, 6),
              "bbbbbbb........\n"
              "bbbbbb...bbbbb.\n"
              "bbbbb....bbbbb.\n"
              "bbbb.....bbbbb.\n"
              "bbb......bbbbb.\n"
              "bb.......bbbbb.\n"
              "b..............\n");
    // With the outline in another colour the fill still reaches the flat edges' rows.
    Canvas d;
    d.g.SetColor(0);
    d.g.SetLineStyle(LineStyle::User, 0, 1);  // an outline that draws nothing
    d.g.SetFillStyle(SolidFill, 11);
    // With the outline silent, all 25 pixels of the square, columns 9..13 and rows 1..5, have to
    // come from the fill. The comparison starts at column 8, which leaves out the triangle on the
    // first canvas.
    d.g.FillPoly(square);
    EXPECT_EQ(Snapshot(d.screen, 8, 0, 14, 6), Snapshot(c.screen, 8, 0, 14, 6));
}

TEST(FillPoly, PatternFillMatchesABarOfTheSamePattern) {
    Canvas poly, bar;
    poly.g.SetColor(15);
    poly.g.SetFillStyle(InterleaveFill, 11);
    const Point band[] = {{100, 250}, {530, 250}, {530, 300}, {100, 300}};
    poly.g.FillPoly(band);
    bar.g.SetFillStyle(InterleaveFill, 11);
    // The bar covers just the inside of the polygon, one pixel in from its outline. It therefore
    // starts at 101 where the polygon starts at 100, and the two agree only if both take the
    // pattern from screen positions.
    bar.g.Bar(101, 251, 529, 299);
    EXPECT_EQ(Snapshot(poly.screen, 101, 251, 529, 299), Snapshot(bar.screen, 101, 251, 529, 299));
    EXPECT_TRUE(SameOutside(poly.screen, Screen{}, 100, 250, 530, 300));
    EXPECT_EQ(poly.screen.At(100, 275), 15);
    EXPECT_EQ(poly.screen.At(300, 300), 15);
}

TEST(FillPoly, DegenerateAndHugePolygonsStayInTheirBounds) {
    // Marks the shapes whose pixel count isn't pinned; for those only the bounding box below is
    // checked.
    constexpr long AnyCount = -1;
    const struct {
        const char* name;
        std::vector<Point> points;
        long lit;  // pixels lit, fill and outline alike
    } rows[] = {
        {"no points", {}, 0},
        {"one point", {{5, 5}}, 1},
        {"two points", {{5, 5}, {14, 5}}, 10},
        {"collinear", {{0, 0}, {4, 4}, {9, 9}}, 10},
        {"all off screen", {{-50, -50}, {-10, -50}, {-10, -10}}, 0},
        {"bow tie", {{0, 0}, {20, 20}, {20, 0}, {0, 20}}, AnyCount},
        {"corners at the int limits",
         {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MAX}},
         ScreenWidth * ScreenHeight},
        {"huge triangle",
         {{-100000, -100000}, {100000, -100000}, {0, 100000}},
         ScreenWidth * ScreenHeight},
        {"spikes to the int limits",
         {{INT_MAX, 0}, {INT_MIN, 1}, {INT_MAX, INT_MAX}, {0, INT_MIN}},
         AnyCount},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        c.g.SetFillStyle(SolidFill, 15);
        c.g.FillPoly(row.points);
        const std::vector<Pixel> lit = LitPixels(c.screen);
        if (row.lit != AnyCount) {
            EXPECT_EQ(static_cast<long>(lit.size()), row.lit);
        }
        for (const Pixel& p : lit) {
            bool inBox = false;
            // The box starts inside out, so each vertex widens it and a polygon with no points has
            // a box that holds nothing. In that row any lit pixel would fail.
            long left = LONG_MAX, right = LONG_MIN, top = LONG_MAX, bottom = LONG_MIN;
            for (const Point& q : row.points) {
                left = std::min<long>(left, q.X), right = std::max<long>(right, q.X);
                top = std::min<long>(top, q.Y), bottom = std::max<long>(bottom, q.Y);
            }
            inBox = p.first >= left && p.first <= right && p.second >= top && p.second <= bottom;
            ASSERT_TRUE(inBox) << p.first << "," << p.second;
        }
    }
}

}  // namespace
