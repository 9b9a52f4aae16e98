// F3 on the window device takes its place among the keys typed around it: the Pictures screen
// comes once every key, undo and redo typed before F3 is taken, and what is typed after it is
// the screen's; so do F8's history and F12's picture, one after another in the order typed. The
// keys are SDL's events, queued as a busy program finds them, on SDL's dummy display.
#include "platform/devices/sdl/sdl_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/screen.h"
#include "tests/platform/devices/sdl/dummy_display.h"
#include "tests/temp_folder.h"

namespace {

enum class Typed { Undo, Redo, F3, F8, F12, Letter, Escape };

void Push(Typed typed) {
    SDL_Event event{};
    if (typed == Typed::Letter) {
        event.type = SDL_TEXTINPUT;
        std::snprintf(event.text.text, sizeof event.text.text, "q");
        SDL_PushEvent(&event);
        return;
    }
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    const bool back = typed == Typed::Undo || typed == Typed::Redo;
    event.key.keysym.scancode = back                  ? SDL_SCANCODE_BACKSPACE
                                : typed == Typed::F3  ? SDL_SCANCODE_F3
                                : typed == Typed::F8  ? SDL_SCANCODE_F8
                                : typed == Typed::F12 ? SDL_SCANCODE_F12
                                                      : SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
    event.key.keysym.mod = typed == Typed::Undo   ? KMOD_LALT
                           : typed == Typed::Redo ? KMOD_LALT | KMOD_LSHIFT
                                                  : KMOD_NONE;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

std::string Describe(const KeyUnit& unit) {
    if (unit.Edit == HistoryEdit::Undo) return "undo";
    if (unit.Edit == HistoryEdit::Redo) return "redo";
    if (unit.Close) return "close";
    return unit.Byte == 0x1B ? "Esc" : std::string(1, static_cast<char>(unit.Byte));
}

// What the program reads, and what the Pictures screen and the history read (their first unit),
// in order. The history (F8) and the Pictures screen (F3) are never one over the other: the one
// typed first comes, and the other, typed into it, is the screen's, which takes no such key.
// F12's picture holds the drawing's keys only when it is of the drawing ("keys" marks where
// they were asked for).
TEST(SdlDevice, TheWindowsKeysComeAfterEverythingTypedBeforeThemInOrder) {
    DummyDisplay display;
    TempFolder pictures;
    ::setenv("XDG_PICTURES_DIR", pictures.Path().c_str(), 1);
    const struct {
        const char* name;
        std::vector<Typed> typed;
        std::vector<std::string> read;
    } rows[] = {
        {"an undo before F3",
         {Typed::Undo, Typed::F3, Typed::Escape, Typed::Letter},
         {"undo", "pictures: Esc", "q"}},
        {"a redo before F3",
         {Typed::Redo, Typed::F3, Typed::Escape, Typed::Letter},
         {"redo", "pictures: Esc", "q"}},
        {"a key and two undos before F3",
         {Typed::Letter, Typed::Undo, Typed::Undo, Typed::F3, Typed::Escape, Typed::Letter},
         {"q", "undo", "undo", "pictures: Esc", "q"}},
        {"an undo after F3 is the screen's",
         {Typed::F3, Typed::Undo, Typed::Letter},
         {"pictures: undo", "q"}},
        {"a key between",
         {Typed::Undo, Typed::Letter, Typed::F3, Typed::Redo, Typed::Letter},
         {"undo", "q", "pictures: redo", "q"}},
        {"F8 after F3",
         {Typed::F3, Typed::F8, Typed::Escape, Typed::Letter},
         {"pictures: Esc", "q"}},
        {"F3 after F8",
         {Typed::F8, Typed::F3, Typed::Escape, Typed::Letter},
         {"history: Esc", "q"}},
        {"F3 after the history is left",
         {Typed::F8, Typed::Escape, Typed::F3, Typed::Escape, Typed::Letter},
         {"history: Esc", "pictures: Esc", "q"}},
        {"F12 on the history",
         {Typed::F8, Typed::F12, Typed::Escape, Typed::Letter},
         {"history: Esc", "q"}},
        {"F12 on the Pictures screen",
         {Typed::F3, Typed::F12, Typed::Escape, Typed::Letter},
         {"pictures: Esc", "q"}},
        {"F12 before F3",
         {Typed::F12, Typed::F3, Typed::Escape, Typed::Letter},
         {"keys", "pictures: Esc", "q"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto screen = std::make_unique<Screen>();
        SdlDevice window;
        ASSERT_TRUE(window.Open(*screen));
        std::vector<std::string> read;
        window.SetPicturesKey([&] { read.push_back("pictures: " + Describe(window.ReadUnit())); });
        window.SetHistoryKey([&] { read.push_back("history: " + Describe(window.ReadUnit())); },
                             nullptr);
        window.SetPictureKeys([&] {
            read.push_back("keys");
            return std::string();
        });
        for (const Typed typed : row.typed) Push(typed);
        // Spare keys, so that a screen that takes more than its share fails the row, not hangs.
        for (int i = 0; i < 4; ++i) Push(Typed::Letter);
        while (read.size() < row.read.size()) read.push_back(Describe(window.ReadUnit()));
        EXPECT_EQ(read, row.read);
        window.Close();
    }
    ::unsetenv("XDG_PICTURES_DIR");
}

// keypaint --pictures shows the screen before any session: there too F3 goes back as ESC does.
TEST(SdlDevice, F3OnAScreenShownAtOnceIsEscape) {
    DummyDisplay display;
    const auto screen = std::make_unique<Screen>();
    SdlDevice window;
    ASSERT_TRUE(window.Open(*screen));
    std::vector<std::string> read;
    Push(Typed::F3);
    Push(Typed::Undo);
    window.ShowPicturesNow([&] {
        read.push_back(Describe(window.ReadUnit()));
        read.push_back(Describe(window.ReadUnit()));
    });
    EXPECT_EQ(read, (std::vector<std::string>{"Esc", "undo"}));
    window.Close();
}

}  // namespace
