// When no buffer can be had for what a window would cover, the window is not drawn: the picture
// is never covered by something that could not give it back.
#include <gtest/gtest.h>

#include <new>

#include "draw/cursor_sprite.h"
#include "shell/key_loop.h"
#include "tests/headless.h"
#include "ui/extended_help.h"
#include "ui/help_panel.h"
#include "ui/quit_dialog.h"

namespace {
bool FailRegionBuffers = false;
}  // namespace

// Saved regions are the program's only non-throwing allocations; this test binary's version
// can be told to refuse them.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (FailRegionBuffers) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

struct OutOfMemory : Headless {
    OutOfMemory() {
        DrawHelpPanel(state);
        MakeCursorSprite(state);
        gfx.SetColor(12);
        for (int y = 160; y < 470; y += 3) gfx.Line(150, y, 500, y + 20);
        FailRegionBuffers = true;
    }
    ~OutOfMemory() { FailRegionBuffers = false; }
    int beeps() const {
        int n = 0;
        for (const ToneEvent& t : device.Tones()) n += t.Hertz == 800;
        return n;
    }
};

TEST(OutOfMemory, TheHelpWindowBeepsInsteadOfOpening) {
    OutOfMemory h;
    const auto before = h.snapshot();
    h.type("w");
    ASSERT_TRUE(h.run(ShowExtendedHelp));
    EXPECT_TRUE(h.screen() == *before);
    EXPECT_EQ(h.beeps(), 1);
    EXPECT_EQ(h.device.BytesWaiting(), 1u);  // the key is still the key loop's
}

TEST(OutOfMemory, TheQuitDialogAsksWithABeepAndNLeavesThePicture) {
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        OutOfMemory h;
        // The cursor is shown over the picture while the dialog asks.
        h.state.SpriteX = 300;
        h.state.SpriteY = 300;
        PutCursorSprite(h.state);
        const auto before = h.snapshot();
        h.type(answer);
        ASSERT_TRUE(h.run(ConfirmQuit));
        EXPECT_TRUE(h.screen() == *before);
        EXPECT_EQ(h.beeps(), 1);
        EXPECT_EQ(h.state.QuitRequested, answer[0] == 'y');
    }
}

TEST(OutOfMemory, ThePanelStaysHiddenAndThePictureUnderItStays) {
    OutOfMemory h;
    FailRegionBuffers = false;
    ToggleHelpPanel(h.state);  // hidden
    h.gfx.SetColor(9);
    h.gfx.Line(0, 20, 639, 140);
    const auto before = h.snapshot();
    FailRegionBuffers = true;
    ToggleHelpPanel(h.state);
    EXPECT_FALSE(h.state.PanelShown);
    EXPECT_TRUE(h.screen() == *before);
}

}  // namespace
