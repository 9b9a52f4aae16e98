// The XOR cursor: built once, shown and removed without a trace, also where it leaves the
// screen.
#include "draw/cursor_sprite.h"

#include <gtest/gtest.h>

#include "tests/headless.h"
#include "ui/help_panel.h"

namespace {

// Checks the cursor image pixel by pixel: its start-up place, its removal, and its look at the
// screen's edge and over a coloured area. The constructor draws the panel first because
// MakeCursorSprite then clears from row 150 down, and it leaves the cursor on the screen. Tests
// that need a clean picture therefore call PutCursorSprite once to take it off. After that,
// SpriteX and SpriteY give the image's top left corner for the next put.
struct WithCursor : Headless {
    WithCursor() {
        DrawHelpPanel(state);
        MakeCursorSprite(state);
    }
};

TEST(CursorSprite, StartUpShowsALightCyanSquareOnTheClearedDrawingArea) {
    WithCursor h;
    EXPECT_EQ(Snapshot(h.screen(), 316, 197, 322, 203),
              ".......\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".......\n");
    // Rows 150..479 were cleared, row 150 (the panel's last) included; the panel above stays.
    EXPECT_EQ(CountColour(h.screen(), 0, 150, 639, 479, 0), 640 * 330 - 25);
    EXPECT_EQ(h.screen().At(320, 149), 14);
    EXPECT_EQ(h.state.CursorSprite.Size, h.gfx.ImageSize(0, 0, 4, 4));
}

// The places are cursor positions, and the image's corner is 2 up and left of them. At 2,2 it just
// fits in the corner, at row 478 its fifth row would be 480, off the screen, and at 400,150 it
// straddles the panel's edge.
TEST(CursorSprite, PuttingItTwiceLeavesNoTraceAnywhere) {
    const struct { int x, y; } places[] = {{319, 200}, {2, 2}, {637, 478}, {319, 478}, {400, 150}};
    for (const auto& p : places) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        WithCursor h;
        PutCursorSprite(h.state);  // remove the start-up cursor
        const auto before = h.snapshot();
        h.state.SpriteX = p.x - 2;
        h.state.SpriteY = p.y - 2;
        PutCursorSprite(h.state);
        // Without this check a put that draws nothing would pass the test.
        EXPECT_FALSE(h.screen() == *before);
        PutCursorSprite(h.state);
        EXPECT_TRUE(h.screen() == *before);
    }
}

// The image would cover rows 476..480 and the screen ends at 479, so 4 rows of 5 pixels remain,
// which makes 20.
TEST(CursorSprite, AtTheBottomRowOnlyTheRowsThatFitArePut) {
    WithCursor h;
    PutCursorSprite(h.state);
    h.state.SpriteX = 317;
    h.state.SpriteY = 476;
    PutCursorSprite(h.state);
    EXPECT_EQ(CountColour(h.screen(), 0, 151, 639, 479, 11), 20);
    EXPECT_EQ(Snapshot(h.screen(), 316, 475, 322, 479),
              ".......\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".bbbbb.\n"
              ".bbbbb.\n");
}

// The image is XORed in colour 11, and 11 XOR 11 is 0.
TEST(CursorSprite, OnLightCyanItShowsAsColourZero) {
    WithCursor h;
    PutCursorSprite(h.state);
    h.gfx.SetFillStyle(SolidFill, 11);
    h.gfx.Bar(300, 300, 340, 340);
    h.state.SpriteX = 318;
    h.state.SpriteY = 318;
    PutCursorSprite(h.state);
    EXPECT_EQ(Snapshot(h.screen(), 317, 317, 323, 323),
              "bbbbbbb\n"
              "b.....b\n"
              "b.....b\n"
              "b.....b\n"
              "b.....b\n"
              "b.....b\n"
              "bbbbbbb\n");
}

}  // namespace
