// What the Pictures screen lists and does: the sessions newest first with the one being drawn
// first of all, a small picture only for the journal it was made of (a garbled or stale one is
// made again by a replay, and kept), and a session thrown away: into the trash with its cache
// gone, or not at all when another keypaint has it open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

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

// The small picture keypaint-replay's run of the script ends on.
SmallPicture Replayed(const std::string& words) {
    const auto run = RunSession(words);
    return MakeSmallPicture(run->screen());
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
