// The key loop: the two reads per pass, the colour and command tables, erase mode, the step
// keys and the background's random colours.
#include "shell/key_loop.h"

#include <gtest/gtest.h>

#include <functional>

#include "draw/cursor_sprite.h"
#include "tests/headless.h"
#include "ui/help_panel.h"

namespace {

// The screen as start-up leaves it: panel drawn, cursor shown.
struct Started : Headless {
    Started() {
        DrawHelpPanel(state);
        MakeCursorSprite(state);
    }
    // Runs the key loop on `keys`; true when it ended by the quit dialog.
    bool loop(std::string_view keys) {
        type(keys);
        return run(KeyLoop);
    }
    int tonesAt(int hertz) const {
        int n = 0;
        for (const ToneEvent& t : device.Tones()) n += t.Hertz == hertz;
        return n;
    }
};

TEST(NextRandom, GivesTheFirstValuesOfItsSequence) {
    Headless h;
    const int expected[] = {0, 0, 12, 3, 4, 10};
    for (int value : expected) EXPECT_EQ(NextRandom(h.state, 15), value);
}

TEST(KeyLoop, ReadsTwiceAPassSoCharacterKeysActEverySecondPress) {
    const struct {
        const char* keys;
        int colour;
    } rows[] = {
        {"Space r g", 2},          // r is swallowed by the end-of-pass read
        {"Space r r", 4},          // pressed twice, it acts
        {"Right r g", 2},          // an extended key is acted on too, and so is followed by a read
        {"Space Esc n r", 4},      // after the quit dialog the next key is acted on
        {"Ctrl-Break w", 11},      // break is 3, like Ctrl-C; its follower is swallowed
        {"Space Ctrl-Break", 15},  // ...and swallowed itself when it follows an acted-on key
        {"Ctrl-2", 11},            // 00 03 reads as scan code 3
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Started h;
        EXPECT_FALSE(h.loop(row.keys));
        EXPECT_EQ(h.state.DrawColor, row.colour);
    }
}

TEST(KeyLoop, EscActsOnlyWhenTheEndOfPassReadTakesIt) {
    const struct {
        const char* keys;
        bool quits;
    } rows[] = {
        {"Space Esc y", true},        {"Space Esc Y", true},
        {"Space r Esc y", false},  // the Esc is read at the start of a pass and does nothing
        {"Space r Esc Esc y", true},  {"Space Esc n", false},
        {"Space Esc Shift-F6", true},  // extended bytes answer one at a time: 0 then 'Y'
        {"Space Esc Alt-2", true},     // 0 then 'y'
        {"Space Esc Alt-F7", false},   // 0 then 'n'
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Started h;
        EXPECT_EQ(h.loop(row.keys), row.quits);
        EXPECT_EQ(h.state.QuitRequested, row.quits);
    }
}

TEST(KeyLoop, ExtendedKeysAreNeverLost) {
    Started h;
    h.loop("Right Right Right Right");
    EXPECT_EQ(h.state.CursorX, 323);
    EXPECT_EQ(h.state.CursorY, 200);
}

TEST(KeyLoop, CharactersEqualToScanCodesActAsThoseKeys) {
    const struct {
        const char* keys;
        std::function<bool(const PaintState&)> holds;
    } rows[] = {
        {"S", [](const PaintState& s) { return s.CursorX == 319 && s.CursorY == 239; }},
        {"M", [](const PaintState& s) { return s.CursorX == 320; }},
        {"K", [](const PaintState& s) { return s.CursorX == 318; }},
        {"H", [](const PaintState& s) { return s.CursorY == 199; }},
        {"P", [](const PaintState& s) { return s.CursorY == 201; }},
        {"D", [](const PaintState& s) { return !s.CursorVisible; }},
        {"A", [](const PaintState& s) { return !s.PenDown; }},
        {"?", [](const PaintState& s) { return s.LineWidth == 3; }},
        {"KpPlus", [](const PaintState& s) { return s.Step == 5; }},
        {"KpMinus", [](const PaintState& s) { return s.Step == 0; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Started h;
        h.loop(row.keys);
        EXPECT_TRUE(row.holds(h.state));
    }
}

TEST(KeyLoop, SemicolonOpensTheHelpWindowLikeF1) {
    Started h;
    h.loop(";");
    // The run ended inside the help window, waiting for a key: its title bar is up.
    EXPECT_EQ(h.screen().At(172, 87), 15);
    EXPECT_FALSE(h.state.HelpImage.Empty());
}

TEST(KeyLoop, StepKeysAndTheirLimits) {
    const struct {
        const char* keys;
        long long step;
        int beeps;
    } rows[] = {
        {"= w =", 3, 0},
        {"+ w +", 9, 0},
        {"- w -", 0, 1},      // 1 -> 0, then refused at 0
        {"_", 1, 1},          // from 1 nothing fits: refused
        {"= w _", 0, 0},      // 2 -> 0
        {"= w = w _", 0, 0},  // 3 -> 0
        {"+ w _", 1, 0},      // 5 -> 1
        {"+ w + w Alt-Minus", 1, 0},
        {"+ w Alt-Equals", 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Started h;
        h.loop(row.keys);
        EXPECT_EQ(h.state.Step, row.step);
        EXPECT_EQ(h.tonesAt(800), row.beeps);
    }
}

// Only lowering the step has limits: '+' adds 4 and '=' adds 1 from any step, past the screen,
// 16 bits and 32 bits alike, and never beeps.
TEST(KeyLoop, RaisingTheStepIsNeverRefused) {
    for (const std::int64_t from : {std::int64_t{1}, std::int64_t{640}, std::int64_t{65535},
                                    std::int64_t{2147483647}, std::int64_t{5'000'000'000}}) {
        SCOPED_TRACE(from);
        Started h;
        h.state.Step = from;
        h.loop("+ w = w + w =");
        EXPECT_EQ(h.state.Step, from + 10);
        EXPECT_EQ(h.tonesAt(800), 0);
    }
}

TEST(KeyLoop, F2PicksBackgroundsFromTheRandomSequence) {
    Started h;
    h.loop("F2 F2");
    EXPECT_EQ(h.gfx.GetBkColor(), 0);
    h.loop("F2");
    EXPECT_EQ(h.gfx.GetBkColor(), 12);
    EXPECT_NE(h.events.str().find("background 12"), std::string::npos);
}

TEST(KeyLoop, EraseModeDrawsInColourZeroAndGivesBackPenWidthAndColour) {
    Started h;
    h.loop("r r F7 F5");  // red, pen up, width 3
    ASSERT_EQ(h.state.DrawColor, 4);
    h.loop("F6");
    EXPECT_TRUE(h.state.EraseMode);
    EXPECT_EQ(h.state.DrawColor, 0);
    EXPECT_TRUE(h.state.PenDown);
    h.loop("g g F5 F5 F7");  // colour letters do nothing; width and pen keys still act
    EXPECT_EQ(h.state.DrawColor, 0);
    EXPECT_EQ(h.state.LineWidth, 5);
    EXPECT_FALSE(h.state.PenDown);
    h.loop("F6");
    EXPECT_FALSE(h.state.EraseMode);
    EXPECT_EQ(h.state.DrawColor, 4);
    EXPECT_EQ(h.state.LineWidth, 3);
    EXPECT_FALSE(h.state.PenDown);
}

TEST(KeyLoop, DeleteLeavesThePanelShownAndTheCursorCentred) {
    for (const char* keys : {"Delete", "x w Delete", "x w x w Delete"}) {
        SCOPED_TRACE(keys);
        Started h;
        h.loop("Down Down Right");
        h.loop(keys);
        EXPECT_TRUE(h.state.PanelShown);
        EXPECT_EQ(h.state.CursorX, 319);
        EXPECT_EQ(h.state.CursorY, 239);
        // Everything below the panel is cleared but for the cursor.
        EXPECT_EQ(CountColour(h.screen(), 0, 151, 639, 479, 0), 640 * 329 - 25);
    }
}

TEST(KeyLoop, BackspaceCentresTheCursorWithoutDrawing) {
    Started h;
    const auto before = h.snapshot();
    h.loop("Backspace");
    EXPECT_EQ(h.state.CursorX, 319);
    EXPECT_EQ(h.state.CursorY, 239);
    // Only the cursor moved.
    EXPECT_TRUE(SameOutside(*before, h.screen(), 317, 198, 321, 241));
}

}  // namespace
