// The Pictures screen on the headless device, keys typed as a person would: it gives the screen
// back exactly, Enter chooses the session picked, Delete asks and Y moves it to the trash, and
// whatever went wrong in between (a journal changed or gone since the list, another keypaint
// holding it, the session being drawn) is one line on the screen and the list again.
#include "shell/pictures_screen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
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
    // While small pictures are made the screen looks for keys (an undo comes from the look).
    bool KeyWaiting() override {
        last_ = std::make_unique<Screen>(screen_);
        return DeviceFilter::KeyWaiting();
    }
    // The screen when the last key was read: what the person saw before typing it.
    const Screen& Seen() const { return *last_; }

  private:
    const Screen& screen_;
    int reads_ = 0, at_ = 0;
    std::function<void()> what_;
    std::unique_ptr<Screen> last_;
};

// The screen's message line says `words`: its yellow pixels are those of the words drawn there
// in the 8x8 face, and no others.
testing::AssertionResult MessageIs(const Screen& screen, const std::string& words) {
    const auto expected = std::make_unique<Screen>();
    Graph g(*expected, nullptr);
    g.SetTextStyle(BitmapFont, 0, 1);
    g.SetColor(Yellow);
    g.OutTextXY(16, MessageTop, words);
    std::string shown;
    for (int y = MessageTop; y <= MessageBottom; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if ((screen.At(x, y) == Yellow) != (expected->At(x, y) == Yellow))
                return testing::AssertionFailure() << "the message line does not say \"" << words
                                                   << "\" (" << x << ", " << y << " differs)";
    return testing::AssertionSuccess();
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

// The screen shown over a drawn screen, with the three kept sessions, on the keys of a script.
struct Shown {
    Folder folder;
    std::unique_ptr<Screen> screen = Drawn();
    HeadlessDevice keys;
    Typist typist{keys, *screen};
    explicit Shown(const char* script) { EXPECT_TRUE(keys.Type(script)); }
    PicturesChoice Show() { return ShowPictures(typist, *screen, folder.Place()); }
};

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
        {"Right Delete Alt-Backspace Esc", false},
        {"Right Delete y Esc", true},
        {"Right Delete F7 Esc", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Shown shown(row.keys);
        const Folder& folder = shown.folder;
        EXPECT_FALSE(shown.Show().Open);
        EXPECT_EQ(fs::exists(folder.Journal("2026-12-24-100000")), !row.trashed);
        EXPECT_EQ(fs::exists(folder.temp / "Trash/files/2026-12-24-100000.keys"), row.trashed);
        EXPECT_TRUE(MessageIs(shown.typist.Seen(), row.trashed
                                                       ? "Moved to the trash: 2026-12-24 10:00:00"
                                                         "  (Alt-Backspace puts it back)"
                                                       : ""));
    }
}

TEST(PicturesScreen, WhatWentWrongIsALineAndTheListAgain) {
    const Folder folder;
    const std::string picked = folder.Journal("2026-12-24-100000");
    const std::string Changed =
        "That picture has changed since the list was made; here it is again.";
    int other = -1;
    const struct {
        const char* name;
        const char* keys;
        int at;  // the unit before which the files change: the Enter's or the Y's
        std::function<void()> change;
        std::string current;
        bool kept;
        std::string message;
    } rows[] = {
        {"changed before Enter", "Right Enter Esc", 3,
         [&] { WriteFile(picked, ReadFile(picked) + "Left\n"); }, "", true, Changed},
        // Windows keeps a removed name while the small pictures' maker still reads the file:
        // the row is about a picture that is gone, so it waits for the name to go.
        {"gone before Enter", "Right Enter Esc", 3,
         [&] {
             fs::remove(picked);
             for (int i = 0; i < 400 && fs::exists(picked); ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(5));
         },
         "", false, "That picture is no longer there; here is the list again."},
        {"changed before Y", "Right Delete y Esc", 5,
         [&] { WriteFile(picked, ReadFile(picked) + "Left\n"); }, "", true, Changed},
        {"open in another keypaint", "Right Delete y Esc", 5,
         [&] {
             other = ::open(picked.c_str(), O_RDWR | O_CLOEXEC);
             ::flock(other, LOCK_EX | LOCK_NB);
         },
         "", true, "Another keypaint has this picture open, so it stays."},
        {"open in another keypaint before Enter", "Right Enter Esc", 3,
         [&] {
             other = ::open(picked.c_str(), O_RDWR | O_CLOEXEC);
             ::flock(other, LOCK_EX | LOCK_NB);
         },
         "", true, "'2026-12-24-100000.keys' is being written by another keypaint"},
        {"the session being drawn", "Delete Esc", 0, nullptr, "2026-12-25-100000", true,
         "This is the picture being drawn; it cannot be deleted here."},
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
        EXPECT_TRUE(MessageIs(typist.Seen(), row.message));
        EXPECT_EQ(fs::exists(picked), row.kept);
        EXPECT_FALSE(fs::exists(folder.temp / "Trash/files/2026-12-24-100000.keys"));
        if (other >= 0) ::close(std::exchange(other, -1));
    }
}

// Undo puts back the picture last moved to the trash from the screen, the one before it next;
// with nothing moved there it goes back, as ESC does (a gamepad's B is the undo key).
TEST(PicturesScreen, UndoPutsBackThePictureLastMovedToTheTrash) {
    const auto put = [](const char* day) {
        return std::string("Put back from the trash: 2026-12-") + day + " 10:00:00";
    };
    const struct {
        const char* keys;
        std::vector<const char*> kept;  // of the three, by day
        std::string seen;               // the line before the last key
    } rows[] = {
        {"Right Delete y Alt-Backspace Esc", {"23", "24", "25"}, put("24")},
        // The 24th goes, then the 23rd, which took its place in the list; the 23rd comes back.
        {"Right Delete y Delete y Alt-Backspace Esc", {"23", "25"}, put("23")},
        {"Right Delete y Delete y Alt-Backspace Alt-Backspace Esc", {"23", "24", "25"}, put("24")},
        // The one put back is picked: Enter opens it.
        {"Right Delete y Alt-Backspace Enter", {"23", "24", "25"}, put("24")},
        // With nothing more to put back, undo goes back.
        {"Right Delete y Alt-Backspace Alt-Backspace", {"23", "24", "25"}, put("24")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.keys);
        Shown shown(row.keys);
        const Folder& folder = shown.folder;
        PicturesChoice choice = shown.Show();
        for (const char* day : {"23", "24", "25"}) {
            const std::string name = std::string("2026-12-") + day + "-100000";
            const bool kept = std::find(row.kept.begin(), row.kept.end(), std::string_view(day)) !=
                              row.kept.end();
            EXPECT_EQ(fs::exists(folder.Journal(name)), kept) << name;
            EXPECT_EQ(fs::exists(folder.temp / ("Trash/files/" + name + ".keys")), !kept) << name;
            EXPECT_EQ(fs::exists(folder.temp / ("Trash/info/" + name + ".keys.trashinfo")), !kept)
                << name;
        }
        EXPECT_TRUE(MessageIs(shown.typist.Seen(), row.seen));
        EXPECT_EQ(choice.Open, std::string_view(row.keys).ends_with("Enter"));
        if (choice.Open) {
            EXPECT_EQ(choice.Path, folder.Journal("2026-12-24-100000"));
        }
        if (choice.Journal.Fd >= 0) ::close(choice.Journal.Fd);
    }
}

TEST(PicturesScreen, APictureThatCannotGoBackStaysInTheTrashAndTheLineSaysWhy) {
    Shown shown("Right Delete y Home Alt-Backspace Esc");
    const Folder& folder = shown.folder;
    const std::string picked = folder.Journal("2026-12-24-100000");
    // A new file took its name while it was in the trash (before Home, the unit after the Y).
    shown.typist.Before(6, [&] { WriteFile(picked, "Space\n"); });
    EXPECT_FALSE(shown.Show().Open);
    EXPECT_TRUE(MessageIs(shown.typist.Seen(), "Not put back: another file has its name now"));
    EXPECT_EQ(ReadFile(picked), "Space\n");
    EXPECT_TRUE(fs::exists(folder.temp / "Trash/files/2026-12-24-100000.keys"));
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
    EXPECT_TRUE(MessageIs(typist.Seen(), "the disk is full")) << "before the second Enter";
    ASSERT_TRUE(choice.Open);
    EXPECT_EQ(choice.Path, folder.Journal("2026-12-24-100000"));
    if (choice.Journal.Fd >= 0) ::close(choice.Journal.Fd);
}

}  // namespace
