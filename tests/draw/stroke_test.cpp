// Bands, corners and the line-attribute keys, checked as small pictures.
#include "draw/stroke.h"

#include <gtest/gtest.h>

#include <vector>

#include "draw/keys.h"
#include "platform/kernel/graph.h"
#include "tests/headless.h"

namespace {

// Checks the pixels DrawStroke puts on the screen and the state it leaves for the next stroke,
// then the keys that change style and width. A stroke depends on the one before it through
// LastOrientation and LastWidth, so tests either set these directly or draw two strokes in a row.
// Small pictures pin down single cases, and a sweep over many combinations compares whole screens
// with a plain model, BandLines. The last tests cover AdjustLineAttributes, its limits and its
// beep.
struct StrokeCase {
    const char* name;
    std::uint8_t key;
    Orientation last;
    int lastWidth;
    int width;
    int prevX, prevY, cursorX, cursorY;
    int x1, y1, x2, y2;  // the rectangle pictured
    const char* picture;
};

// A band has 2 * (width / 2) + 1 lines, so width 2 gives three. A straight stroke that turns also
// starts LastWidth / 2 behind the turning point to fill the corner: Right after width 10 begins at
// 100 - 5 = 95, Left after width 6 at 100 + 3 = 103. Diagonals get no corner; their lines are
// shifted across the previous straight direction, and with no such direction there is nothing to
// draw.
const StrokeCase StrokeCases[] = {
    {"first Right: three lines, no corner", keys::Right, Orientation::Nowhere, 0, 2, 100, 200, 101,
     200, 98, 197, 103, 203,
     "......\n"
     "......\n"
     "..ff..\n"
     "..ff..\n"
     "..ff..\n"
     "......\n"
     "......\n"},
    {"Right of width 4 after an Up of width 10: corner from 5 back", keys::Right,
     Orientation::Vertical, 10, 4, 100, 200, 103, 200, 93, 197, 105, 203,
     ".............\n"
     "..fffffffff..\n"
     "..fffffffff..\n"
     "..fffffffff..\n"
     "..fffffffff..\n"
     "..fffffffff..\n"
     ".............\n"},
    {"Left after an Up: corner from the other side", keys::Left, Orientation::Vertical, 6, 2, 100,
     200, 98, 200, 95, 198, 104, 202,
     "..........\n"
     "...ffffff.\n"
     "...ffffff.\n"
     "...ffffff.\n"
     "..........\n"},
    {"Up of width 2 after a Right of width 6", keys::Up, Orientation::Horizontal, 6, 2, 100, 200,
     100, 197, 97, 195, 103, 205,
     ".......\n"
     ".......\n"
     "..fff..\n"
     "..fff..\n"
     "..fff..\n"
     "..fff..\n"
     "..fff..\n"
     "..fff..\n"
     "..fff..\n"
     ".......\n"
     ".......\n"},
    {"a diagonal before any straight stroke draws nothing", keys::PgDn, Orientation::Nowhere, 0, 2,
     100, 200, 103, 203, 97, 197, 106, 206,
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"
     "..........\n"},
    {"a diagonal after a vertical stroke is shifted sideways", keys::PgDn, Orientation::Vertical, 2,
     2, 100, 200, 103, 203, 97, 199, 106, 204,
     "..........\n"
     "..fff.....\n"
     "...fff....\n"
     "....fff...\n"
     ".....fff..\n"
     "..........\n"},
    {"a diagonal after a horizontal stroke is shifted up and down", keys::PgDn,
     Orientation::Horizontal, 2, 2, 100, 200, 103, 203, 98, 198, 105, 205,
     "........\n"
     "..f.....\n"
     "..ff....\n"
     "..fff...\n"
     "...fff..\n"
     "....ff..\n"
     ".....f..\n"
     "........\n"},
    {"Step 0: a straight key draws 2h + 1 points", keys::Down, Orientation::Nowhere, 0, 5, 100, 200,
     100, 200, 96, 199, 104, 201,
     ".........\n"
     "..fffff..\n"
     ".........\n"},
};

TEST(DrawStroke, BandsAndCorners) {
    for (const StrokeCase& c : StrokeCases) {
        SCOPED_TRACE(c.name);
        Headless h;
        PaintState& s = h.state;
        s.Key = c.key;
        s.LastOrientation = c.last;
        s.LastWidth = c.lastWidth;
        s.LineWidth = c.width;
        s.PrevX = c.prevX;
        s.PrevY = c.prevY;
        s.CursorX = c.cursorX;
        s.CursorY = c.cursorY;
        DrawStroke(s);
        EXPECT_EQ(Snapshot(h.screen(), c.x1, c.y1, c.x2, c.y2), c.picture);
        EXPECT_TRUE(s.StrokeDone);
        // This holds for the diagonal that draws nothing too.
        EXPECT_EQ(s.LastWidth, c.width);  // every movement stroke records its width
    }
}

// The lines a stroke's band is made of, by its definition: one line per offset i in -h..+h
// across the direction of travel, and for a straight key after one across it the corner lines,
// starting j = LastWidth / 2 back from the turning point.
std::vector<Segment> BandLines(std::uint8_t key, Orientation last, int lastWidth, int width,
                               int prevX, int prevY, int x, int y) {
    // Both halves round down, so widths 2 and 3 give the same band.
    const int h = width / 2, j = lastWidth / 2;
    const bool horizontal = key == keys::Left || key == keys::Right;
    const bool vertical = key == keys::Up || key == keys::Down;
    std::vector<Segment> lines;
    // The pair ax, ay is the unit step across the travel: 0, 1 stacks lines vertically, 1, 0 side
    // by side. Both ends shift together, so the lines stay parallel and end level with the cursor.
    const auto band = [&](int x1, int y1, int ax, int ay) {
        for (int i = -h; i <= h; ++i)
            lines.push_back({x1 + i * ax, y1 + i * ay, x + i * ax, y + i * ay});
    };
    // Back means against the direction of travel, hence plus j for Left and minus j for Right. The
    // corner is a second set of full lines up to the cursor, not a short patch, because a styled
    // line's pattern depends on where it starts.
    if (horizontal) {
        if (last == Orientation::Vertical)
            band(key == keys::Left ? prevX + j : prevX - j, prevY, 0, 1);
        band(prevX, prevY, 0, 1);
    } else if (vertical) {
        if (last == Orientation::Horizontal)
            band(prevX, key == keys::Up ? prevY + j : prevY - j, 1, 0);
        band(prevX, prevY, 1, 0);
    } else if (last == Orientation::Vertical) {
        // A diagonal after Nowhere matches neither branch and returns an empty list.
        band(prevX, prevY, 1, 0);
    } else if (last == Orientation::Horizontal) {
        band(prevX, prevY, 0, 1);
    }
    return lines;
}

TEST(DrawStroke, ABandIsItsLinesDrawnOneByOne) {
    // Every direction, style and orientation before it, at widths up to 300, in the middle of
    // the screen and against its edges and corners, in the whole screen and the drawing area,
    // in a colour and erasing, over a picture that shows any pixel a band should not touch.
    // Each line of a styled band starts its pattern afresh, so a band may be drawn in any
    // faster way only where that changes no pixel.
    const struct {
        std::uint8_t key;
        int dx, dy;
    } moves[] = {{keys::Left, -1, 0},  {keys::Right, 1, 0}, {keys::Up, 0, -1},  {keys::Down, 0, 1},
                 {keys::Home, -1, -1}, {keys::PgUp, 1, -1}, {keys::End, -1, 1}, {keys::PgDn, 1, 1}};
    const Orientation lasts[] = {Orientation::Nowhere, Orientation::Horizontal,
                                 Orientation::Vertical};
    const int styles[] = {0, 1, 2, 3};
    const int widths[] = {2, 3, 8, 51, 300};
    // Three of the places lie on or near an edge, so wide bands and some end points fall outside
    // the screen and clipping is tested as well.
    const struct { int x, y; } places[] = {{320, 300}, {0, 0}, {639, 479}, {3, 151}};
    const int steps[] = {0, 6};
    const ViewPort views[] = {{0, 0, 639, 479, true}, {0, 150, 639, 479, true}};
    const int colours[] = {0, 12, 5};

    Headless h;
    PaintState& s = h.state;
    Screen picture;
    // Neighbours in a row differ by 7 modulo 16. Since 640 * 7 is a multiple of 16, all rows would
    // be alike without the i / 640 term, which shifts each row by one colour, so a stray pixel
    // shows up in nearly any place.
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i) picture.Pixels[i] = (i * 7 + i / 640) % 16;
    Screen expected;
    Graph reference(expected, nullptr);
    // This comes to 8 * 3 * 4 * 5 * 4 * 2 = 3840 cases.
    const std::size_t cases = std::size(moves) * std::size(lasts) * std::size(styles) *
                              std::size(widths) * std::size(places) * std::size(steps);
    for (std::size_t n = 0; n < cases; ++n) {
        // Case n is one combination of the tables' rows: n's digits, one table at a time.
        std::size_t digits = n;
        // Takes the lowest digit in the table's own base and drops it, so the order of the calls
        // decides which digit a table gets. For n = 29 the move is 29 % 8 = 5, PgUp; 3 is left,
        // giving orientation 3 % 3 = 0, Nowhere; 1 is left, giving style 1; the remaining tables
        // use their first row.
        const auto pick = [&digits](const auto& table) -> const auto& {
            const auto& row = table[digits % std::size(table)];
            digits /= std::size(table);
            return row;
        };
        const auto& move = pick(moves);
        const Orientation last = pick(lasts);
        const int style = pick(styles), width = pick(widths);
        const auto& place = pick(places);
        const int step = pick(steps);
        // Viewport and colour cycle with n instead of being digits of it, so they add no cases.
        const ViewPort& view = views[n % std::size(views)];
        const int colour = colours[n % std::size(colours)];
        SCOPED_TRACE(::testing::Message()
                     << "key " << int{move.key} << " after " << static_cast<int>(last) << ", style "
                     << style << ", width " << width << ", from " << place.x << "," << place.y
                     << " by " << step << ", viewport top " << view.Y1);
        s.Key = move.key;
        s.LastOrientation = last;
        // Pairs narrow bands with long corners and wide ones with short: width 2 gets 298, so j is
        // 149, and width 300 gets 0, a corner of no extra length.
        const int lastWidth = 300 - width;
        s.LastWidth = lastWidth;
        s.LineWidth = width;
        s.LineStyle = style;
        s.DrawColor = colour;
        s.PrevX = place.x;
        s.PrevY = place.y;
        s.CursorX = place.x + step * move.dx;
        s.CursorY = place.y + step * move.dy;
        // One Headless serves every case, so the picture must be restored or earlier strokes would
        // show.
        h.screen().Pixels = picture.Pixels;
        h.gfx.SetViewPort(view.X1, view.Y1, view.X2, view.Y2, view.Clip);
        DrawStroke(s);

        expected.Pixels = picture.Pixels;
        reference.SetViewPort(view.X1, view.Y1, view.X2, view.Y2, view.Clip);
        // DrawStroke takes colour and style from the state, but the reference kernel has to be
        // told. Its lines are one pixel thick; the band's width comes from the number of lines.
        reference.SetColor(colour);
        reference.SetLineStyle(static_cast<LineStyle>(style), 0, 1);
        // The orientation and width before the stroke come from the locals, because DrawStroke has
        // already overwritten LastOrientation and LastWidth in the state.
        for (const Segment& line :
             BandLines(move.key, last, lastWidth, width, s.PrevX, s.PrevY, s.CursorX, s.CursorY)) {
            reference.Line(line.X1, line.Y1, line.X2, line.Y2);
        }
        // The whole screen is compared, so pixels outside the band count too. ASSERT ends the test
        // at the first mismatch instead of reporting thousands.
        ASSERT_TRUE(h.screen().Pixels == expected.Pixels);
    }
}

// The strokes have no length, which shows that the key decides the orientation, not the distance
// moved. A key that is no movement key leaves it alone, like a diagonal.
TEST(DrawStroke, StraightStrokesSetTheOrientationAndDiagonalsKeepIt) {
    const struct {
        std::uint8_t key;
        Orientation before, after;
    } rows[] = {
        {keys::Left, Orientation::Vertical, Orientation::Horizontal},
        {keys::Down, Orientation::Horizontal, Orientation::Vertical},
        {keys::Home, Orientation::Vertical, Orientation::Vertical},
        {keys::End, Orientation::Nowhere, Orientation::Nowhere},
        {'r', Orientation::Horizontal, Orientation::Horizontal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        Headless h;
        h.state.Key = row.key;
        h.state.LastOrientation = row.before;
        h.state.PrevX = h.state.CursorX = 300;
        h.state.PrevY = h.state.CursorY = 300;
        DrawStroke(h.state);
        EXPECT_EQ(h.state.LastOrientation, row.after);
    }
}

// A raised pen must still pass colour and style to the kernel and set StrokeDone, but must not
// touch LastOrientation or LastWidth, which describe the last stroke really drawn.
TEST(DrawStroke, PenUpDrawsNothingButAppliesColourAndStyleAndKeepsTheLastStroke) {
    Headless h;
    PaintState& s = h.state;
    // An Up stroke of width 10...
    s.Key = keys::Up;
    s.LineWidth = 10;
    s.PrevX = s.CursorX = 300;
    s.PrevY = 300;
    s.CursorY = 290;
    DrawStroke(s);
    // ...then the pen is raised and the cursor moved right.
    s.PenDown = false;
    s.DrawColor = 4;
    s.LineStyle = 3;
    s.LineWidth = 4;
    s.Key = keys::Right;
    s.PrevX = 300;
    s.CursorX = 340;
    s.PrevY = s.CursorY = 250;
    // Taken after the first stroke, so the comparison covers the pen-up call alone.
    const auto before = h.snapshot();
    DrawStroke(s);
    EXPECT_TRUE(h.screen() == *before);
    EXPECT_TRUE(s.StrokeDone);
    EXPECT_EQ(h.gfx.GetColor(), 4);
    EXPECT_EQ(h.gfx.GetLineSettings().Style, LineStyle::Dashed);
    EXPECT_EQ(s.LastOrientation, Orientation::Vertical);
    EXPECT_EQ(s.LastWidth, 10);

    // Lowered again, the first Right still squares off the old vertical band: its corner
    // lines start 5 pixels back.
    s.PenDown = true;
    // Solid again, since dashes would leave gaps in the picture below.
    s.LineStyle = 0;
    // DrawStroke does not advance the start point; the test does it, as MoveCursor would. With
    // LastWidth still 10 the corner begins at 340 - 5 = 335, and width 4 covers rows 248..252.
    s.PrevX = 340;
    s.CursorX = 342;
    DrawStroke(s);
    EXPECT_EQ(Snapshot(h.screen(), 333, 247, 343, 253),
              "...........\n"
              "..44444444.\n"
              "..44444444.\n"
              "..44444444.\n"
              "..44444444.\n"
              "..44444444.\n"
              "...........\n");
}

// Styles run from 0 to 3 and widths from 2 to 300; a key that would pass a limit beeps and changes
// nothing. F4 also lifts a step below 3 to 3, but not when it is refused: at style 3 the step
// stays 1. Shift-F4 leaves even step 0 as it is.
TEST(AdjustLineAttributes, StyleAndWidthKeysWithinTheirLimits) {
    const struct {
        const char* name;
        std::uint8_t key;
        int style, width;
        long long step;
        int styleAfter, widthAfter;
        long long stepAfter;
        bool beeps;
    } rows[] = {
        {"F4 raises the style and a small step to 3", keys::F4, 0, 2, 1, 1, 2, 3, false},
        {"F4 leaves a larger step", keys::F4, 0, 2, 5, 1, 2, 5, false},
        {"F4 at the last style", keys::F4, 3, 2, 1, 3, 2, 1, true},
        {"Shift-F4 lowers without touching the step", keys::ShiftF4, 2, 2, 0, 1, 2, 0, false},
        {"Shift-F4 at solid", keys::ShiftF4, 0, 2, 1, 0, 2, 1, true},
        {"F5 widens", keys::F5, 0, 2, 1, 0, 3, 1, false},
        {"F5 at 300", keys::F5, 0, 300, 1, 0, 300, 1, true},
        {"Shift-F5 narrows", keys::ShiftF5, 0, 10, 1, 0, 9, 1, false},
        {"Shift-F5 at 2", keys::ShiftF5, 0, 2, 1, 0, 2, 1, true},
        {"other keys change nothing", 'r', 2, 7, 1, 2, 7, 1, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Headless h;
        PaintState& s = h.state;
        s.Key = row.key;
        s.LineStyle = row.style;
        s.LineWidth = row.width;
        s.Step = row.step;
        AdjustLineAttributes(s);
        EXPECT_EQ(s.LineStyle, row.styleAfter);
        EXPECT_EQ(s.LineWidth, row.widthAfter);
        EXPECT_EQ(s.Step, row.stepAfter);
        // Every row has its own device, so any tone in the list comes from this key.
        EXPECT_EQ(!h.device.Tones().empty(), row.beeps);
        // The kernel's line style follows after every key.
        EXPECT_EQ(static_cast<int>(h.gfx.GetLineSettings().Style), row.styleAfter);
    }
}

// Shift-F5 is refused because the state starts at the smallest width. The beep is recorded as two
// entries, the tone and the silence (0 Hz) that ends it, so its length is the difference of their
// times.
TEST(AdjustLineAttributes, TheBeepIs800HzFor20Ms) {
    Headless h;
    h.state.Key = keys::ShiftF5;
    AdjustLineAttributes(h.state);
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(h.device.Tones().size(), 2u);
    EXPECT_EQ(h.device.Tones()[0].Hertz, 800);
    EXPECT_EQ(h.device.Tones()[1].Hertz, 0);
    EXPECT_EQ(h.device.Tones()[1].TimeMs - h.device.Tones()[0].TimeMs, 20);
}

}  // namespace
