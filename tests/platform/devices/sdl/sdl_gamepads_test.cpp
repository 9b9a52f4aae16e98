// The window's gamepad from SDL's event to the journal: the whole program on the window device
// (SDL's dummy display), with a controller of the standard layout made by SDL's virtual
// joystick driver, pressed and held in real time while the program reads its keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/device/screen.h"
#include "platform/devices/sdl/sdl_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journaling_device.h"
#include "shell/program.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/platform/devices/sdl/dummy_display.h"
#include "tests/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A controller as SDL's virtual joystick driver makes one: SDL maps a game controller to the
// standard layout by itself, button for button and axis for axis, and a flight stick to none.
class VirtualPad {
  public:
    explicit VirtualPad(SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
        desc.nhats = type == SDL_JOYSTICK_TYPE_GAMECONTROLLER ? 0 : 1;
        if (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
            desc.button_mask = (1u << desc.nbuttons) - 1;
            desc.axis_mask = (1u << desc.naxes) - 1;
        }
        desc.name = "keypaint test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
        if (joystick_ == nullptr) ADD_FAILURE() << "no virtual joystick: " << SDL_GetError();
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Button(SDL_GameControllerButton button, bool down) {
        if (joystick_ != nullptr) SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0);
    }
    void Axis(SDL_GameControllerAxis axis, Sint16 value) {
        if (joystick_ != nullptr) SDL_JoystickSetVirtualAxis(joystick_, axis, value);
    }
    void Hat(Uint8 value) {
        if (joystick_ != nullptr) SDL_JoystickSetVirtualHat(joystick_, 0, value);
    }
    void Unplug() {
        if (joystick_ == nullptr) return;
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

  private:
    SDL_Joystick* joystick_ = nullptr;
};

// Something done to the pad, this long after the step before it.
struct PadStep {
    int afterMs;
    std::function<void()> act;
};

// Between the window and the journal: does each step when its time has come, at the program's
// key reads and key tests, and counts the units the program reads.
class PadPlayer : public DeviceFilter {
  public:
    PadPlayer(Device& inner, std::vector<PadStep> steps)
        : DeviceFilter(inner), steps_(std::move(steps)) {}

    bool KeyWaiting() override {
        Play();
        return Inner().KeyWaiting();
    }
    KeyUnit ReadUnit() override {
        for (;;) {
            Play();
            bool waiting = false;
            try {
                waiting = Inner().KeyWaiting();
            } catch (const UndoKey& undo) {
                ++read_;
                return {.Edit = undo.Edit};
            }
            if (waiting || next_ >= steps_.size()) break;
            Inner().Sleep(1);  // handles SDL's events meanwhile
        }
        ++read_;
        return Inner().ReadUnit();
    }

    std::size_t Read() const { return read_; }

  private:
    void Play() {
        while (next_ < steps_.size()) {
            const Clock::time_point due = last_ + std::chrono::milliseconds(steps_[next_].afterMs);
            if (next_ > 0 && Clock::now() < due) return;
            steps_[next_].act();
            last_ = Clock::now();
            ++next_;
        }
    }

    std::vector<PadStep> steps_;
    std::size_t next_ = 0;
    Clock::time_point last_;
    std::size_t read_ = 0;
};

int Count(const std::string& text, const std::string& word) {
    const std::regex pattern("(^|\\s)" + word + "(?=\\s|$)");
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern),
                                          std::sregex_iterator()));
}

TEST(SdlGamepads, APadDrawsAndTheJournalReplaysToThePicture) {
    DummyDisplay display;
    TempFolder folder;
    const std::string journalPath = folder / "pad.keys";
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // The first pad is plugged in before the window opens, the second one after.
    auto first = std::make_unique<VirtualPad>();
    std::unique_ptr<VirtualPad> second;
    std::unique_ptr<VirtualPad> other;
    std::size_t readAtUnplug = 0;
    std::size_t readBeforeSecond = 0;
    PadPlayer* player = nullptr;

    using B = SDL_GameControllerButton;
    const auto press = [&](B b) { return [&, b] { first->Button(b, true); }; };
    const auto let = [&](B b) { return [&, b] { first->Button(b, false); }; };
    const auto stick = [&](Sint16 x, Sint16 y) {
        return [&, x, y] {
            first->Axis(SDL_CONTROLLER_AXIS_LEFTX, x);
            first->Axis(SDL_CONTROLLER_AXIS_LEFTY, y);
        };
    };
    std::vector<PadStep> steps = {
        {0, [] {}},
        {300, press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},  // passes the splash, then draws
        {700, let(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},
        {100, press(SDL_CONTROLLER_BUTTON_A)},  // the pen up
        {50, let(SDL_CONTROLLER_BUTTON_A)},
        {50, stick(0, 32767)},  // down, not drawing
        {600, stick(0, 0)},
        {50, press(SDL_CONTROLLER_BUTTON_A)},  // the pen down
        {50, let(SDL_CONTROLLER_BUTTON_A)},
        {50, stick(-32768, 0)},  // left, drawing
        {600, stick(0, 0)},
        {50, press(SDL_CONTROLLER_BUTTON_B)},  // takes the leftward run back
        {50, let(SDL_CONTROLLER_BUTTON_B)},
        {50, press(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},  // white to blue
        {50, let(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)},
        {50, stick(0, -32768)},  // up, in blue
        {600, stick(0, 0)},
        {50, press(SDL_CONTROLLER_BUTTON_START)},  // the quit dialog, answered no
        {300, let(SDL_CONTROLLER_BUTTON_START)},
        {50, press(SDL_CONTROLLER_BUTTON_B)},
        {50, let(SDL_CONTROLLER_BUTTON_B)},
        {200, press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)},  // held, and unplugged while held
        {700,
         [&] {
             first->Unplug();
             readAtUnplug = player->Read();
         }},
        // A stick of another layout, which SDL maps to no game controller, does nothing.
        {50, [&] { other = std::make_unique<VirtualPad>(SDL_JOYSTICK_TYPE_FLIGHT_STICK); }},
        {50,
         [&] {
             for (int b = 0; b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT; ++b)
                 other->Button(static_cast<B>(b), true);
             other->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
             other->Hat(SDL_HAT_RIGHT);
         }},
        {400,
         [&] {
             readBeforeSecond = player->Read();
             second = std::make_unique<VirtualPad>();
         }},
        {300, [&] { second->Button(SDL_CONTROLLER_BUTTON_START, true); }},
        {300, [&] { second->Button(SDL_CONTROLLER_BUTTON_A, true); }},  // yes
    };

    std::unique_ptr<Screen> shown;
    int code = -1;
    {
        SdlDevice window;
        PadPlayer pads(window, std::move(steps));
        player = &pads;
        JournalingDevice journaling(pads, [&] { return OpenJournal(journalPath, std::cerr); });
        Session session(journaling, KEYPAINT_BUILD_DIR);
        code = RunKeypaint(session);
        shown = std::make_unique<Screen>(session.screen());
        other.reset();
        second.reset();
        first.reset();
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    EXPECT_EQ(code, 0);

    const std::string journal = ReadFile(journalPath);
    SCOPED_TRACE(journal);
    EXPECT_GE(Count(journal, "Right"), 6) << "a held d-pad repeats";
    EXPECT_GE(Count(journal, "Down"), 3) << "a held stick repeats";
    EXPECT_EQ(Count(journal, "F7"), 2);
    EXPECT_EQ(Count(journal, "Alt-Backspace"), 1);
    EXPECT_EQ(Count(journal, "b"), 2) << "the next colour, typed twice";
    EXPECT_EQ(Count(journal, "Esc"), 4);
    EXPECT_EQ(Count(journal, "n"), 1);
    EXPECT_EQ(Count(journal, "y"), 1);
    // After the unplug, at most the keystroke already queued is read: the repeat stopped, and
    // the flight stick typed nothing.
    EXPECT_LE(readBeforeSecond - readAtUnplug, 2u);

    const std::unique_ptr<ScriptRun> replay = RunSession(journal);
    EXPECT_EQ(replay->exitCode, 0);
    EXPECT_TRUE(replay->screen().Pixels == shown->Pixels) << "the replay draws another picture";
}

}  // namespace

// A file dropped on the window, on the same dummy display: handed to the window's handler from
// the next key test, and a handler that throws (as the window's does, to open the dropped
// picture's session) leaves through that key test.
TEST(SdlDrop, AFileDroppedIsHandedOverAtTheNextKeyTest) {
    DummyDisplay display;
    SdlDevice window;
    const auto screen = std::make_unique<Screen>();
    ASSERT_TRUE(window.Open(*screen));
    const auto drop = [](const char* path) {
        SDL_Event event{};
        event.type = SDL_DROPFILE;
        event.drop.file = SDL_strdup(path);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    std::vector<std::string> dropped;
    window.SetDropHandler([&](const std::string& path) {
        dropped.push_back(path);
        return std::string("not a picture");
    });
    drop("/pictures/a.png");
    EXPECT_FALSE(window.KeyWaiting());
    EXPECT_EQ(dropped, std::vector<std::string>{"/pictures/a.png"});
    struct Opened {};
    window.SetDropHandler([](const std::string&) -> std::string { throw Opened{}; });
    drop("/pictures/b.png");
    EXPECT_THROW(window.KeyWaiting(), Opened);
    window.SetDropHandler(nullptr);
    drop("/pictures/c.png");
    EXPECT_FALSE(window.KeyWaiting());
    window.Close();
}
