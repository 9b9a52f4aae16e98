// Saved regions, bevels and dialog boxes: what they leave on the screen and in the kernel's
// settings.
#include "ui/dialog.h"

#include <gtest/gtest.h>

#include "tests/headless.h"
#include "ui/saved_region.h"

namespace {

// A picture with every colour in it, index 0 included.
void DrawStripes(Graph& g) {
    for (int x = 0; x < ScreenWidth; ++x) {
        g.SetColor(x % 16);
        g.Line(x, 0, x, ScreenHeight - 1);
    }
    g.SetColor(15);
}

TEST(SavedRegion, RestoreGivesBackExactlyWhatWasSavedUnderAnyBackground) {
    Headless h;
    DrawStripes(h.gfx);
    h.gfx.SetBkColor(5);
    const auto before = h.snapshot();
    SavedRegion region;
    ASSERT_TRUE(SaveAndFillRegion(h.state, 100, 100, 300, 200, SolidFill, 4, region));
    EXPECT_EQ(h.screen().At(150, 150), 4);
    EXPECT_EQ(h.gfx.GetFillSettings(), (FillSettings{SolidFill, 15}));  // put back
    RestoreRegion(h.state, 100, 100, 300, 200, region);
    EXPECT_TRUE(h.screen() == *before);
    EXPECT_TRUE(region.Empty());
    EXPECT_EQ(h.gfx.GetViewPort(), ViewPort{});
}

TEST(DrawBevel, BandsSharedDiagonalsAndLineSettings) {
    Headless h;
    h.gfx.SetLineStyle(LineStyle::Dashed, 0, 1);
    DrawBevel(h.state, 100, 100, 120, 110, 7, 8, SolidFill);
    // Each band covers the edge and 3 pixels inside, so the inside starts 4 pixels in; the
    // top-right diagonal comes out dark and the bottom-left one light.
    EXPECT_EQ(Snapshot(h.screen(), 100, 100, 120, 110),
              "777777777777777777778\n"
              "777777777777777777788\n"
              "777777777777777777888\n"
              "777777777777777778888\n"
              "7777.............8888\n"
              "7777.............8888\n"
              "7777.............8888\n"
              "777788888888888888888\n"
              "777888888888888888888\n"
              "778888888888888888888\n"
              "788888888888888888888\n");
    EXPECT_EQ(h.gfx.GetLineSettings(), (LineSettings{LineStyle::Solid, 0, 1}));
    EXPECT_EQ(h.gfx.GetColor(), 7);
    EXPECT_EQ(h.gfx.GetFillSettings(), (FillSettings{SolidFill, 7}));
}

Caption TestCaption() {
    return {"Hello", 210, 297, 0, 0, 1, 4};
}

TEST(Dialog, OpenThenPressGivesThePictureBackAndSetsItsSettingsBack) {
    Headless h;
    DrawStripes(h.gfx);
    const auto before = h.snapshot();
    const Box box{189, 289, 450, 339};
    SavedRegion region;
    h.gfx.SetLineStyle(LineStyle::Dotted, 0, 1);
    h.gfx.SetColor(9);
    OpenDialog(h.state, box, SolidFill, 15, 7, 8, region, TestCaption());
    EXPECT_EQ(h.gfx.GetLineSettings().Style, LineStyle::Dotted);
    EXPECT_EQ(h.screen().At(box.X1 + 4, box.Y1 + 4), 15);
    EXPECT_EQ(h.screen().At(box.X1, box.Y1), 7);
    EXPECT_EQ(h.screen().At(box.X2, box.Y2), 8);
    EXPECT_GT(CountColour(h.screen(), 210, 297, 250, 305, 4), 0);  // the caption

    const std::int64_t start = h.device.Now();
    h.gfx.SetColor(9);
    PressDialog(h.state, box, 7, 8, SolidFill, region, TestCaption());
    EXPECT_EQ(h.device.Now() - start, 800);
    EXPECT_TRUE(h.screen() == *before);
    EXPECT_TRUE(region.Empty());
    EXPECT_EQ(h.gfx.GetColor(), 9);
}

TEST(Dialog, PressShowsTheBoxSunkenFilledWithItsFirstInsidePixelsColour) {
    Headless h;
    const Box box{100, 100, 200, 150};
    SavedRegion region;
    OpenDialog(h.state, box, SolidFill, 15, 7, 8, region, TestCaption());
    h.gfx.PutPixel(104, 104, 2);

    std::unique_ptr<Screen> pressed;
    h.device.SetSleepHook([&] {
        if (!pressed) pressed = h.snapshot();
    });
    const Caption caption{"Hi", 150, 120, 0, 0, 1, 4};
    PressDialog(h.state, box, 7, 8, SolidFill, region, caption);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(pressed->At(100, 100), 8);  // light and dark swapped: sunken
    EXPECT_EQ(pressed->At(200, 150), 7);
    EXPECT_EQ(
        CountColour(*pressed, 104, 104, 196, 146, 2) + CountColour(*pressed, 104, 104, 196, 146, 4),
        93 * 43);
    // The caption moved one pixel down and right: nothing of it in its own first column.
    EXPECT_EQ(CountColour(*pressed, 150, 120, 150, 127, 4), 0);
    EXPECT_GT(CountColour(*pressed, 151, 121, 166, 128, 4), 0);
}

}  // namespace
