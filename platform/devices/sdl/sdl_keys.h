// SDL's key events to the bytes of the PC keyboard's basic read. Keys that type a character
// give the character the user's layout types (SDL_TEXTINPUT); Ctrl and Alt combinations and keys
// without a character go through the keystroke table by key position (SDL scancodes).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>

#include "platform/device/keymap.h"

// Keys the window keeps for itself; the program never sees them.
// Undo and Redo are keypaint's own too: they act on the keys, so they reach the program's history,
// never its key reads.
enum class WindowKey { None, ToggleFullScreen, SaveScreenshot, Undo, Redo };

class KeyTranslator {
  public:
    // Called for every SDL_KEYDOWN, repeats included; appends the bytes the keystroke gives.
    WindowKey KeyDown(const SDL_KeyboardEvent& event, std::deque<std::uint8_t>& bytes);
    // Called for every SDL_TEXTINPUT. Text that belongs to a key already delivered by position
    // (Alt-A types "a" too) is dropped.
    void TextInput(const SDL_TextInputEvent& event, std::deque<std::uint8_t>& bytes);
    // Called for every SDL_KEYUP. A key's text comes before its release, so text after it
    // (typed by an input method, or by a key the keymap gained for a moment) is taken.
    void KeyUp() { textTaken_ = false; }

  private:
    bool textTaken_ = false;  // the last key down was delivered by position
};
