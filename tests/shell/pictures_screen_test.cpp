// The Pictures screen on the headless device, keys typed as a person would: it gives the screen
// back exactly, Enter chooses the session picked, Delete asks and Y moves it to the trash, and
// whatever went wrong in between (a journal changed or gone since the list, another keypaint
// holding it, the session being drawn) is one line on the screen and the list again.
#include "shell/pictures_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int MessageTop = 450, MessageBottom = 457;

// The keys of a script, with something done to the files just before the `at`-th key is read
// (counted in units, an arrow being two), and the screen as it was at each read kept.
class Typist : public DeviceFilter {
  public:
    Typist(HeadlessDevice& keys, const Screen& screen) : DeviceFilter(keys), screen_(screen) {}
    void Before(int at, std::function<void()> what) {
        at_ = at;
        what_ = std::move(what);
    }
    KeyUnit ReadUnit() override {
        if (++reads_ == at_ && what_) what_();
        last_ = std::make_unique<Screen>(screen_);
        return DeviceFilter::ReadUnit();
    }
    // The screen when the last key was read: what the person saw before typing it.
    const Screen& Seen() const { return *last_; }

  private:
    const Screen& screen_;
    int reads_ = 0, at_ = 0;
    std::function<void()> what_;
    std::unique_ptr<Screen> last_;
};

bool MessageShown(const Screen& screen) {
    for (int y = MessageTop; y <= MessageBottom; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (screen.At(x, y) == Yellow) return true;
    return false;
}

struct Folder {
    TempFolder temp;
    std::string cacheBefore;
    std::string sessions = temp / "sessions";
    Folder() {
        if (const char* c = std::getenv("XDG_CACHE_HOME")) cacheBefore = c;
        ::setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
        fs::create_directory(sessions);
        for (const char* name : {"2026-12-23-100000", "2026-12-24-100000", "2026-12-25-100000"})
            WriteFile(Journal(name),
                      "# keypaint session started 2026-12-25 10:00:00\nSpace r r Right*20\n");
    }
    ~Folder() {
        cacheBefore.empty() ? ::unsetenv("XDG_CACHE_HOME")
                            : ::setenv("XDG_CACHE_HOME", cacheBefore.c_str(), 1);
    }
    std::string Journal(const std::string& name) const { return sessions + "/" + name + ".keys"; }
    PicturesPlace Place(const std::string& current = "") const {
        return {KEYPAINT_BUILD_DIR, sessions, temp / "Trash", current, std::nullopt, {}};
    }
};

// A screen as the program leaves it: something drawn, a background of its own, a change count.
std::unique_ptr<Screen> Drawn() {
    auto screen = std::make_unique<Screen>();
    for (int i = 0; i < ScreenWidth * ScreenHeight; ++i)
        screen->Pixels[i] = static_cast<std::uint8_t>((i / 7) % 16);
    screen->Background = Brown;
    screen->Palette[3] = {1, 2, 3};
    screen->Version = 123456;
    return screen;
}

TEST(PicturesScreen, ChoosesWhatTheKeysPickAndGivesTheScreenBackExactly) {
    const struct {
        const char* keys;
        bool open;
        const char* chosen;  // the journal opened
    } rows[] = {
        {"Esc", false, ""},
        {"Alt-Backspace", false, ""},  // a gamepad's B
        {"Enter", true, "2026-12-25-100000"},
        {"Right Enter", true, "2026-12-24-100000"},
        {"Right Right Right Left F7", true, "2026-12-24-100000"},  // F7: a gamepad's A
        {"End Enter", true, "2026-12-23-100000"},
        {"Down PgDn Home Right Enter", true, "2026-12-24-100000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const Folder folder;
        const auto screen = Drawn();
        const auto before = std::make_unique<Screen>(*screen);
        HeadlessDevice keys;
        ASSERT_TRUE(keys.Type(row.keys));
        Typist typist(keys, *screen);
        PicturesChoice choice = ShowPictures(typist, *screen, folder.Place());
        EXPECT_EQ(choice.Open, row.open);
        EXPECT_TRUE(*screen == *before && screen->Version == before->Version)
            << "the screen, its palette, background and change count as they were";
        if (!row.open) continue;
        EXPECT_EQ(choice.Path, folder.Journal(row.chosen));
        EXPECT_EQ(choice.Journal.Error, "");
        EXPECT_GE(choice.Journal.Fd, 0) << "opened and locked for the session";
        if (choice.Journal.Fd >= 0) ::close(choice.Journal.Fd);
    }
}

TEST(PicturesScreen, DeleteAsksAndYMovesTheSessionToTheTrash) {
    const struct {
        const char* keys;
        bool trashed;
    } rows[] = {
        {"Right Delete n Esc", false},
        {"Right Delete Esc Esc", false},
        {"Right Delete y Esc", true},
        {"Right Delete F7 Esc", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        const Folder folder;
        const auto screen = Drawn();
        HeadlessDevice keys;
        ASSERT_TRUE(keys.Type(row.keys));
        Typist typist(keys, *screen);
        EXPECT_FALSE(ShowPictures(typist, *screen, folder.Place()).Open);
        EXPECT_EQ(fs::exists(folder.Journal("2026-12-24-100000")), !row.trashed);
        EXPECT_EQ(fs::exists(folder.temp / "Trash/files/2026-12-24-100000.keys"), row.trashed);
        EXPECT_EQ(MessageShown(typist.Seen()), row.trashed) << "the line that says it went";
    }
}

TEST(PicturesScreen, WhatWentWrongIsALineAndTheListAgain) {
    const Folder folder;
    const std::string picked = folder.Journal("2026-12-24-100000");
    int other = -1;
    const struct {
        const char* name;
        const char* keys;
        int at;  // the unit before which the files change: the Enter's or the Y's
        std::function<void()> change;
        std::string current;
        bool kept;
    } rows[] = {
        {"changed before Enter", "Right Enter Esc", 3,
         [&] { WriteFile(picked, ReadFile(picked) + "Left\n"); }, "", true},
        {"gone before Enter", "Right Enter Esc", 3, [&] { fs::remove(picked); }, "", false},
        {"changed before Y", "Right Delete y Esc", 5,
         [&] { WriteFile(picked, ReadFile(picked) + "Left\n"); }, "", true},
        {"open in another keypaint", "Right Delete y Esc", 5,
         [&] {
             other = ::open(picked.c_str(), O_RDWR | O_CLOEXEC);
             ::flock(other, LOCK_EX | LOCK_NB);
         },
         "", true},
        {"open in another keypaint before Enter", "Right Enter Esc", 3,
         [&] {
             other = ::open(picked.c_str(), O_RDWR | O_CLOEXEC);
             ::flock(other, LOCK_EX | LOCK_NB);
         },
         "", true},
        {"the session being drawn", "Delete Esc", 0, nullptr, "2026-12-25-100000", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(picked, "# keypaint session started 2026-12-25 10:00:00\nSpace r r Right*20\n");
        const auto screen = Drawn();
        HeadlessDevice keys;
        ASSERT_TRUE(keys.Type(row.keys));
        Typist typist(keys, *screen);
        typist.Before(row.at, row.change);
        const PicturesPlace place =
            folder.Place(row.current.empty() ? "" : folder.Journal(row.current));
        EXPECT_FALSE(ShowPictures(typist, *screen, place).Open);
        EXPECT_TRUE(MessageShown(typist.Seen())) << "a line says what happened";
        EXPECT_EQ(fs::exists(picked), row.kept);
        EXPECT_FALSE(fs::exists(folder.temp / "Trash/files/2026-12-24-100000.keys"));
        if (other >= 0) ::close(std::exchange(other, -1));
    }
}

// A session whose journal holds keys the disk has not taken is not ended for another: Enter
// says why and the list stays, until the disk takes them.
TEST(PicturesScreen, TheSessionBeingDrawnStaysWhileItsKeysAreNotOnFile) {
    const Folder folder;
    const auto screen = Drawn();
    HeadlessDevice keys;
    ASSERT_TRUE(keys.Type("Right Enter Enter"));
    Typist typist(keys, *screen);
    PicturesPlace place = folder.Place(folder.Journal("2026-12-25-100000"));
    int asked = 0;
    place.CannotLeave = [&]() -> std::string { return ++asked == 1 ? "the disk is full" : ""; };
    PicturesChoice choice = ShowPictures(typist, *screen, place);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(MessageShown(typist.Seen())) << "the line that says why, before the second Enter";
    ASSERT_TRUE(choice.Open);
    EXPECT_EQ(choice.Path, folder.Journal("2026-12-24-100000"));
    if (choice.Journal.Fd >= 0) ::close(choice.Journal.Fd);
}

}  // namespace
