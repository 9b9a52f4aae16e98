// The page's key events against the bytes the window gives for the same keystrokes: text by the
// layout for character keys, the table by place for the rest, and the keys the browser keeps.
#include "platform/devices/web/browser_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Modifier letters: S Shift, C Ctrl, A Alt, M Meta, G AltGraph, N NumLock, R a repeat.
BrowserKeyEvent Event(std::string_view code, std::string_view key, std::string_view mods = "") {
    BrowserKeyEvent e;
    e.Code = code;
    e.Key = key;
    e.Shift = mods.find('S') != std::string_view::npos;
    e.Ctrl = mods.find('C') != std::string_view::npos;
    e.Alt = mods.find('A') != std::string_view::npos;
    e.Meta = mods.find('M') != std::string_view::npos;
    e.AltGraph = mods.find('G') != std::string_view::npos;
    e.NumLock = mods.find('N') != std::string_view::npos;
    e.Repeat = mods.find('R') != std::string_view::npos;
    return e;
}

TEST(BrowserKeys, BytesAndWhatTheBrowserKeeps) {
    const struct {
        const char* what;
        BrowserKeyEvent event;
        Bytes bytes;
        bool blocked;
        HistoryEdit edit = HistoryEdit::NoEdit;
    } rows[] = {
        // Character keys give what the layout typed.
        {"r", Event("KeyR", "r"), {'r'}, true},
        {"Shift-R", Event("KeyR", "R", "S"), {'R'}, true},
        {"z on a German layout's Y key", Event("KeyY", "z"), {'z'}, true},
        {"+ with no Shift reported (a synthetic key)", Event("Equal", "+"), {'+'}, true},
        {"Space does not scroll", Event("Space", " "), {' '}, true},
        {"e acute on a French layout", Event("Digit2", "\xC3\xA9"), {0x82}, true},
        {"the 102nd key types its text", Event("IntlBackslash", "<"), {'<'}, true},
        {"AltGr-Q types @ (Windows reports Ctrl and Alt)", Event("KeyQ", "@", "CAG"), {'@'}, true},
        {"a character code page 437 lacks", Event("KeyE", "\xE2\x82\xAC", "G"), {}, true},
        {"a dead key waits for its letter", Event("BracketLeft", "Dead"), {}, false},
        // Combinations and keys without a character go by place.
        {"Ctrl-B", Event("KeyB", "b", "C"), {0x02}, true},
        {"Ctrl-G", Event("KeyG", "g", "C"), {0x07}, true},
        {"Ctrl-R does not reload", Event("KeyR", "r", "C"), {0x12}, true},
        {"Ctrl-P does not print", Event("KeyP", "p", "C"), {0x10}, true},
        {"Alt-F does not open a menu", Event("KeyF", "f", "A"), {0x00, 0x21}, true},
        {"Alt-Minus", Event("Minus", "-", "A"), {0x00, 0x82}, true},
        {"Alt-=", Event("Equal", "=", "A"), {0x00, 0x83}, true},
        {"F1 does not open the browser's help", Event("F1", "F1"), {0x00, 0x3B}, true},
        {"F5 does not reload", Event("F5", "F5"), {0x00, 0x3F}, true},
        {"Shift-F4", Event("F4", "F4", "S"), {0x00, 0x57}, true},
        {"Shift-F5", Event("F5", "F5", "S"), {0x00, 0x58}, true},
        {"Backspace does not go back", Event("Backspace", "Backspace"), {0x08}, true},
        {"Escape", Event("Escape", "Escape"), {0x1B}, true},
        {"Enter", Event("Enter", "Enter"), {0x0D}, true},
        {"Tab moves the focus to the page's controls", Event("Tab", "Tab"), {}, false},
        {"Shift-Tab moves it back", Event("Tab", "Tab", "S"), {}, false},
        {"a held Tab", Event("Tab", "Tab", "R"), {}, false},
        {"Ctrl-Tab is the browser's next tab", Event("Tab", "Tab", "C"), {}, false},
        {"Alt-Tab", Event("Tab", "Tab", "A"), {}, false},
        {"Left", Event("ArrowLeft", "ArrowLeft"), {0x00, 0x4B}, true},
        {"PgDn does not scroll", Event("PageDown", "PageDown"), {0x00, 0x51}, true},
        {"Home", Event("Home", "Home"), {0x00, 0x47}, true},
        {"Delete", Event("Delete", "Delete"), {0x00, 0x53}, true},
        {"a held arrow repeats", Event("ArrowUp", "ArrowUp", "R"), {0x00, 0x48}, true},
        {"keypad 7 with NumLock", Event("Numpad7", "7", "N"), {'7'}, true},
        {"keypad 7 without NumLock", Event("Numpad7", "Home"), {0x00, 0x47}, true},
        {"keypad plus", Event("NumpadAdd", "+"), {'+'}, true},
        {"Ctrl-Pause as Cancel", Event("Pause", "Cancel", "C"), {0x03}, true},
        {"an arrow with no place reported", Event("Unidentified", "ArrowUp"), {0x00, 0x48}, true},
        {"F10 with no place reported", Event("Unidentified", "F10"), {0x00, 0x44}, true},
        {"Escape with no place reported", Event("", "Escape"), {0x1B}, true},
        // Only keys without a character are read by name: a keypad's place is not a key name.
        {"a place's word as the name", Event("Unidentified", "NumpadEnter"), {}, false},
        {"no F13 or F0", Event("F13", "F13"), {}, false},
        // Alt-Backspace and Shift-Alt-Backspace are undo and redo, not bytes, and never the
        // browser's back or delete-a-word; with Ctrl they are neither.
        {"Alt-Backspace takes back",
         Event("Backspace", "Backspace", "A"),
         {},
         true,
         HistoryEdit::Undo},
        {"held, it goes on", Event("Backspace", "Backspace", "AR"), {}, true, HistoryEdit::Undo},
        {"Shift-Alt-Backspace puts back",
         Event("Backspace", "Backspace", "SA"),
         {},
         true,
         HistoryEdit::Redo},
        {"Ctrl-Alt-Backspace is neither", Event("Backspace", "Backspace", "CA"), {}, false},
        // Keys the browser keeps.
        {"Alt alone opens no menu", Event("AltLeft", "Alt", "A"), {}, true},
        {"F11 is the browser's full screen", Event("F11", "F11"), {}, false},
        {"F12 is the browser's", Event("F12", "F12"), {}, false},
        {"Shift-F11 too", Event("F11", "F11", "S"), {}, false},
        {"Command-R reloads", Event("KeyR", "r", "M"), {}, false},
        {"Ctrl-1 is the browser's tab key", Event("Digit1", "1", "C"), {}, false},
        {"Ctrl-= zooms", Event("Equal", "=", "C"), {}, false},
        {"Shift alone", Event("ShiftLeft", "Shift", "S"), {}, false},
        {"a media key", Event("AudioVolumeUp", "AudioVolumeUp"), {}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BrowserKeyResult result = TranslateBrowserKey(row.event);
        EXPECT_EQ(result.Bytes, row.bytes);
        EXPECT_EQ(result.BlockDefault, row.blocked);
        EXPECT_EQ(result.Edit, row.edit);
        EXPECT_EQ(result.Action, PageKey::None);
    }
}

TEST(BrowserKeys, PrintScreenSavesOncePerPress) {
    const BrowserKeyResult press = TranslateBrowserKey(Event("PrintScreen", "PrintScreen"));
    EXPECT_EQ(press.Action, PageKey::SavePicture);
    EXPECT_TRUE(press.Bytes.empty());
    EXPECT_TRUE(press.BlockDefault);

    const BrowserKeyResult held = TranslateBrowserKey(Event("PrintScreen", "PrintScreen", "R"));
    EXPECT_EQ(held.Action, PageKey::None);
    EXPECT_TRUE(held.BlockDefault);

    // With Ctrl it is a keystroke of the table, as in the window.
    const BrowserKeyResult ctrl = TranslateBrowserKey(Event("PrintScreen", "PrintScreen", "C"));
    EXPECT_EQ(ctrl.Action, PageKey::None);
    EXPECT_EQ(ctrl.Bytes, (Bytes{0x00, 0x72}));
}

// F3 is never a keystroke for the program, in any form: a press opens the page's Pictures, a
// held key does nothing more, and the browser's find-next never happens.
TEST(BrowserKeys, F3IsThePagesPicturesKey) {
    const struct {
        const char* what;
        BrowserKeyEvent event;
        PageKey action;
    } rows[] = {
        {"F3", Event("F3", "F3"), PageKey::Pictures},
        {"held", Event("F3", "F3", "R"), PageKey::None},
        {"Shift-F3", Event("F3", "F3", "S"), PageKey::Pictures},
        {"Ctrl-F3", Event("F3", "F3", "C"), PageKey::Pictures},
        {"Alt-F3", Event("F3", "F3", "A"), PageKey::Pictures},
        {"with no place reported", Event("Unidentified", "F3"), PageKey::Pictures},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BrowserKeyResult result = TranslateBrowserKey(row.event);
        EXPECT_EQ(result.Action, row.action);
        EXPECT_TRUE(result.Bytes.empty());
        EXPECT_TRUE(result.BlockDefault);
    }
}

}  // namespace
