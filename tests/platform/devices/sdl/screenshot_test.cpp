// Where Print Screen puts its pictures (the XDG pictures folder, as xdg-user-dir finds it) and
// that a screenshot never replaces a file already there.
#include "platform/devices/sdl/screenshot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/device/screen.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Fixture for the tests that touch the disk. GoogleTest builds a new object for each test, so no
// test sees another's files, and each path handed to the code under test is built from root_. Only
// the home folder exists at the start; a test makes whatever else it needs, since a missing folder
// is itself one of the cases.
class Screenshots : public testing::Test {
  protected:
    void SetUp() override {
        root_ = folder_.Path();
        fs::create_directories(root_ / "home");
    }

    std::string Home() const { return (root_ / "home").string(); }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }

    // Makes the parent folders first, so a test can name a deep path in one call.
    // NeverReplacesAPicture relies on this to create its pictures folder.
    static void WriteText(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, text);
    }

    TempFolder folder_;
    fs::path root_;
};

TEST_F(Screenshots, PicturesFolderFollowsUserDirs) {
    const struct {
        const char* name;
        const char* picturesDir;  // $XDG_PICTURES_DIR
        bool configHome;          // $XDG_CONFIG_HOME set to <root>/config
        const char* userDirs;     // the user-dirs.dirs file, or nullptr for none
        std::string expected;     // "~" stands for the home folder
    } rows[] = {
        {"environment wins", "/srv/shots", false, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/srv/shots"},
        {"relative environment ignored", "shots", false, "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "~/Bilder"},
        {"home-relative line", "", false,
         "# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "~/Bilder"},
        {"absolute line", "", false, "XDG_PICTURES_DIR=\"/data/pictures\"\n", "/data/pictures"},
        {"config home", "", true, "XDG_PICTURES_DIR=\"$HOME/Images\"\n", "~/Images"},
        {"line of another form", "", false, "XDG_PICTURES_DIR=Pictures\n", "~/Pictures"},
        {"no such line", "", false, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "~/Pictures"},
        {"no file", "", false, nullptr, "~/Pictures"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one root, so both places a user-dirs.dirs can be in are emptied first.
        // Otherwise the "no file" row would read the file left by the row before it.
        fs::remove_all(Path("config"));
        fs::remove_all(Home() + "/.config");
        // In the "config home" row the file exists only under <root>/config, so "~/Images" can
        // come out only if ConfigHome is followed.
        const std::string configDir = row.configHome ? Path("config") : Home() + "/.config";
        if (row.userDirs != nullptr) WriteText(configDir + "/user-dirs.dirs", row.userDirs);

        UserFolders folders;
        folders.Home = Home();
        folders.PicturesDir = row.picturesDir;
        folders.ConfigHome = row.configHome ? Path("config") : "";
        std::string expected = row.expected;
        // The home path is known only at run time, so "~/Bilder" becomes Home() + "/Bilder" here,
        // while "/srv/shots" stays as it is.
        if (expected.starts_with("~")) expected = Home() + expected.substr(1);
        EXPECT_EQ(PicturesFolder(folders), expected);
    }
}

TEST_F(Screenshots, NeverReplacesAPicture) {
    const Screen screen;
    std::tm when{};
    // std::tm counts years from 1900 and months from 0, so 126 and 11 stand for 2026-12 in the
    // names below.
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 22;
    when.tm_hour = 10;
    when.tm_min = 35;
    when.tm_sec = 2;
    const std::string folder = Path("pictures/new/folder");
    const std::string taken = folder + "/keypaint-2026-12-22-103502.png";
    WriteText(taken, "keep me");
    // Taking the plain name and -2 leaves a gap at -1, so the two saves must fill the gap and then
    // step over a taken number.
    WriteText(folder + "/keypaint-2026-12-22-103502-2.png", "and me");

    EXPECT_EQ(SaveScreenshot(screen, folder, when).Path,
              folder + "/keypaint-2026-12-22-103502-1.png");
    // Depends on the save before it: the plain name, -1 and -2 are now all taken, which leaves -3.
    EXPECT_EQ(SaveScreenshot(screen, folder, when).Path,
              folder + "/keypaint-2026-12-22-103502-3.png");
    EXPECT_EQ(ReadFile(taken), "keep me");
    EXPECT_EQ(ReadFile(folder + "/keypaint-2026-12-22-103502-2.png"), "and me");
    EXPECT_TRUE(ReadFile(folder + "/keypaint-2026-12-22-103502-1.png").starts_with("\x89PNG"));
}

TEST_F(Screenshots, MakesTheFolderOrGivesUp) {
    const Screen screen;
    // An all-zero time is month 0, printed as 01, and day 0, printed as 00, hence
    // 1900-01-00-000000.
    const std::tm when{};
    const std::string folder = Path("a/b/c");
    const SavedScreenshot saved = SaveScreenshot(screen, folder, when);
    EXPECT_EQ(saved.Path, folder + "/keypaint-1900-01-00-000000.png");
    EXPECT_EQ(saved.Error, "");
    EXPECT_TRUE(fs::is_regular_file(saved.Path));

    // A regular file stands where a parent folder is needed, so the folder cannot be made. The
    // error has to name both the folder asked for and the system's reason.
    WriteText(Path("file"), "not a folder");
    const SavedScreenshot refused = SaveScreenshot(screen, Path("file/inside"), when);
    EXPECT_EQ(refused.Path, "");
    EXPECT_NE(refused.Error.find(Path("file/inside")), std::string::npos) << refused.Error;
    EXPECT_NE(refused.Error.find("Not a directory"), std::string::npos) << refused.Error;
}

// A disk that fills up halfway through the picture.
ssize_t FullAfterAFewBytes(int fd, const void* data, std::size_t size) {
    // Flips on every call: the first writes at most 100 bytes, the second fails with ENOSPC. The
    // value outlives a save, so a save that starts after an odd number of calls on the same thread
    // would fail at once.
    static thread_local bool wrote = false;
    wrote = !wrote;
    if (!wrote) {
        errno = ENOSPC;
        return -1;
    }
    // The bytes really reach the file, so the failure that follows leaves a partial picture for
    // the save to remove.
    return ::write(fd, data, std::min<std::size_t>(size, 100));
}

// What F12 and Print Screen can meet, and what the title and standard error are told: the
// path of the new picture, or why there is none, and never a file left behind.
TEST_F(Screenshots, EveryOutcomeIsAPictureOrAReasonAndNoHalfFile) {
    const Screen screen;
    const std::tm when{};
    struct Case {
        const char* name;
        std::string folder;
        WriteCall write;
        const char* reason;  // nullptr: saved
    };
    fs::create_directories(Path("there"));
    fs::create_directories(Path("read-only"));
    // Read and execute still let the loop below list the folder and count its entries; only
    // creating one is refused.
    fs::permissions(Path("read-only"), fs::perms::owner_read | fs::perms::owner_exec);
    const bool rootWritesAnyway = ::access(Path("read-only").c_str(), W_OK) == 0;
    WriteText(Path("a-file"), "not a folder");
    const Case cases[] = {
        {"a folder that is there", Path("there"), nullptr, nullptr},
        {"a missing folder, made", Path("missing/and/deep"), nullptr, nullptr},
        {"a file where the folder should be", Path("a-file"), nullptr, "a-file"},
        {"a file above the folder", Path("a-file/pictures"), nullptr, "Not a directory"},
        {"a full disk", Path("there"), &FullAfterAFewBytes, "No space left on device"},
        {"a read-only folder", Path("read-only"), nullptr, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reason != nullptr && std::string(c.reason) == "Permission denied" && rootWritesAnyway)
            continue;  // permissions do not stop root
        // Entries are counted before and after a refused save, so a leftover shows under any name.
        // A path that is not a folder counts as 0 both times.
        const auto before =
            fs::is_directory(c.folder) ? std::distance(fs::directory_iterator(c.folder), {}) : 0;
        const SavedScreenshot saved = SaveScreenshot(screen, c.folder, when, c.write);
        if (c.reason == nullptr) {
            EXPECT_EQ(saved.Error, "");
            EXPECT_EQ(saved.Path, c.folder + "/" + ScreenshotName(when, 0));
            EXPECT_TRUE(ReadFile(saved.Path).starts_with("\x89PNG"));
            // Leaves "there" empty again, so the full-disk row starts from the plain name too.
            fs::remove(saved.Path);
        } else {
            EXPECT_EQ(saved.Path, "");
            EXPECT_NE(saved.Error.find(c.reason), std::string::npos) << saved.Error;
            const auto after = fs::is_directory(c.folder)
                                   ? std::distance(fs::directory_iterator(c.folder), {})
                                   : 0;
            EXPECT_EQ(after, before);  // nothing half-written left
        }
    }
    EXPECT_EQ(ReadFile(Path("a-file")), "not a folder");
    // Entries cannot be deleted from a folder its owner may not write to, so the mode is put back
    // before the tree is cleaned up.
    fs::permissions(Path("read-only"), fs::perms::owner_all);
}

// The name's fields as given, zero-padded, whatever their range: a date far off or a field out
// of its usual range still makes one plain name.
TEST(ScreenshotName, IsTheDateAndTimeThenTheAttempt) {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    // Printed as 60, not carried over into 09:08:00.
    when.tm_sec = 60;  // a leap second
    // Attempt 0 adds no suffix; any other attempt here ends the name with its number.
    EXPECT_EQ(ScreenshotName(when, 0), "keypaint-2026-01-05-090760.png");
    EXPECT_EQ(ScreenshotName(when, 12), "keypaint-2026-01-05-090760-12.png");
    // 99999 + 1900 = 101899: the year grows to six digits instead of being cut to four.
    when.tm_year = 99999;
    EXPECT_EQ(ScreenshotName(when, 1), "keypaint-101899-01-05-090760-1.png");
}

}  // namespace
