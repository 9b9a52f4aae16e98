// The PC keyboard's basic read on a US layout: which bytes the program reads for a keystroke.
// A character key gives its character code; a key without one gives 0 and then its scan code;
// a keystroke the basic read does not deliver gives nothing. The window, the web page and the
// key scripts all use this one table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// Keys by position on a US 101/102-key keyboard.
// clang-format off
enum class Key : std::uint8_t {
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
    Backquote, Minus, Equals, LeftBracket, RightBracket, Backslash, Semicolon, Quote, Comma,
    Period, Slash,
    Space, Enter, Esc, Backspace, Tab,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Insert, Delete, Home, End, PgUp, PgDn, Up, Down, Left, Right,  // the grey block
    Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpPeriod,
    KpPlus, KpMinus, KpStar, KpSlash, KpEnter,
    Pause,  // Pause/Break
    PrintScreen,
};
// clang-format on

struct Modifiers {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
    bool NumLock = false;
    bool CapsLock = false;
};

// The bytes for one keystroke: none, one character code, or 0 followed by a scan code.
// Ctrl-Break gives the single byte 3, as the program's read reports the break key's empty word.
std::vector<std::uint8_t> KeystrokeBytes(Key key, Modifiers mods);

// keypaint's own two keystrokes, which the basic read never delivers: Alt-Backspace takes back a
// step and Shift-Alt-Backspace puts it back. NoEdit for every other keystroke.
enum class HistoryEdit : std::uint8_t { NoEdit, Undo, Redo };
HistoryEdit HistoryEditFor(Key key, Modifiers mods);

// The key and Shift state that type a printable ASCII character on a US layout ('R' is Shift+R,
// '+' is Shift+=). Empty for anything else.
struct TypedKey {
    Key key;
    bool Shift;
};
std::optional<TypedKey> KeyForCharacter(char c);

// A key's name as a key script spells it; empty when the name is unknown. Names are matched
// exactly: Esc Enter Tab Space Backspace Insert Delete Home End PgUp PgDn Up Down Left Right,
// F1..F12, Break (the Pause/Break key), Minus, Equals, KpPlus, KpMinus, and also Kp0..Kp9,
// KpPeriod, KpStar, KpSlash, KpEnter and PrintScreen. Characters are not names: a script's
// printable character goes through KeyForCharacter.
std::optional<Key> KeyByName(std::string_view name);
// Every name KeyByName knows, in the order of the list above.
std::vector<std::string_view> KeyNames();
