// The words a device is given for each phase: the text of the window that phase shows, as the
// window draws it, and nothing while the program draws.
#include "ui/window_words.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowWords, EachPhaseGivesItsWindowsText) {
    const struct {
        const char* what;
        ProgramPhase phase;
        const char* words;
    } rows[] = {
        {"the splash", ProgramPhase::Starting, "This Is Not Shareware! Press Any Key To Continue"},
        {"the quit dialog", ProgramPhase::QuitDialog, "Really Quit? (Y/N)"},
        {"the help window", ProgramPhase::HelpWindow,
         "Extended Help Menu. Here are some hints to help you better understand the program. "
         "The caret symbol(^) means to hold down the control key with another key. "
         "Use the keyboard Plus and Minus keys; the keypad keys give different codes. "
         "To change colors, hold the appropriate key combination down for a moment.  This also "
         "applies to changing the pixel movement and for all keys other than function keys or "
         "ESC. 'Sh' means to hold down the SHIFT key with another key."},
        {"drawing", ProgramPhase::Drawing, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(WindowWords(row.phase), row.words);
    }
}

}  // namespace
