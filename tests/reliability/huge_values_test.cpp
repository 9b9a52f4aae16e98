// The largest values a session can reach: a Step raised by hundreds of thousands of '+' presses,
// and bands 300 pixels wide driven into every edge of the screen. The cursor stays inside its
// limits, the panel rules compare the true sums, and a band draws exactly the part of it that
// lies on the screen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "platform/device/screen.h"
#include "platform/script/key_script.h"
#include "tests/reliability/guarded_program.h"
#include "ui/help_panel.h"

namespace {

constexpr int White = 15;

// Each row is one movement key (an extended key, so each run picks up where the last ended)
// and where it leaves the cursor and the panel.
struct Move {
    const char* Key;
    int X, Y;
    bool PanelShown;
};

void ExpectMoves(GuardedProgram& p, std::initializer_list<Move> moves) {
    for (const Move& m : moves) {
        SCOPED_TRACE(m.Key);
        EXPECT_FALSE(p.run(m.Key));
        EXPECT_EQ(p.state.CursorX, m.X);
        EXPECT_EQ(p.state.CursorY, m.Y);
        EXPECT_EQ(p.state.PanelShown, m.PanelShown);
        EXPECT_TRUE(p.OnlyPixelsWritten());  // with the cursor shown at its new place
    }
}

TEST(HugeValues, AStepOfHundredsOfThousandsOfPlusPressesStopsAtTheLimits) {
    GuardedProgram p;
    // A character key acts every second press; an odd count ends on one that acts, with the
    // end-of-pass read waiting, so the movement keys below each start a pass. This many give
    // Step 629,825, which held in 16 bits would wrap the sums the panel rules compare.
    constexpr int Presses = 314'911;
    ScriptStep plus;
    plus.Bytes.assign(Presses, '+');
    EXPECT_FALSE(p.run(std::span(&plus, 1)));
    ASSERT_EQ(p.state.Step, 1 + 4 * (Presses + 1) / 2);

    ExpectMoves(p, {
                       {"Right", 637, 200, true},
                       {"Up", 637, 2, false},  // 200 - Step is above row 150: hidden first
                       {"Down", 637, 478, true},
                       {"Left", 2, 478, true},
                       {"PgUp", 478, 2, false},  // both axes by 476, the room upwards
                   });
    // The strokes went the whole way: up and down the right edge (the part in rows 0..150 kept
    // under the panel while it was shown) and along the bottom.
    EXPECT_EQ(p.screen().At(637, 160), White);
    EXPECT_EQ(p.screen().At(637, 3), White);
    EXPECT_EQ(p.screen().At(320, 477), White);
    ExpectMoves(p, {
                       {"End", 2, 478, true},
                       {"Home", 2, 478, true},  // no room to the left: it stays
                       {"PgDn", 2, 478, true},
                       {"Delete", 319, 239, true},
                       {"Home", 82, 2, false},
                   });
    EXPECT_TRUE(p.OnlyPixelsWritten());
}

TEST(HugeValues, BandsThreeHundredWideAtEveryEdgeDrawWhatLiesOnTheScreen) {
    GuardedProgram p;
    std::string keys = "F10";  // no cursor on the picture
    for (int width = 2; width < 300; ++width) keys += " F5";
    for (int i = 0; i < 100; ++i) keys += " + +";  // Step 401
    EXPECT_FALSE(p.run(keys));
    ASSERT_EQ(p.state.LineWidth, 300);
    ASSERT_EQ(p.state.Step, 401);

    // Up to the top, into the top-left corner, down the left edge, along the bottom, into the
    // bottom-right corner and up the right edge. Each band reaches 150 pixels beyond its line
    // and each corner 150 beyond the turn, past the screen's edges.
    ExpectMoves(p, {
                       {"Up", 319, 2, false},
                       {"Left", 2, 2, false},
                       {"Down", 2, 403, true},
                       {"Right", 403, 403, true},
                       {"Down", 403, 478, true},
                       {"Right", 637, 478, true},
                       {"Up", 637, 77, false},
                   });
    EXPECT_EQ(p.state.LineWidth, 300);

    // The picture is the on-screen part of each band and corner, and nothing else.
    Screen expected;
    const struct {
        int X1, Y1, X2, Y2;
    } bands[] = {
        {169, 2, 469, 200},    // Up from (319, 200)
        {2, 0, 469, 152},      // Left, its corner from x 469
        {0, 0, 152, 403},      // Down, its corner from y -148
        {0, 253, 403, 479},    // Right, its corner from x -148
        {253, 253, 553, 478},  // Down, its corner from y 253
        {253, 328, 637, 479},  // Right, its corner from x 253
        {487, 77, 639, 479},   // Up, its corner from y 628
    };
    for (const auto& b : bands)
        for (int y = b.Y1; y <= b.Y2; ++y)
            for (int x = b.X1; x <= b.X2; ++x) expected.Pixels[y * ScreenWidth + x] = White;
    EXPECT_TRUE(expected.Pixels == p.screen().Pixels);
    EXPECT_TRUE(p.OnlyPixelsWritten());
}

}  // namespace
