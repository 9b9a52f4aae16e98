// The help panel's three states: the picture under it survives any number of hides and shows.
#include "ui/help_panel.h"

#include <gtest/gtest.h>

#include "tests/headless.h"

namespace {

struct WithPanel : Headless {
    WithPanel() { DrawHelpPanel(state); }
};

// Something in every colour across rows 0..150 and a little below.
void DrawUnderThePanel(Graph& g) {
    for (int y = 0; y <= 160; ++y) {
        g.SetColor((y / 3) % 16);
        g.Line(0, y, 639, y - 40);
    }
}

TEST(HelpPanel, DrawsTheYellowBandWithItsOutlineAndMarksItShown) {
    WithPanel h;
    EXPECT_TRUE(h.state.PanelShown);
    EXPECT_EQ(h.screen().At(320, 100), 14);
    EXPECT_EQ(h.screen().At(1, 75), 1);     // the band's outline
    EXPECT_EQ(h.screen().At(0, 75), 0);     // outside the band
    EXPECT_EQ(h.screen().At(130, 30), 0);   // the title frame
    EXPECT_EQ(h.screen().At(235, 120), 0);  // a legend rule
    EXPECT_EQ(h.screen().At(320, 151), 0);
}

TEST(HelpPanel, TheFirstHideClearsThePanelArea) {
    WithPanel h;
    ToggleHelpPanel(h.state);
    EXPECT_FALSE(h.state.PanelShown);
    EXPECT_TRUE(h.state.PanelSaved);
    EXPECT_EQ(CountColour(h.screen(), 0, 0, 639, 150, 0), 640 * 151);
    EXPECT_EQ(h.gfx.GetViewPort(), ViewPort{});
}

TEST(HelpPanel, HidingAndShowingNeverChangesThePictureUnderIt) {
    WithPanel h;
    ToggleHelpPanel(h.state);
    DrawUnderThePanel(h.gfx);
    const auto picture = h.snapshot();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ToggleHelpPanel(h.state);
        EXPECT_TRUE(h.state.PanelShown);
        EXPECT_EQ(h.screen().At(320, 100), 14);
        EXPECT_TRUE(SameOutside(h.screen(), *picture, 0, 0, 639, 150));
        ToggleHelpPanel(h.state);
        EXPECT_FALSE(h.state.PanelShown);
        EXPECT_TRUE(h.screen() == *picture);
        EXPECT_TRUE(h.state.PanelImage.Empty());
    }
}

TEST(HelpPanel, ShownOverAPictureItLooksAsOnACleanScreen) {
    WithPanel clean;
    WithPanel over;
    ToggleHelpPanel(over.state);
    DrawUnderThePanel(over.gfx);
    ToggleHelpPanel(over.state);
    // The area is cleared before the panel is drawn, columns 0 and 639 outside the band too.
    EXPECT_EQ(Snapshot(over.screen(), 0, 0, 639, 150), Snapshot(clean.screen(), 0, 0, 639, 150));
}

}  // namespace
