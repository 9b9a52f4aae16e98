// The reliability fixture's plumbing: start-up as the program does it after the splash screen.
#include "tests/reliability/guarded_program.h"

#include <gtest/gtest.h>

#include "draw/cursor_sprite.h"
#include "platform/script/key_script.h"
#include "shell/key_loop.h"
#include "shell/startup.h"
#include "ui/help_panel.h"

// Opens the graphics before anything is drawn, then sets the start values, draws the panel and
// makes the cursor, so each run begins at the key loop.
GuardedProgram::GuardedProgram() {
    EXPECT_EQ(gfx.Open(KEYPAINT_BUILD_DIR), GraphOk);
    // Copied only after Open, as the reference OnlyPixelsWritten compares with.
    openedPalette_ = guarded->Picture.Palette;
    AssignStartValues(state);
    DrawHelpPanel(state);
    MakeCursorSprite(state);
}

bool GuardedProgram::run(std::span<const ScriptStep> steps) {
    device.Add(steps);
    try {
        KeyLoop(state);
        return true;
    } catch (const ScriptEnded&) {
        // The keys ran out inside KeyLoop; the state stays as it was, so the next run carries on
        // from there.
        return false;
    }
}

bool GuardedProgram::run(std::string_view script) {
    const KeyScript parsed = ParseKeyScript(script);
    EXPECT_TRUE(parsed.Ok) << parsed.Error.Message();
    // EXPECT_TRUE does not return on failure, so the parsed steps run even then.
    return run(parsed.Steps);
}

bool GuardedProgram::OnlyPixelsWritten() const {
    for (std::uint8_t b : guarded->Before)
        if (b != GuardedScreen::CanaryByte) return false;
    for (std::uint8_t b : guarded->After)
        if (b != GuardedScreen::CanaryByte) return false;
    return guarded->Picture.Palette == openedPalette_;
}
