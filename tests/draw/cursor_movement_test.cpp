// Cursor movement: the fit of a move inside the limits, huge steps, and when the help panel
// gets out of the way and comes back.
#include "draw/cursor_movement.h"

#include <gtest/gtest.h>

#include "draw/keys.h"
#include "tests/headless.h"
#include "ui/help_panel.h"

namespace {

// Sends movement keys to MoveCursor on a headless screen and checks where the cursor lands, which
// pixels the stroke leaves and whether the help panel is up. The tests build a new WithPanel for
// every case, set the cursor and line attributes in its shared state, then send one key. Where a
// case needs the panel out of the way, ToggleHelpPanel comes before the key; where the picture
// beneath matters, it comes after. The panel reaches down to row 150, and the show and hide cases
// turn on that row.
constexpr int PanelYellow = Yellow;

// The panel is already up when a test begins, so the first ToggleHelpPanel call takes it down.
struct WithPanel : Headless {
    WithPanel() { DrawHelpPanel(state); }
    void press(std::uint8_t key) {
        state.Key = key;
        MoveCursor(state);
    }
    // Places just the cursor: MoveCursor records the starting point in PrevX and PrevY itself, so
    // tests leave those alone.
    void at(int x, int y) {
        state.CursorX = x;
        state.CursorY = y;
    }
};

// A step is cut to the room left inside x 2..637 and y 2..478, and a diagonal uses one distance
// for both axes. PgDn from 630,475 has 7 columns but 3 rows of room, so it moves 3 each way. Home
// from 319,300 has 317 columns but 298 rows, so it ends at 21,2. The huge steps do not fit in 32
// bits, so they must be cut before they become a coordinate.
TEST(MoveCursor, MovesByTheLargestDistanceThatFits) {
    const struct {
        const char* name;
        std::uint8_t key;
        int x, y;
        long long step;
        int toX, toY;
    } rows[] = {
        {"Left from 8 by 10 stops at 2", keys::Left, 8, 300, 10, 2, 300},
        {"Left at 2 stays", keys::Left, 2, 300, 10, 2, 300},
        {"PgDn near the corner is held by the bottom", keys::PgDn, 630, 475, 10, 633, 478},
        {"Right", keys::Right, 300, 300, 7, 307, 300},
        {"Up", keys::Up, 300, 300, 7, 300, 293},
        {"Down to the bottom limit", keys::Down, 300, 470, 50, 300, 478},
        {"Home", keys::Home, 300, 300, 5, 295, 295},
        {"End held by the left edge", keys::End, 4, 300, 5, 2, 302},
        {"PgUp", keys::PgUp, 300, 300, 5, 305, 295},
        {"Step 0 stays put", keys::Right, 300, 300, 0, 300, 300},
        {"a huge step goes to the edge", keys::Right, 300, 300, 4'000'000'000'000LL, 637, 300},
        {"a huge step up", keys::Up, 300, 300, 4'000'000'000'000LL, 300, 2},
        {"a huge diagonal stops with the nearer edge", keys::Home, 319, 300, 4'000'000'000'000LL,
         21, 2},
        {"not a movement key", 'r', 300, 300, 10, 300, 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WithPanel h;
        ToggleHelpPanel(h.state);  // out of the way
        h.at(row.x, row.y);
        h.state.Step = row.step;
        h.press(row.key);
        EXPECT_EQ(h.state.CursorX, row.toX);
        EXPECT_EQ(h.state.CursorY, row.toY);
        // The start is recorded even when the cursor stays put or the key is no movement key.
        EXPECT_EQ(h.state.PrevX, row.x);
        EXPECT_EQ(h.state.PrevY, row.y);
        EXPECT_FALSE(h.state.StrokeDone);
    }
}

// The cursor is already at the left limit, so the stroke has no length, yet its band is still
// three points high (rows 299..301). The horizontal orientation keeps a corner out of the picture.
TEST(MoveCursor, AMoveThatDoesNotFitStillDrawsItsStroke) {
    WithPanel h;
    h.at(2, 300);
    h.state.Step = 10;
    h.state.LastOrientation = Orientation::Horizontal;
    h.press(keys::Left);
    EXPECT_EQ(Snapshot(h.screen(), 1, 298, 3, 302), "...\n.f.\n.f.\n.f.\n...\n");
}

// Sideways keys hide the panel when the band's top line is above row 150: 160 - 22 / 2 = 149 hides
// it, 151 - 3 / 2 = 150 does not. For the upward keys here the cursor's end row decides, without
// the half width: 160 - 10 = 150 keeps the panel, 160 - 11 = 149 hides it. End finishes below row
// 150, so the panel is up afterwards whatever happened on the way.
TEST(MoveCursor, PanelThresholdsAreStrict) {
    const struct {
        const char* name;
        std::uint8_t key;
        int y, width;
        long long step;
        bool shownAfter;
    } rows[] = {
        {"Right at y 151, width 2", keys::Right, 151, 2, 1, true},
        {"Left at y 151, width 3", keys::Left, 151, 3, 1, true},
        {"Right at y 150", keys::Right, 150, 2, 1, false},
        {"Right at y 160, width 22", keys::Right, 160, 22, 1, false},
        {"PgUp from 160 by 10 ends at 150", keys::PgUp, 160, 2, 10, true},
        {"PgUp from 160 by 11", keys::PgUp, 160, 2, 11, false},
        {"Up by 60 from 200", keys::Up, 200, 2, 60, false},
        {"Up by 50 from 200", keys::Up, 200, 2, 50, true},
        {"End at y 151, width 4", keys::End, 151, 4, 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WithPanel h;
        h.at(300, row.y);
        h.state.LineWidth = row.width;
        h.state.Step = row.step;
        h.state.LastOrientation = Orientation::Horizontal;
        h.press(row.key);
        EXPECT_EQ(h.state.PanelShown, row.shownAfter);
    }
}

TEST(MoveCursor, AtRow151TheBandsTopLineLandsOnThePanelsLastRow) {
    WithPanel h;
    h.at(300, 151);
    h.state.Step = 5;
    h.press(keys::Right);
    EXPECT_TRUE(h.state.PanelShown);
    EXPECT_EQ(Snapshot(h.screen(), 300, 149, 305, 152), "eeeeee\nffffff\nffffff\nffffff\n");
}

// Hiding the panel puts back the picture saved under it. Were that done after the stroke, rows
// 140..150 of the line would be lost.
TEST(MoveCursor, HidesThePanelBeforeAnUpStrokeReachesIt) {
    WithPanel h;
    h.at(319, 200);
    h.state.Step = 60;
    h.press(keys::Up);
    EXPECT_FALSE(h.state.PanelShown);
    // The whole stroke is in the picture, rows 140..150 included.
    for (int y = 140; y <= 200; ++y) EXPECT_EQ(h.screen().At(319, y), 15) << y;
    EXPECT_EQ(CountColour(h.screen(), 0, 0, 639, 150, PanelYellow), 0);
}

// The end row must be past 150, not on it: 100 + 51 = 151 brings the panel back, 100 + 50 = 150
// leaves it hidden.
TEST(MoveCursor, DownBringsThePanelBackWhenHeadedBelowIt) {
    const struct {
        const char* name;
        int y;
        long long step;
        bool shownAfter;
    } rows[] = {
        {"far below row 150", 400, 1, true},
        {"from row 100 by 51", 100, 51, true},
        {"from row 100 by 50", 100, 50, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WithPanel h;
        ToggleHelpPanel(h.state);
        h.at(300, row.y);
        h.state.Step = row.step;
        h.press(keys::Down);
        EXPECT_EQ(h.state.PanelShown, row.shownAfter);
    }
}

TEST(MoveCursor, DownInsideAShownPanelDrawsOverIt) {
    WithPanel h;
    h.at(300, 100);
    h.state.LastOrientation = Orientation::Vertical;
    h.press(keys::Down);
    EXPECT_TRUE(h.state.PanelShown);
    EXPECT_EQ(h.screen().At(300, 101), 15);
}

// Half of width 30 is 15, so the band starts at row 160 - 15 = 145, inside the panel, while the
// cursor ends at row 170, below it. The order has to be hide, draw, then save and show, or the
// stroke's upper rows would be missing from the saved picture.
TEST(MoveCursor, AWideEndStrokeHidesAndShowsThePanelInOneKey) {
    WithPanel h;
    h.at(300, 160);
    h.state.LineWidth = 30;
    h.state.Step = 10;
    h.state.LastOrientation = Orientation::Horizontal;
    h.press(keys::End);
    EXPECT_EQ(h.state.CursorX, 290);
    EXPECT_EQ(h.state.CursorY, 170);
    EXPECT_TRUE(h.state.PanelShown);
    EXPECT_EQ(h.screen().At(300, 145), PanelYellow);  // the panel is back over the stroke
    // The part of the stroke in rows 145..150 was saved under the panel.
    ToggleHelpPanel(h.state);
    EXPECT_EQ(h.screen().At(300, 145), 15);
    // The band's top line runs from 300,145 to 290,155, so it crosses column 295 at row 150.
    EXPECT_EQ(h.screen().At(295, 150), 15);
    EXPECT_EQ(h.screen().At(300, 144), 0);
}

}  // namespace
