// The keys the window keeps for itself: F3 (the Pictures screen), F11 (full screen), F12 and
// Print Screen (save the picture) give the program no bytes, a held one acts once, and with Ctrl or
// Alt they are ordinary keys again. And the right Alt, which is AltGr on many layouts: AltGr's
// characters arrive as typed, the right Alt of a layout without AltGr is Alt.
#include "platform/devices/sdl/sdl_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Makes the key-down event by hand, so no window or SDL start-up is needed. Fields not set here
// stay zero. The repeat flag is what SDL sets on the further key-downs of a held key, and it is
// how the cases tell a fresh press from a held one.
SDL_KeyboardEvent KeyEvent(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod, bool repeat) {
    SDL_KeyboardEvent event{};
    event.type = SDL_KEYDOWN;
    event.state = SDL_PRESSED;
    event.repeat = repeat ? 1 : 0;
    event.keysym.scancode = scancode;
    event.keysym.sym = sym;
    event.keysym.mod = mod;
    return event;
}

// Each row checks two results of one press: the window key that KeyDown returns and the bytes it
// adds to the queue. Both are needed, since WindowKey::None is the answer for a program key (F10
// gives 0x00 0x44) and also for a press that does nothing at all (a held F12 gives no bytes).
TEST(WindowKeys, TheWindowsOwnKeysAndTheirCombinations) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        bool repeat;
        WindowKey want;
        // What the program would read: a key without a character is a zero byte and then its code,
        // so Shift-F3 is {0x00, 0x56}. Empty means the program must see nothing.
        std::deque<std::uint8_t> bytes;
    };
    // Shift is not treated alike for all keys: it hands F3 and F8 to the program, while Shift-F12
    // still saves the picture. F8 opens the history and follows the same pattern as F3.
    const Case cases[] = {
        {"F3", SDL_SCANCODE_F3, SDLK_F3, KMOD_NONE, false, WindowKey::Pictures, {}},
        {"F3 held", SDL_SCANCODE_F3, SDLK_F3, KMOD_NONE, true, WindowKey::None, {}},
        {"Shift-F3 is the program's",
         SDL_SCANCODE_F3,
         SDLK_F3,
         KMOD_LSHIFT,
         false,
         WindowKey::None,
         {0x00, 0x56}},
        {"Ctrl-F3 is the program's",
         SDL_SCANCODE_F3,
         SDLK_F3,
         KMOD_LCTRL,
         false,
         WindowKey::None,
         {0x00, 0x60}},
        {"F8", SDL_SCANCODE_F8, SDLK_F8, KMOD_NONE, false, WindowKey::History, {}},
        {"F8 held", SDL_SCANCODE_F8, SDLK_F8, KMOD_NONE, true, WindowKey::None, {}},
        {"Shift-F8 is the program's",
         SDL_SCANCODE_F8,
         SDLK_F8,
         KMOD_LSHIFT,
         false,
         WindowKey::None,
         {0x00, 0x5B}},
        {"Alt-F8 is the program's",
         SDL_SCANCODE_F8,
         SDLK_F8,
         KMOD_LALT,
         false,
         WindowKey::None,
         {0x00, 0x6F}},
        {"F11", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, false, WindowKey::ToggleFullScreen, {}},
        {"F11 held", SDL_SCANCODE_F11, SDLK_F11, KMOD_NONE, true, WindowKey::None, {}},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, false, WindowKey::SaveScreenshot, {}},
        {"Shift-F12",
         SDL_SCANCODE_F12,
         SDLK_F12,
         KMOD_LSHIFT,
         false,
         WindowKey::SaveScreenshot,
         {}},
        {"F12 held", SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, true, WindowKey::None, {}},
        {"Print Screen",
         SDL_SCANCODE_PRINTSCREEN,
         SDLK_PRINTSCREEN,
         KMOD_NONE,
         false,
         WindowKey::SaveScreenshot,
         {}},
        {"Ctrl-F12", SDL_SCANCODE_F12, SDLK_F12, KMOD_LCTRL, false, WindowKey::None, {}},
        {"Ctrl-Print Screen",
         SDL_SCANCODE_PRINTSCREEN,
         SDLK_PRINTSCREEN,
         KMOD_LCTRL,
         false,
         WindowKey::None,
         {0x00, 0x72}},
        {"F10 is the program's",
         SDL_SCANCODE_F10,
         SDLK_F10,
         KMOD_NONE,
         false,
         WindowKey::None,
         {0x00, 0x44}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new translator for each row, because it can hold a key back between events and must
        // not carry that into the next case.
        KeyTranslator keys;
        std::deque<std::uint8_t> bytes;
        EXPECT_EQ(keys.KeyDown(KeyEvent(c.scancode, c.sym, c.mod, c.repeat), bytes), c.want);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// One event of a keystroke as SDL sends it: a key down, its text, a key up.
struct KeyStep {
    // This has no default, so a step must name its kind first. The helpers below fill the members
    // by position, so their order matters.
    enum { Down, Text, Up } kind;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    SDL_Keycode sym = SDLK_UNKNOWN;
    Uint16 mod = KMOD_NONE;
    // Not owned and must not be null, since Translate copies from it; the cases pass string
    // literals, in UTF-8.
    const char* text = "";
};

KeyStep Down(SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod) {
    return {KeyStep::Down, scancode, sym, mod};
}
KeyStep Text(const char* text) {
    return {KeyStep::Text, SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, KMOD_NONE, text};
}
// A release carries no key, since KeyUp is told only where to put bytes, so one constant serves
// every case.
const KeyStep Up{KeyStep::Up};

// Runs all steps through one translator, because a right Alt key is settled only by what follows
// it. With Q down, then W down and the text "w", Q comes out as 0x00 0x10 when W arrives, and W as
// 0x00 0x11 after its text.
std::deque<std::uint8_t> Translate(const std::vector<KeyStep>& steps) {
    KeyTranslator keys;
    std::deque<std::uint8_t> bytes;
    for (const KeyStep& step : steps) {
        switch (step.kind) {
            case KeyStep::Down:
                // The repeat flag is false even for the held AltGr case, which is written as two
                // pairs of key down and text. The returned window key is not checked here.
                keys.KeyDown(KeyEvent(step.scancode, step.sym, step.mod, false), bytes);
                break;
            case KeyStep::Text: {
                SDL_TextInputEvent event{};
                event.type = SDL_TEXTINPUT;
                // Copies at most one byte less than the array holds; the event was zeroed, so the
                // text always ends in a zero byte.
                std::strncpy(event.text, step.text, sizeof event.text - 1);
                keys.TextInput(event, bytes);
                break;
            }
            case KeyStep::Up:
                // Needs the queue because a release can still give bytes: right Alt+Q with no text
                // gives 0x00 0x10 only here.
                keys.KeyUp(bytes);
                break;
        }
    }
    return bytes;
}

// On X, AltGr (ISO_Level3_Shift) comes as the right Alt, and SDL's keysym is the key's own
// character on the layout: the text after it tells AltGr's character from Alt and the key.
TEST(WindowKeys, TheRightAltIsAltGrWhereItTypesACharacter) {
    constexpr Uint16 AltGr = KMOD_RALT;
    const struct {
        const char* name;
        std::vector<KeyStep> steps;
        // The bytes of the whole sequence in order, so a character given both as text and as an
        // Alt key would fail the row.
        std::deque<std::uint8_t> bytes;
    } cases[] = {
        {"German AltGr+Q is @", {Down(SDL_SCANCODE_Q, 'q', AltGr), Text("@"), Up}, {0x40}},
        {"German AltGr+7 is {", {Down(SDL_SCANCODE_7, '7', AltGr), Text("{"), Up}, {0x7B}},
        {"German AltGr+sharp s is \\",
         {Down(SDL_SCANCODE_MINUS, 0xDF, AltGr), Text("\\"), Up},
         {0x5C}},
        {"an AltGr character that code page 437 lacks gives nothing",
         {Down(SDL_SCANCODE_E, 'e', AltGr), Text("\xE2\x82\xAC"), Up},
         {}},
        {"AltGr held repeats its character",
         {Down(SDL_SCANCODE_Q, 'q', AltGr), Text("@"), Down(SDL_SCANCODE_Q, 'q', AltGr), Text("@"),
          Up},
         {0x40, 0x40}},
        {"a US right Alt+Q is Alt-Q",
         {Down(SDL_SCANCODE_Q, 'q', AltGr), Text("q"), Up},
         {0x00, 0x10}},
        {"...with Shift too",
         {Down(SDL_SCANCODE_Q, 'q', AltGr | KMOD_LSHIFT), Text("Q"), Up},
         {0x00, 0x10}},
        {"...and without any text, on its release",
         {Down(SDL_SCANCODE_Q, 'q', AltGr), Up},
         {0x00, 0x10}},
        {"...or when the next key comes first",
         {Down(SDL_SCANCODE_Q, 'q', AltGr), Down(SDL_SCANCODE_W, 'w', AltGr), Text("w"), Up},
         {0x00, 0x10, 0x00, 0x11}},
        {"...and later text of that key is not typed",
         {Down(SDL_SCANCODE_Q, 'q', AltGr), Text("q"), Text("x"), Up},
         {0x00, 0x10}},
        {"the left Alt is always Alt",
         {Down(SDL_SCANCODE_Q, 'q', KMOD_LALT), Text("@"), Up},
         {0x00, 0x10}},
        {"the right Alt with a key that types nothing is Alt",
         {Down(SDL_SCANCODE_F1, SDLK_F1, AltGr), Up},
         {0x00, 0x68}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Translate(c.steps), c.bytes);
    }
}

}  // namespace
