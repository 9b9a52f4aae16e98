// SDL's key events to the bytes of the PC keyboard's basic read. Keys that type a character
// give the character the user's layout types (SDL_TEXTINPUT), AltGr's included; Ctrl and Alt
// combinations and keys without a character go through the keystroke table by key position
// (SDL scancodes).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/device/keymap.h"

// Keys the window keeps for itself; the program never sees them. F3 shows the Pictures screen
// and F8 the drawing's history (the program gives plain F3 and F8 no meaning; Shift, Ctrl and
// Alt with them still reach it).
// Undo and Redo are keypaint's own too: they act on the keys, so they reach the program's history,
// never its key reads.
enum class WindowKey { None, ToggleFullScreen, SaveScreenshot, Pictures, History, Undo, Redo };

class KeyTranslator {
  public:
    // Called for every SDL_KEYDOWN, repeats included; appends the bytes the keystroke gives.
    WindowKey KeyDown(const SDL_KeyboardEvent& event, std::deque<std::uint8_t>& bytes);
    // Called for every SDL_TEXTINPUT. Text that belongs to a key already delivered by position
    // (Alt-A types "a" too) is dropped.
    void TextInput(const SDL_TextInputEvent& event, std::deque<std::uint8_t>& bytes);
    // Called for every SDL_KEYUP. A key's text comes before its release, so text after it
    // (typed by an input method, or by a key the keymap gained for a moment) is taken, and a
    // right-Alt key still waiting for its text is delivered by position.
    void KeyUp(std::deque<std::uint8_t>& bytes);

  private:
    // A character key pressed with the right Alt alone: AltGr on layouts that have it, where
    // SDL tells it as the right Alt. Its text decides: a character other than the key's own
    // is what AltGr typed; the key's own character (or none) makes it Alt and that key.
    struct RightAltKey {
        Key key;
        Modifiers mods;
        SDL_Keycode sym;  // the key's character on the layout, without Shift or AltGr
    };
    void DeliverByPosition(std::deque<std::uint8_t>& bytes);

    bool textTaken_ = false;  // the last key down was delivered by position
    std::optional<RightAltKey> rightAlt_;
};
