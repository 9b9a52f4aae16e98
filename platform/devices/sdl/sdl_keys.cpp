// One keystroke is delivered exactly once: either by its text (a plain character key, or one
// typed with AltGr) or by its position (everything else), never both. SDL sends a key's
// SDL_TEXTINPUT right after its SDL_KEYDOWN, so the key down decides what happens to the text
// that follows it, except with the right Alt alone, where the text itself decides.
#include "platform/devices/sdl/sdl_keys.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/device/typed_text.h"

namespace {

// SDL scancodes (USB usage ids) of the keys of a US 101/102-key keyboard.
constexpr std::pair<SDL_Scancode, Key> Positions[] = {
    {SDL_SCANCODE_1, Key::Digit1},
    {SDL_SCANCODE_2, Key::Digit2},
    {SDL_SCANCODE_3, Key::Digit3},
    {SDL_SCANCODE_4, Key::Digit4},
    {SDL_SCANCODE_5, Key::Digit5},
    {SDL_SCANCODE_6, Key::Digit6},
    {SDL_SCANCODE_7, Key::Digit7},
    {SDL_SCANCODE_8, Key::Digit8},
    {SDL_SCANCODE_9, Key::Digit9},
    {SDL_SCANCODE_0, Key::Digit0},
    {SDL_SCANCODE_GRAVE, Key::Backquote},
    {SDL_SCANCODE_MINUS, Key::Minus},
    {SDL_SCANCODE_EQUALS, Key::Equals},
    {SDL_SCANCODE_LEFTBRACKET, Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, Key::RightBracket},
    {SDL_SCANCODE_BACKSLASH, Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, Key::Backslash},  // the same key on ISO keyboards
    {SDL_SCANCODE_SEMICOLON, Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, Key::Quote},
    {SDL_SCANCODE_COMMA, Key::Comma},
    {SDL_SCANCODE_PERIOD, Key::Period},
    {SDL_SCANCODE_SLASH, Key::Slash},
    {SDL_SCANCODE_SPACE, Key::Space},
    {SDL_SCANCODE_RETURN, Key::Enter},
    {SDL_SCANCODE_ESCAPE, Key::Esc},
    {SDL_SCANCODE_BACKSPACE, Key::Backspace},
    {SDL_SCANCODE_TAB, Key::Tab},
    {SDL_SCANCODE_F1, Key::F1},
    {SDL_SCANCODE_F2, Key::F2},
    {SDL_SCANCODE_F3, Key::F3},
    {SDL_SCANCODE_F4, Key::F4},
    {SDL_SCANCODE_F5, Key::F5},
    {SDL_SCANCODE_F6, Key::F6},
    {SDL_SCANCODE_F7, Key::F7},
    {SDL_SCANCODE_F8, Key::F8},
    {SDL_SCANCODE_F9, Key::F9},
    {SDL_SCANCODE_F10, Key::F10},
    {SDL_SCANCODE_F11, Key::F11},
    {SDL_SCANCODE_F12, Key::F12},
    {SDL_SCANCODE_INSERT, Key::Insert},
    {SDL_SCANCODE_DELETE, Key::Delete},
    {SDL_SCANCODE_HOME, Key::Home},
    {SDL_SCANCODE_END, Key::End},
    {SDL_SCANCODE_PAGEUP, Key::PgUp},
    {SDL_SCANCODE_PAGEDOWN, Key::PgDn},
    {SDL_SCANCODE_UP, Key::Up},
    {SDL_SCANCODE_DOWN, Key::Down},
    {SDL_SCANCODE_LEFT, Key::Left},
    {SDL_SCANCODE_RIGHT, Key::Right},
    {SDL_SCANCODE_KP_0, Key::Kp0},
    {SDL_SCANCODE_KP_1, Key::Kp1},
    {SDL_SCANCODE_KP_2, Key::Kp2},
    {SDL_SCANCODE_KP_3, Key::Kp3},
    {SDL_SCANCODE_KP_4, Key::Kp4},
    {SDL_SCANCODE_KP_5, Key::Kp5},
    {SDL_SCANCODE_KP_6, Key::Kp6},
    {SDL_SCANCODE_KP_7, Key::Kp7},
    {SDL_SCANCODE_KP_8, Key::Kp8},
    {SDL_SCANCODE_KP_9, Key::Kp9},
    {SDL_SCANCODE_KP_PERIOD, Key::KpPeriod},
    {SDL_SCANCODE_KP_PLUS, Key::KpPlus},
    {SDL_SCANCODE_KP_MINUS, Key::KpMinus},
    {SDL_SCANCODE_KP_MULTIPLY, Key::KpStar},
    {SDL_SCANCODE_KP_DIVIDE, Key::KpSlash},
    {SDL_SCANCODE_KP_ENTER, Key::KpEnter},
    {SDL_SCANCODE_PAUSE, Key::Pause},
    {SDL_SCANCODE_CANCEL, Key::Pause},  // Ctrl-Pause may come as the Break keysym, "Cancel"
    {SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen},
};

// Keys whose text, not their position, is what the user typed: the main block's characters.
bool TypesCharacter(Key key) {
    return (key >= Key::A && key <= Key::Slash) || key == Key::Space;
}

Modifiers ModifiersOf(Uint16 mod) {
    Modifiers mods;
    mods.Shift = (mod & KMOD_SHIFT) != 0;
    mods.Ctrl = (mod & KMOD_CTRL) != 0;
    // AltGr is KMOD_MODE on some systems, the right Alt on others (X with most layouts): the
    // translator tells the right Alt's two meanings apart by the text that follows.
    mods.Alt = (mod & KMOD_ALT) != 0;
    mods.NumLock = (mod & KMOD_NUM) != 0;
    mods.CapsLock = (mod & KMOD_CAPS) != 0;
    return mods;
}

// The key at a position of the keyboard, by SDL's scancode (or, for Pause/Break, its keysym).
std::optional<Key> KeyAt(SDL_Scancode scancode, SDL_Keycode keysym) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (scancode - SDL_SCANCODE_A));
    for (const auto& [code, key] : Positions)
        if (code == scancode) return key;
    if (keysym == SDLK_PAUSE || keysym == SDLK_CANCEL) return Key::Pause;
    return std::nullopt;
}

// Whether `text` is what the key types by itself (with Shift or Caps Lock too, for a letter),
// or nothing: then the right Alt held with it is Alt, not AltGr.
bool OwnText(std::u32string_view text, SDL_Keycode sym) {
    if (text.empty()) return true;
    if (text.size() != 1) return false;
    const char32_t c = text.front();
    const auto own = static_cast<char32_t>(sym);
    if (c == own) return true;
    return own >= U'a' && own <= U'z' && c == own - U'a' + U'A';
}

}  // namespace

WindowKey KeyTranslator::KeyDown(const SDL_KeyboardEvent& event, std::deque<std::uint8_t>& bytes) {
    DeliverByPosition(bytes);  // a right-Alt key that no text followed
    const Modifiers mods = ModifiersOf(event.keysym.mod);
    const std::optional<Key> key = KeyAt(event.keysym.scancode, event.keysym.sym);
    const bool combination = mods.Ctrl || mods.Alt;
    // A key without a place in the table (the 102nd key, a media key) still types its text.
    textTaken_ = combination || (key && !TypesCharacter(*key));
    if (!key) return WindowKey::None;

    if (*key == Key::F11 && !combination)
        return event.repeat ? WindowKey::None : WindowKey::ToggleFullScreen;
    if (*key == Key::F3 && !combination && !mods.Shift)
        return event.repeat ? WindowKey::None : WindowKey::Pictures;
    if (*key == Key::F8 && !combination && !mods.Shift)
        return event.repeat ? WindowKey::None : WindowKey::History;
    // F12 as well as Print Screen, which a desktop usually keeps for its own screenshot tool.
    if ((*key == Key::PrintScreen || *key == Key::F12) && !combination)
        return event.repeat ? WindowKey::None : WindowKey::SaveScreenshot;
    // A held Alt-Backspace goes on taking back, as a held key goes on typing.
    switch (HistoryEditFor(*key, mods)) {
        case HistoryEdit::Undo:
            return WindowKey::Undo;
        case HistoryEdit::Redo:
            return WindowKey::Redo;
        case HistoryEdit::NoEdit:
            break;
    }
    if (!textTaken_) return WindowKey::None;  // its SDL_TEXTINPUT follows

    const Uint16 mod = event.keysym.mod;
    if (TypesCharacter(*key) && (mod & KMOD_RALT) != 0 && (mod & (KMOD_LALT | KMOD_CTRL)) == 0) {
        rightAlt_ = RightAltKey{*key, mods, event.keysym.sym};
        textTaken_ = false;  // its text decides
        return WindowKey::None;
    }
    for (const std::uint8_t b : KeystrokeBytes(*key, mods)) bytes.push_back(b);
    return WindowKey::None;
}

void KeyTranslator::TextInput(const SDL_TextInputEvent& event, std::deque<std::uint8_t>& bytes) {
    if (textTaken_) return;
    if (rightAlt_) {
        const std::u32string text = TypedCharacters(event.text);
        if (OwnText(text, rightAlt_->sym)) {
            DeliverByPosition(bytes);
        } else {
            rightAlt_.reset();
            for (const std::uint8_t b : TypedTextBytes(event.text)) bytes.push_back(b);
        }
        textTaken_ = true;  // the key has been delivered; more text of it is not the user's
        return;
    }
    for (const std::uint8_t b : TypedTextBytes(event.text)) bytes.push_back(b);
}

void KeyTranslator::KeyUp(std::deque<std::uint8_t>& bytes) {
    DeliverByPosition(bytes);
    textTaken_ = false;
}

void KeyTranslator::DeliverByPosition(std::deque<std::uint8_t>& bytes) {
    if (!rightAlt_) return;
    for (const std::uint8_t b : KeystrokeBytes(rightAlt_->key, rightAlt_->mods)) bytes.push_back(b);
    rightAlt_.reset();
}
