// What the Pictures screen lists and does: the sessions newest first with the one being drawn
// first of all, a small picture only for the journal it was made of (a garbled or stale one is
// made again by a replay, and kept), and a session thrown away: into the trash with its cache
// gone, or not at all when another keypaint has it open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/history_file.h"
#include "core/small_picture.h"
#include "shell/picture_list.h"
#include "shell/picture_maker.h"
#include "shell/session_trash.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"
#include "ui/help_panel.h"

namespace {

namespace fs = std::filesystem;

// The cache in a folder of the test's own, for as long as it lives.
class OwnCache {
  public:
    explicit OwnCache(const std::string& folder) {
        if (const char* before = std::getenv("XDG_CACHE_HOME")) before_ = before;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~OwnCache() {
        before_.empty() ? ::unsetenv("XDG_CACHE_HOME")
                        : ::setenv("XDG_CACHE_HOME", before_.c_str(), 1);
    }

  private:
    std::string before_;
};

std::string Journal(const std::string& words) {
    return "# keypaint session started 2026-12-25 10:08:03\n" + words + "\n";
}

std::vector<std::string> Names(const std::vector<PictureEntry>& entries) {
    std::vector<std::string> names;
    for (const PictureEntry& e : entries) names.push_back(fs::path(e.Session.Path).filename().string());
    return names;
}

TEST(PictureList, NewestFirstWithTheSessionBeingDrawnFirstOfAll) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    for (const char* name : {"2026-12-24-090000.keys", "2026-12-25-100803.keys",
                             "2026-12-25-100803-2.keys", "2026-12-23-230000.keys"})
        WriteFile(temp / name, Journal("Space r r Right"));
    EXPECT_EQ(Names(ListPictures(temp.Path().string(), "")),
              (std::vector<std::string>{"2026-12-25-100803-2.keys", "2026-12-25-100803.keys",
                                        "2026-12-24-090000.keys", "2026-12-23-230000.keys"}));
    const std::vector<PictureEntry> drawing =
        ListPictures(temp.Path().string(), temp / "2026-12-24-090000.keys");
    EXPECT_EQ(Names(drawing),
              (std::vector<std::string>{"2026-12-24-090000.keys", "2026-12-25-100803-2.keys",
                                        "2026-12-25-100803.keys", "2026-12-23-230000.keys"}));
    EXPECT_TRUE(drawing[0].Current);
    EXPECT_FALSE(drawing[1].Current);
    EXPECT_EQ(drawing[1].Session.Keys, 4);  // keystrokes, not bytes: Right is two
}

// The small picture keypaint-replay's run of the script ends on, beneath the help panel.
SmallPicture Replayed(const std::string& words) {
    const auto run = RunSession(words);
    return SmallPictureBeneathPanel(run->session->state(), run->screen());
}

// Strokes up into the panel's rows and back down, then the panel hidden (x: a pass takes two
// keys).
constexpr const char* UnderThePanel = "Space x F5 F5 F5 Up*60 Right*60 Down*20 x x";

TEST(PictureList, ASmallPictureShowsTheDrawingBeneathTheHelpPanel) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    // Start-up's panel lies on a cleared screen; the drawing below it is all there is.
    std::unique_ptr<Screen> cleared =
        std::make_unique<Screen>(RunSession("Space Right*60")->screen());
    for (int y = 0; y <= 150; ++y) std::fill_n(cleared->Row(y), ScreenWidth, 0);
    const SmallPicture hidden = MakeSmallPicture(RunSession(UnderThePanel)->screen());
    constexpr int PanelRows = SmallPictureWidth * 30;
    ASSERT_NE(std::count(hidden.Pixels.begin(), hidden.Pixels.begin() + PanelRows, White), 0)
        << "the drawing reaches into the panel's rows";
    const struct {
        const char* name;
        std::string words;
        SmallPicture beneath;
    } rows[] = {
        {"start-up's panel", "Space Right*60", MakeSmallPicture(*cleared)},
        {"the panel shown again over a drawing", std::string(UnderThePanel) + " x x", hidden},
        {"the panel hidden", UnderThePanel, hidden},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = temp / "2026-12-25-100803.keys";
        WriteFile(path, Journal(row.words));
        const std::optional<SmallPicture> made =
            ReplaySmallPicture(path, *StampOfJournal(path), KEYPAINT_BUILD_DIR);
        ASSERT_TRUE(made);
        // The panel's rows (the cursor below them is drawn again as the panel comes back).
        const auto panelRows = [](const SmallPicture& p) {
            return std::vector<std::uint8_t>(p.Pixels.begin(), p.Pixels.begin() + PanelRows);
        };
        EXPECT_EQ(panelRows(*made), panelRows(row.beneath));
        EXPECT_EQ(std::count(made->Pixels.begin(), made->Pixels.end(), Yellow), 0);
    }
}

TEST(PictureList, ASmallPictureIsShownOnlyForTheJournalItWasMadeOf) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string path = temp / "2026-12-25-100803.keys";
    const std::string words = "Space r r F5 F5 Right*40 Down*30 F2 F2 F2";
    WriteFile(path, Journal(words));
    ASSERT_FALSE(ListPictures(temp.Path().string(), "")[0].Picture) << "nothing kept yet";

    const JournalStamp stamp = ListPictures(temp.Path().string(), "")[0].Stamp;
    const std::optional<SmallPicture> made = ReplaySmallPicture(path, stamp, KEYPAINT_BUILD_DIR);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, Replayed(words));
    EXPECT_EQ(ListPictures(temp.Path().string(), "")[0].Picture, made) << "kept in the cache";

    // Garbled: not shown, and made again.
    const std::string small = SmallPictureCachePath(path);
    std::string bytes = ReadFile(small);
    bytes[bytes.size() / 2] ^= 0x01;
    WriteFile(small, bytes);
    ::chmod(small.c_str(), 0600);
    EXPECT_FALSE(ListPictures(temp.Path().string(), "")[0].Picture) << "garbled";
    EXPECT_EQ(ReplaySmallPicture(path, stamp, KEYPAINT_BUILD_DIR), made);
    EXPECT_EQ(ListPictures(temp.Path().string(), "")[0].Picture, made) << "written again";

    // The journal grew: the picture is of fewer keys, so it is not shown; a replay asked for
    // the journal as it was does nothing.
    WriteFile(path, Journal(words + " Left*20"));
    const PictureEntry grown = ListPictures(temp.Path().string(), "")[0];
    EXPECT_FALSE(grown.Picture);
    EXPECT_EQ(ReplaySmallPicture(path, stamp, KEYPAINT_BUILD_DIR), std::nullopt);
    EXPECT_EQ(ReplaySmallPicture(path, grown.Stamp, KEYPAINT_BUILD_DIR),
              Replayed(words + " Left*20"));
}

TEST(PictureList, ASessionThatQuitShowsThePictureBeforeTheQuestion) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string words = "Space r r F5 F5 Right*40 Down*30";
    const struct {
        const char* name;
        std::string ending;
    } rows[] = {
        {"quit", " Esc y"},
        {"asking", " Esc"},
        {"answered no, then drew on", " Esc n Left*10"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = temp / "2026-12-25-100803.keys";
        WriteFile(path, Journal(words + row.ending));
        const JournalStamp stamp = *StampOfJournal(path);
        const std::string shown = row.ending == " Esc n Left*10" ? words + row.ending : words;
        EXPECT_EQ(ReplaySmallPicture(path, stamp, KEYPAINT_BUILD_DIR), Replayed(shown));
    }
}

TEST(PictureMaker, APictureMadeForASessionThrownAwayMeanwhileIsNotKept) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string kept = temp / "kept.keys", gone = temp / "gone.keys";
    WriteFile(kept, Journal("Space g g"));
    const JournalStamp stamp = *StampOfJournal(kept);
    EXPECT_TRUE(KeepMadePicture(kept, SmallPicture{}, stamp));
    EXPECT_TRUE(fs::exists(SmallPictureCachePath(kept)));
    EXPECT_FALSE(KeepMadePicture(gone, SmallPicture{}, stamp));
    EXPECT_FALSE(fs::exists(SmallPictureCachePath(gone))) << "a cache file of no session";
}

// The maker works only on what a resume opens: a journal of more keys than that is listed as
// one that cannot be opened, and why, with no picture, even one the cache still holds.
TEST(PictureMaker, MakesNoPictureOfAJournalAResumeRefuses) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const auto keys = [](int hundredThousands, const char* more) {
        std::string words = "Space";
        for (int i = 0; i < hundredThousands; ++i) words += " q*100000";
        return words + more;
    };
    const struct {
        const char* name;
        std::string words;
        bool opens;
    } rows[] = {
        {"67 million keys in repeat counts", keys(671, ""), false},
        {"one key more than a resume opens", keys(40, ""), false},
        {"as many as a resume opens", keys(39, " q*99999"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = temp / "2026-12-25-100803.keys";
        WriteFile(path, Journal(row.words));
        const JournalStamp stamp = *StampOfJournal(path);
        // A picture kept for it before.
        ASSERT_EQ(SaveSmallPicture(SmallPictureCachePath(path), Replayed("Space r r"), stamp), "");
        const PictureEntry listed = ListPictures(temp.Path().string(), "")[0];
        EXPECT_EQ(listed.CannotOpen, row.opens ? "" : "too many keys");
        EXPECT_EQ(listed.Picture.has_value(), row.opens);
        EXPECT_EQ(ReplaySmallPicture(path, stamp, KEYPAINT_BUILD_DIR).has_value(), row.opens);
    }
}

TEST(PictureMaker, MakesThePicturesAskedForInTheBackground) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string a = temp / "a.keys", b = temp / "b.keys";
    WriteFile(a, Journal("Space g g Right*50"));
    WriteFile(b, Journal("Space b b Down*50"));
    std::vector<PictureMaker::Made> made;
    {
        PictureMaker maker(KEYPAINT_BUILD_DIR);
        maker.Ask(a, *StampOfJournal(a));
        maker.Ask(b, {1, 2});  // not the journal as it is
        for (int i = 0; i < 6000 && maker.Busy(); ++i) ::usleep(10000);
        made = maker.TakeMade();
    }
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].Path, a);
    EXPECT_EQ(made[0].Picture, Replayed("Space g g Right*50"));
    EXPECT_EQ(made[1].Path, b);
    EXPECT_EQ(made[1].Picture, std::nullopt);
}

std::tm SomeDay() {
    std::tm t{};
    t.tm_year = 2027 - 1900;
    t.tm_mday = 2;
    return t;
}

TEST(SessionTrash, TheJournalGoesToTheTrashAndItsCacheIsRemoved) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string path = temp / "2026-12-25-100803.keys";
    WriteFile(path, Journal("Space r r Right"));
    const std::string history = HistoryCachePath(path), small = SmallPictureCachePath(path);
    fs::create_directories(fs::path(history).parent_path());
    WriteFile(history, "history");
    WriteFile(small, "small");
    const SessionDeleted deleted = DeleteSession(path, temp / "Trash", SomeDay());
    ASSERT_TRUE(deleted) << deleted.Error;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(history));
    EXPECT_FALSE(fs::exists(small));
    EXPECT_EQ(ReadFile(deleted.Trashed), Journal("Space r r Right"));
    EXPECT_NE(
        ReadFile(deleted.Info)
            .find("Path=" + fs::canonical(temp.Path()).string() + "/2026-12-25-100803.keys\n"),
        std::string::npos);
    EXPECT_TRUE(ListPictures(temp.Path().string(), "").empty());

    // Put back from the trash, it is listed again.
    fs::rename(deleted.Trashed, path);
    EXPECT_EQ(Names(ListPictures(temp.Path().string(), "")),
              std::vector<std::string>{"2026-12-25-100803.keys"});
}

TEST(SessionTrash, ASessionThatCannotGoStaysWithItsCache) {
    TempFolder temp;
    OwnCache cache(temp / "cache");
    const std::string path = temp / "2026-12-25-100803.keys";
    WriteFile(path, Journal("Space r r Right"));
    const std::string small = SmallPictureCachePath(path);
    fs::create_directories(fs::path(small).parent_path());
    WriteFile(small, "small");

    // Another keypaint writes it: it holds the journal's lock.
    const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    SessionDeleted deleted = DeleteSession(path, temp / "Trash", SomeDay());
    EXPECT_TRUE(deleted.Locked);
    EXPECT_EQ(deleted.Error, "another keypaint has this picture open");
    ::close(other);

    // A trash that cannot take it.
    fs::create_directories(temp / "Full");
    WriteFile(temp / "Full/files", "a file where the folder belongs");
    deleted = DeleteSession(path, temp / "Full", SomeDay());
    EXPECT_FALSE(deleted.Locked);
    EXPECT_NE(deleted.Error.find("is not a folder"), std::string::npos) << deleted.Error;

    // Gone since the list was made.
    deleted = DeleteSession(temp / "gone.keys", temp / "Trash", SomeDay());
    EXPECT_NE(deleted.Error.find("the session is gone"), std::string::npos) << deleted.Error;

    EXPECT_EQ(ReadFile(path), Journal("Space r r Right"));
    EXPECT_EQ(ReadFile(small), "small");
}

}  // namespace
