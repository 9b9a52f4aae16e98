// The keys the window keeps for itself: F11 (full screen), F12 and Print Screen (save the
// picture) give the program no bytes, a held one acts once, and with Ctrl or Alt they are
// ordinary keys again.
#include "platform/devices/sdl/sdl_keys.h"

#include <gtest/gtest.h>

namespace {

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

TEST(WindowKeys, TheWindowsOwnKeysAndTheirCombinations) {
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        Uint16 mod;
        bool repeat;
        WindowKey want;
        std::deque<std::uint8_t> bytes;
    };
    const Case cases[] = {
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
        KeyTranslator keys;
        std::deque<std::uint8_t> bytes;
        EXPECT_EQ(keys.KeyDown(KeyEvent(c.scancode, c.sym, c.mod, c.repeat), bytes), c.want);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
