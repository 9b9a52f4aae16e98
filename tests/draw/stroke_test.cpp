// Bands, corners and the line-attribute keys, checked as small pictures.
#include "draw/stroke.h"

#include <gtest/gtest.h>

#include "draw/keys.h"
#include "tests/headless.h"

namespace {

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
        EXPECT_EQ(s.LastWidth, c.width);  // every movement stroke records its width
    }
}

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
    s.LineStyle = 0;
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
        EXPECT_EQ(!h.device.Tones().empty(), row.beeps);
        // The kernel's line style follows after every key.
        EXPECT_EQ(static_cast<int>(h.gfx.GetLineSettings().Style), row.styleAfter);
    }
}

TEST(AdjustLineAttributes, TheBeepIs800HzFor20Ms) {
    Headless h;
    h.state.Key = keys::ShiftF5;
    AdjustLineAttributes(h.state);
    ASSERT_EQ(h.device.Tones().size(), 2u);
    EXPECT_EQ(h.device.Tones()[0].Hertz, 800);
    EXPECT_EQ(h.device.Tones()[1].Hertz, 0);
    EXPECT_EQ(h.device.Tones()[1].TimeMs - h.device.Tones()[0].TimeMs, 20);
}

}  // namespace
