// One keystroke is delivered once, by its text or by its place, never both: a browser's keydown
// has both at once, so the choice is made per event and no state is kept between events. The
// table of places follows KeyboardEvent.code's names for a US 101/102-key keyboard.
#include "platform/devices/web/browser_keys.h"

#include <optional>
#include <utility>

#include "platform/device/keymap.h"
#include "platform/device/typed_text.h"

namespace {

constexpr std::pair<std::string_view, Key> Places[] = {
    {"Digit1", Key::Digit1},
    {"Digit2", Key::Digit2},
    {"Digit3", Key::Digit3},
    {"Digit4", Key::Digit4},
    {"Digit5", Key::Digit5},
    {"Digit6", Key::Digit6},
    {"Digit7", Key::Digit7},
    {"Digit8", Key::Digit8},
    {"Digit9", Key::Digit9},
    {"Digit0", Key::Digit0},
    {"Backquote", Key::Backquote},
    {"Minus", Key::Minus},
    {"Equal", Key::Equals},
    {"BracketLeft", Key::LeftBracket},
    {"BracketRight", Key::RightBracket},
    {"Backslash", Key::Backslash},
    {"Semicolon", Key::Semicolon},
    {"Quote", Key::Quote},
    {"Comma", Key::Comma},
    {"Period", Key::Period},
    {"Slash", Key::Slash},
    {"Space", Key::Space},
    {"Enter", Key::Enter},
    {"Escape", Key::Esc},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Insert", Key::Insert},
    {"Delete", Key::Delete},
    {"Home", Key::Home},
    {"End", Key::End},
    {"PageUp", Key::PgUp},
    {"PageDown", Key::PgDn},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"Numpad0", Key::Kp0},
    {"Numpad1", Key::Kp1},
    {"Numpad2", Key::Kp2},
    {"Numpad3", Key::Kp3},
    {"Numpad4", Key::Kp4},
    {"Numpad5", Key::Kp5},
    {"Numpad6", Key::Kp6},
    {"Numpad7", Key::Kp7},
    {"Numpad8", Key::Kp8},
    {"Numpad9", Key::Kp9},
    {"NumpadDecimal", Key::KpPeriod},
    {"NumpadAdd", Key::KpPlus},
    {"NumpadSubtract", Key::KpMinus},
    {"NumpadMultiply", Key::KpStar},
    {"NumpadDivide", Key::KpSlash},
    {"NumpadEnter", Key::KpEnter},
    {"Pause", Key::Pause},
    {"PrintScreen", Key::PrintScreen},
};

// Keys whose text, not their place, is what the user typed: the main block's characters.
bool TypesCharacter(Key key) {
    return (key >= Key::A && key <= Key::Slash) || key == Key::Space;
}

// A key without a character has the same word for its name (KeyboardEvent.key) as for its place
// ("Enter", "ArrowLeft", "PageUp", "PrintScreen"); the keypad's keys name what they type.
bool NamedAsItsPlace(Key key) {
    return !TypesCharacter(key) && (key < Key::Kp0 || key > Key::KpEnter);
}

constexpr std::string_view LetterPrefix = "Key";

// F1..F12: the same word as a place (KeyboardEvent.code) and as a name (.key).
std::optional<Key> FunctionKey(std::string_view word) {
    if (word.size() < 2 || word.size() > 3 || word[0] != 'F') return std::nullopt;
    int number = 0;
    for (const char c : word.substr(1)) {
        if (c < '0' || c > '9') return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number < 1 || number > 12 || word[1] == '0') return std::nullopt;
    return static_cast<Key>(static_cast<int>(Key::F1) + number - 1);
}

std::optional<Key> KeyAt(std::string_view code, std::string_view name) {
    if (code.size() == LetterPrefix.size() + 1 && code.starts_with(LetterPrefix)) {
        const char letter = code.back();
        if (letter >= 'A' && letter <= 'Z')
            return static_cast<Key>(static_cast<int>(Key::A) + (letter - 'A'));
    }
    if (const std::optional<Key> f = FunctionKey(code)) return f;
    for (const auto& [place, key] : Places)
        if (place == code) return key;
    if (name == "Cancel") return Key::Pause;  // Ctrl-Pause, whatever place it reports
    // A keyboard (or a remote desktop) that leaves the place empty is read by the key's name.
    if (code.empty() || code == "Unidentified") {
        if (const std::optional<Key> f = FunctionKey(name)) return f;
        for (const auto& [place, key] : Places)
            if (place == name && NamedAsItsPlace(key)) return key;
    }
    return std::nullopt;
}

// KeyboardEvent.key is one character when the key typed one, else a name ("Enter", "Dead").
bool IsOneCharacter(std::string_view key) {
    if (key.empty()) return false;
    const auto lead = static_cast<unsigned char>(key.front());
    std::size_t length = 1;
    if (lead >= 0xF0) {
        length = 4;
    } else if (lead >= 0xE0) {
        length = 3;
    } else if (lead >= 0xC0) {
        length = 2;
    }
    return key.size() == length;
}

}  // namespace

BrowserKeyResult TranslateBrowserKey(const BrowserKeyEvent& event) {
    BrowserKeyResult result;
    // Command and Windows-key combinations belong to the system and the browser.
    if (event.Meta) return result;
    // Alt alone opens the menu bar in some browsers; the program uses Alt itself.
    if (event.Code == "AltLeft" || event.Code == "AltRight") {
        result.BlockDefault = true;
        return result;
    }

    const std::optional<Key> key = KeyAt(event.Code, event.Key);
    // AltGr types characters; some systems report it as Ctrl and Alt held together.
    const bool combination = (event.Ctrl || event.Alt) && !event.AltGraph;
    if (key == Key::F11 || key == Key::F12) return result;
    // Tab and Shift-Tab move the focus between the canvas and the page's controls, as on every
    // page; the program has no use for them, and a page that kept them would trap the keyboard.
    if (key == Key::Tab) return result;
    // F3 in any form is the page's (the browser's find-next never happens), once a press.
    if (key == Key::F3) {
        if (!event.Repeat) result.Action = PageKey::Pictures;
        result.BlockDefault = true;
        return result;
    }

    if (!combination && (!key || TypesCharacter(*key))) {
        // A character key, or a key the table does not have (the 102nd key), gives its text.
        if (!IsOneCharacter(event.Key)) return result;
        result.Bytes = TypedTextBytes(event.Key);
        result.BlockDefault = true;
        return result;
    }
    if (!key) return result;

    if (*key == Key::PrintScreen && !combination) {
        if (!event.Repeat) result.Action = PageKey::SavePicture;
        result.BlockDefault = true;
        return result;
    }

    Modifiers mods;
    mods.Shift = event.Shift;
    mods.Ctrl = event.Ctrl && !event.AltGraph;
    mods.Alt = event.Alt && !event.AltGraph;
    mods.NumLock = event.NumLock;
    mods.CapsLock = event.CapsLock;
    // Held down, it goes on taking back, as in the window; the browser's own meaning (back a
    // page, delete a word) never happens.
    result.Edit = HistoryEditFor(*key, mods);
    if (result.Edit != HistoryEdit::NoEdit) {
        result.BlockDefault = true;
        return result;
    }
    result.Bytes = KeystrokeBytes(*key, mods);
    // A combination the program's read does not deliver (Ctrl-1, Ctrl-+ to zoom) stays the
    // browser's.
    result.BlockDefault = !result.Bytes.empty();
    return result;
}
