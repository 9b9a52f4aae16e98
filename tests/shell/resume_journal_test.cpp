// The journal --resume goes on in: opened once, refused when it is not a plain file or another
// keypaint writes it, made private, and, when a cut word or a final quit has to go, cut there
// at once, the very file, with every byte before the cut as it was written.
#include "shell/resume_journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "platform/journal/journal.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// Puts journals with known contents in a temporary folder, opens them with OpenResumedJournal and
// checks the result from outside: inode numbers tell whether the path still names the same file,
// mode bits who may use it, and a second open whether it is locked. A successful open gives an Fd
// of 0 or more and an empty Error; a refused one gives -1 and a reason. The lock checks run while
// resumed.Fd is still open, since closing it would give up the lock.
struct stat StatOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

// An flock lock belongs to the open file description, so opening the path afresh conflicts even
// with a lock this same process holds. LOCK_NB makes the attempt fail with EWOULDBLOCK instead of
// waiting; if it succeeds, closing fd gives the lock up again.
bool LockedByAnother(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

constexpr const char* Mark = "# keypaint session started 2026-12-25 10:08:03\n";

TEST(ResumedJournal, IsTheFileThatWasOpenedLockedAndPrivate) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    // The space after Right marks the last word as complete, so nothing has to be cut and the file
    // can stay as it is.
    WriteFile(path, std::string(Mark) + "wait:1500 Space r r Right ");
    ::chmod(path.c_str(), 0644);
    const ino_t inode = StatOf(path).st_ino;
    ResumedJournal resumed = OpenResumedJournal(path, KEYPAINT_BUILD_DIR);
    ASSERT_EQ(resumed.Error, "");
    EXPECT_TRUE(resumed.Notes.empty());
    ASSERT_GE(resumed.Fd, 0);
    struct stat opened {};
    ASSERT_EQ(::fstat(resumed.Fd, &opened), 0);
    EXPECT_EQ(opened.st_ino, inode);  // not rewritten: the very file
    EXPECT_EQ(StatOf(path).st_mode & 0777, 0600u);
    EXPECT_TRUE(LockedByAnother(path));
    EXPECT_EQ(OpenResumedJournal(path, KEYPAINT_BUILD_DIR).Error,
              "'" + path + "' is being written by another keypaint");
    {
        std::ostringstream errors;
        Journal(resumed.Fd, path, errors, "# resumed\n").Record('g', 0);
    }
    // The old text had no final newline, so one comes before the '# resumed' line.
    EXPECT_EQ(ReadFile(path), std::string(Mark) + "wait:1500 Space r r Right \n# resumed\ng ");
}

TEST(ResumedJournal, WhatMustGoIsCutOffTheVeryFileAndEverythingBeforeItStays) {
    const std::string resumed1 = "# keypaint session resumed 2026-12-26 09:00:00\n";
    const std::string resumed2 = "# keypaint session resumed 2026-12-27 18:30:12\n";
    const struct {
        const char* name;
        std::string text;
        std::string kept;      // what the file holds before the session writes on
        std::string appended;  // and once it has written "g"
    } rows[] = {
        {"a cut word that reads as a key", std::string(Mark) + "Space r r F1",
         std::string(Mark) + "Space r r ", std::string(Mark) + "Space r r \n# resumed\ng "},
        {"a final quit", std::string(Mark) + "Space r r Esc y ", std::string(Mark) + "Space r r ",
         std::string(Mark) + "Space r r \n# resumed\ng "},
        {"a script written by hand, with comments and counts",
         "# the red box\nwait:1500 Space r*3  # red, thrice\nRight*16 Down*4 # two sides\nEsc y\n",
         "# the red box\nwait:1500 Space r*3  # red, thrice\nRight*16 Down*4 # two sides\n",
         "# the red box\nwait:1500 Space r*3  # red, thrice\nRight*16 Down*4 # two sides\n"
         "# resumed\ng "},
        {"a journal resumed twice before",
         std::string(Mark) + "Space r r \n" + resumed1 + "Right*5 \n" + resumed2 + "Down Esc y ",
         std::string(Mark) + "Space r r \n" + resumed1 + "Right*5 \n" + resumed2 + "Down ",
         std::string(Mark) + "Space r r \n" + resumed1 + "Right*5 \n" + resumed2 +
             "Down \n# resumed\ng "},
        {"the quit in the middle of a repeated word", std::string(Mark) + "Space r Esc*2 y ",
         std::string(Mark) + "Space r Esc ", std::string(Mark) + "Space r Esc \n# resumed\ng "},
        {"a final quit and a cut word after it", std::string(Mark) + "Space r r\nEsc\ny\nF",
         std::string(Mark) + "Space r r\n", std::string(Mark) + "Space r r\n# resumed\ng "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder temp;
        const std::string path = temp / "s.keys";
        WriteFile(path, row.text);
        ::chmod(path.c_str(), 0644);
        const ino_t inode = StatOf(path).st_ino;
        ResumedJournal resumed = OpenResumedJournal(path, KEYPAINT_BUILD_DIR);
        ASSERT_EQ(resumed.Error, "");
        // One note for each thing left out: the cut word, the quit.
        EXPECT_EQ(resumed.Notes.size(), row.text.ends_with("F") ? 2u : 1u);
        ASSERT_GE(resumed.Fd, 0);
        EXPECT_EQ(ReadFile(path), row.kept);
        const struct stat now = StatOf(path);
        EXPECT_EQ(now.st_ino, inode);  // cut, not written again
        EXPECT_EQ(now.st_mode & 0777, 0600u);
        EXPECT_TRUE(LockedByAnother(path));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
        {
            std::ostringstream errors;
            Journal(resumed.Fd, path, errors, "# resumed\n").Record('g', 0);
            EXPECT_EQ(errors.str(), "");
        }
        EXPECT_EQ(ReadFile(path), row.appended);
    }
}

// A second resume of the same journal renames its shortened file over the path after this one
// opened it and before this one locks it: this one must go on in the file at the path.
TEST(ResumedJournal, ALockOnAFileRenamedOverIsTakenAgainOnTheNewOne) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    WriteFile(path, std::string(Mark) + "Space r r Right ");
    bool renamed = false;
    ResumedJournal resumed = OpenResumedJournal(path, KEYPAINT_BUILD_DIR, [&] {
        if (std::exchange(renamed, true)) return;
        WriteFile(temp / "new", std::string(Mark) + "Space g ");
        ASSERT_EQ(::rename((temp / "new").c_str(), path.c_str()), 0);
    });
    ASSERT_EQ(resumed.Error, "");
    ASSERT_GE(resumed.Fd, 0);
    struct stat opened {};
    ASSERT_EQ(::fstat(resumed.Fd, &opened), 0);
    EXPECT_EQ(opened.st_ino, StatOf(path).st_ino);
    EXPECT_EQ(opened.st_nlink, 1u);
    EXPECT_TRUE(LockedByAnother(path));
    EXPECT_EQ(UnitCount(resumed.Script.Steps), 2u);  // the new file's keys, not the old five
    ::close(resumed.Fd);
}

TEST(ResumedJournal, RefusesWhatIsNotAPlainFile) {
    TempFolder temp;
    WriteFile(temp / "real.keys", "Space r\n");
    ::symlink((temp / "real.keys").c_str(), (temp / "link.keys").c_str());
    ::mkfifo((temp / "pipe.keys").c_str(), 0600);
    // Nothing writes to the pipe, so an open that waited for a writer would hang the test.
    const struct {
        std::string path;
        const char* says;
    } rows[] = {
        {temp / "link.keys", "Too many levels of symbolic links"},
        {temp.Path().string(), "Is a directory"},
        {temp / "pipe.keys", "it is not a plain file"},
        {temp / "none.keys", "No such file or directory"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const ResumedJournal resumed = OpenResumedJournal(row.path, KEYPAINT_BUILD_DIR);
        EXPECT_EQ(resumed.Fd, -1);
        EXPECT_NE(resumed.Error.find(row.says), std::string::npos) << resumed.Error;
    }
    // The link was refused without changing the file it points to.
    EXPECT_EQ(ReadFile(temp / "real.keys"), "Space r\n");
}

}  // namespace
