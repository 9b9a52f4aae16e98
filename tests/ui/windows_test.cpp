// The windows over the picture: the extended help window with its stars, the splash screen and
// the quit dialog. Each gives back the picture exactly as it found it.
#include <gtest/gtest.h>

#include "draw/cursor_sprite.h"
#include "shell/key_loop.h"
#include "tests/headless.h"
#include "ui/extended_help.h"
#include "ui/help_panel.h"
#include "ui/quit_dialog.h"
#include "ui/splash.h"

namespace {

constexpr int Cyan = 3;

// A drawing that reaches under the panel's lower part and the middle of the screen.
struct Drawn : Headless {
    Drawn() {
        DrawHelpPanel(state);
        for (int y = 60; y < 420; y += 2) {
            gfx.SetColor(y % 15 + 1);
            gfx.Line(100, y, 540, y + 30);
        }
    }
};

TEST(ExtendedHelp, ClosingGivesBackThePictureAndLeavesTheKeyWaiting) {
    for (const char* keys : {"w", "wait:500 w", "wait:1000 Right"}) {
        SCOPED_TRACE(keys);
        Drawn h;
        const auto before = h.snapshot();
        h.gfx.SetColor(9);
        h.type(keys);
        ASSERT_TRUE(h.run(ShowExtendedHelp));
        EXPECT_TRUE(h.screen() == *before);
        EXPECT_TRUE(h.state.HelpImage.Empty());
        EXPECT_EQ(h.gfx.GetColor(), 15);  // the colour of the last hint, as before the stars
        EXPECT_GT(h.device.BytesWaiting(), 0u);
    }
}

TEST(ExtendedHelp, AKeyTypedAheadClosesItBeforeAnyStar) {
    Drawn h;
    h.type("w");
    h.run(ShowExtendedHelp);
    EXPECT_EQ(h.device.Now(), 0);
}

TEST(ExtendedHelp, OneBlinkDrawsTheFourStarsStrokeByStroke) {
    Drawn h;
    h.type("wait:1");
    EXPECT_FALSE(h.run(ShowExtendedHelp));  // ends at the first key test after the stars
    EXPECT_EQ(h.device.Now(), 160);
    for (const Point m : {Point{133, 158}, Point{133, 183}, Point{133, 208}, Point{133, 253}}) {
        SCOPED_TRACE(m.Y);
        EXPECT_EQ(Snapshot(h.screen(), m.X - 3, m.Y, m.X + 3, m.Y), "3333333\n");
        EXPECT_EQ(Snapshot(h.screen(), m.X, m.Y - 3, m.X, m.Y + 3), "3\n3\n3\n3\n3\n3\n3\n");
        for (const Point end : {Point{-2, -3}, Point{2, 3}, Point{-2, 3}, Point{2, -3}})
            EXPECT_EQ(h.screen().At(m.X + end.X, m.Y + end.Y), Cyan);
        EXPECT_EQ(h.screen().At(m.X - 4, m.Y), 4);  // the window's red around it
    }
    EXPECT_EQ(h.state.MarkerBackground, 4);
}

TEST(ExtendedHelp, TheSecondBlinkErasesTheStarsToTheWindowsRed) {
    Drawn h;
    h.type("wait:161");
    h.run(ShowExtendedHelp);
    EXPECT_EQ(h.device.Now(), 320);
    EXPECT_EQ(CountColour(h.screen(), 125, 80, 515, 410, Cyan), 0);
}

struct Running : Headless {
    Running() {
        DrawHelpPanel(state);
        MakeCursorSprite(state);
    }
};

TEST(ExtendedHelp, TheClosingKeyGoesOnToTheKeyLoop) {
    const struct {
        const char* keys;
        std::function<bool(const PaintState&)> holds;
    } rows[] = {
        {"F1 wait:300 Esc y", [](const PaintState& s) { return s.QuitRequested; }},
        // A character key closes the window and is swallowed: the pen stays white.
        {"F1 wait:300 r", [](const PaintState& s) { return s.DrawColor == 15; }},
        // An extended key closes it and is handled in the next pass.
        {"F1 wait:300 Right", [](const PaintState& s) { return s.CursorX == 320; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Running h;
        h.type(row.keys);
        h.run(KeyLoop);
        EXPECT_TRUE(row.holds(h.state));
    }
}

TEST(Splash, BeepsOnceAfterASecondAndLeavesTheKeyWaitingOnAClearedScreen) {
    for (const char* keys : {"r", "wait:3000 r"}) {
        SCOPED_TRACE(keys);
        Headless h;
        h.type(keys);
        ASSERT_TRUE(h.run(ShowSplash));
        ASSERT_EQ(h.device.Tones().size(), 2u);
        EXPECT_EQ(h.device.Tones()[0].TimeMs, 1000);
        EXPECT_EQ(h.device.Tones()[0].Hertz, 800);
        EXPECT_EQ(h.device.Tones()[1].TimeMs, 1020);
        EXPECT_EQ(h.device.Tones()[1].Hertz, 0);
        EXPECT_EQ(CountColour(h.screen(), 0, 0, 639, 479, 0), 640 * 480);
        EXPECT_EQ(h.device.BytesWaiting(), 1u);
    }
}

TEST(Splash, AKeyPressedInTheFirstSecondEndsItAsSoonAsThePromptIsUp) {
    Headless h;
    h.type("r");
    h.run(ShowSplash);
    EXPECT_EQ(h.device.Now(), 1020);
}

TEST(Splash, WaitsForAKeyUnderItsBandAndPrompt) {
    Headless h;
    h.type("wait:1");
    EXPECT_FALSE(h.run(ShowSplash));
    EXPECT_EQ(h.screen().At(320, 20), 10);   // the light green band
    EXPECT_EQ(h.screen().At(1, 20), 4);      // its red outline
    EXPECT_EQ(h.screen().At(100, 270), 15);  // the prompt's white outline
    // The prompt is filled with interleaving lines of light cyan and colour 0.
    EXPECT_GT(CountColour(h.screen(), 101, 251, 529, 299, 11), 0);
    EXPECT_GT(CountColour(h.screen(), 101, 251, 529, 299, 0), 0);
}

TEST(QuitDialog, AnsweringNoGivesThePictureBack) {
    for (const char* answer : {"n", "N", "Alt-F7"}) {
        SCOPED_TRACE(answer);
        Drawn h;
        const auto before = h.snapshot();
        h.type(answer);
        ASSERT_TRUE(h.run(ConfirmQuit));
        EXPECT_TRUE(h.screen() == *before);
        EXPECT_FALSE(h.state.QuitRequested);
        EXPECT_EQ(h.device.Now(), 800);
        EXPECT_TRUE(h.state.DialogImage.Empty());
    }
}

TEST(QuitDialog, OtherKeysAreIgnoredAndTheDialogStays) {
    Drawn h;
    h.type("a Esc Space Enter q Right F1 x");
    EXPECT_FALSE(h.run(ConfirmQuit));
    EXPECT_EQ(h.device.Now(), 0);
    EXPECT_EQ(h.screen().At(189 + 4, 289 + 4), 15);  // the box is up
}

TEST(QuitDialog, BoxAndCaptionAsComputedFromTheScreenSize) {
    Drawn h;
    h.type("y");
    ASSERT_TRUE(h.run(ConfirmQuit));
    EXPECT_TRUE(h.state.QuitRequested);
    EXPECT_EQ(h.state.DialogBox.X1, 189);
    EXPECT_EQ(h.state.DialogBox.Y1, 289);
    EXPECT_EQ(h.state.DialogBox.X2, 450);
    EXPECT_EQ(h.state.DialogBox.Y2, 339);
    EXPECT_EQ(h.state.DialogCaption.X, 223);
    EXPECT_EQ(h.state.DialogCaption.Y, 297);
    EXPECT_EQ(h.state.DialogCaption.Text, "Really Quit? (Y/N)");
}

}  // namespace
