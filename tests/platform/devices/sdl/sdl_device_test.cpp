// F3 on the window device takes its place among the keys typed around it: the Pictures screen
// comes once every key, undo and redo typed before F3 is taken, and what is typed after it is
// the screen's. The keys are SDL's events, queued as a busy program finds them, on SDL's dummy
// display.
#include "platform/devices/sdl/sdl_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/device/screen.h"
#include "tests/platform/devices/sdl/dummy_display.h"

namespace {

enum class Typed { Undo, Redo, F3, Letter, Escape };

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
    event.key.keysym.scancode = back                 ? SDL_SCANCODE_BACKSPACE
                                : typed == Typed::F3 ? SDL_SCANCODE_F3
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

TEST(SdlDevice, F3ComesAfterEverythingTypedBeforeIt) {
    DummyDisplay display;
    const struct {
        const char* name;
        std::vector<Typed> typed;
        // What the program reads, and what the Pictures screen reads (its first unit), in order.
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto screen = std::make_unique<Screen>();
        SdlDevice window;
        ASSERT_TRUE(window.Open(*screen));
        std::vector<std::string> read;
        window.SetPicturesKey([&] { read.push_back("pictures: " + Describe(window.ReadUnit())); });
        // Everything is queued before the first read, as it is for a program that was busy.
        for (const Typed typed : row.typed) Push(typed);
        while (read.size() < row.read.size()) read.push_back(Describe(window.ReadUnit()));
        EXPECT_EQ(read, row.read);
        window.Close();
    }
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
