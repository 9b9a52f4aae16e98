// The web page's key events to the bytes of the PC keyboard's basic read. A browser's keydown
// carries both the key's place (KeyboardEvent.code) and what the user's layout typed
// (KeyboardEvent.key), so each event is translated on its own, as plain C++ the native tests run.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/device/keymap.h"

// What the page's keydown handler passes on, copied from the KeyboardEvent.
struct BrowserKeyEvent {
    std::string_view Code;  // the key's place: "KeyA", "ArrowLeft", "Numpad7", "F5", ...
    std::string_view Key;   // what it types or names: "a", "A", "+", "Enter", "Dead", ...
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool Meta = false;
    bool AltGraph = false;  // getModifierState("AltGraph"): Ctrl and Alt then type a character
    bool NumLock = false;
    bool CapsLock = false;
    bool Repeat = false;
};

// Keys the page keeps for itself; the program never sees them. F3 opens the page's list of
// kept pictures, as it opens the window's.
enum class PageKey { None, SavePicture, Pictures };

struct BrowserKeyResult {
    std::vector<std::uint8_t> Bytes;  // for the program, in order
    PageKey Action = PageKey::None;
    // Alt-Backspace takes back a step, Shift-Alt-Backspace puts it back: no bytes, an edit.
    HistoryEdit Edit = HistoryEdit::NoEdit;
    // The browser's own meaning of the key must not happen (F1 help, F5 reload, Backspace,
    // the arrows scrolling, Alt opening menus, ...). False leaves the key to the browser.
    bool BlockDefault = false;
};

// Called for every keydown, repeats included. Character keys give the character the layout
// typed; Ctrl and Alt combinations and keys without a character go through the keystroke table
// by the key's place. F3 is the page's own; F11 and F12, Tab (which moves the focus), Meta
// (Command, Windows) combinations and keys the table does not know are left to the browser.
BrowserKeyResult TranslateBrowserKey(const BrowserKeyEvent& event);
