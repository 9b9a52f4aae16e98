// The session journal's file: where it goes, the one generation it keeps, a second keypaint's
// own file, runs rewritten in place on the disk, and journals that cannot be written, which
// say so once and let the program go on.
#include "platform/journal/journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// Records the bytes with no pauses.
void Type(Journal& journal, std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) journal.Record(b, 0);
}

class JournalFolderTest : public testing::Test {
  protected:
    TempFolder temp;
    std::string folder = temp / "state/keypaint";
    std::ostringstream errors;
};

TEST_F(JournalFolderTest, TheFolderIsMadePrivateAndTheLastSessionIsKeptOnce) {
    {
        auto journal = StartSessionJournal(folder, errors);
        ASSERT_TRUE(journal);
        Type(*journal, {'r', 'r', 0, 0x4D});
    }
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadFile(folder + "/session.keys"), "r*2\nRight\n");

    for (std::uint8_t key : {'g', 'b'}) {
        auto journal = StartSessionJournal(folder, errors);
        ASSERT_TRUE(journal);
        journal->Record(key, 1500);
    }
    EXPECT_EQ(ReadFile(folder + "/session.keys"), "wait:1500 b\n");
    EXPECT_EQ(ReadFile(folder + "/session.1.keys"), "wait:1500 g\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/session.2.keys"));
    EXPECT_EQ(errors.str(), "");
}

TEST_F(JournalFolderTest, ASecondKeypaintKeepsAFileOfItsOwn) {
    auto first = StartSessionJournal(folder, errors);
    ASSERT_TRUE(first);
    Type(*first, {'r'});
    auto second = StartSessionJournal(folder, errors);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Path(), folder + "/session-" + std::to_string(::getpid()) + ".keys");
    Type(*second, {'g'});
    Type(*first, {'b'});
    second.reset();
    first.reset();
    EXPECT_EQ(ReadFile(folder + "/session.keys"), "r\nb\n");
    EXPECT_EQ(ReadFile(folder + "/session-" + std::to_string(::getpid()) + ".keys"), "g\n");
    EXPECT_FALSE(std::filesystem::exists(folder + "/session.1.keys"));
    EXPECT_TRUE(WrittenByAnotherKeypaint(folder + "/session-" + std::to_string(::getpid()) +
                                         ".keys") == false);
}

TEST_F(JournalFolderTest, EachKeyIsInTheFileWhenItIsRecorded) {
    auto journal = OpenJournal(temp / "live.keys", false, errors);
    ASSERT_TRUE(journal);
    EXPECT_TRUE(WrittenByAnotherKeypaint(temp / "live.keys"));
    const char* expected[] = {"r\n", "r*2\n", "r*3\n", "r*3\nEsc\n"};
    const std::uint8_t keys[] = {'r', 'r', 'r', 0x1B};
    for (int i = 0; i < 4; ++i) {
        journal->Record(keys[i], 0);
        EXPECT_EQ(ReadFile(temp / "live.keys"), expected[i]);
    }
    // The 0 of an extended key waits for its scan code.
    journal->Record(0, 0);
    EXPECT_EQ(ReadFile(temp / "live.keys"), "r*3\nEsc\n");
    journal->Record(0x3B, 0);
    EXPECT_EQ(ReadFile(temp / "live.keys"), "r*3\nEsc\nF1\n");
}

TEST_F(JournalFolderTest, RecordEmptiesTheFileAndResumeWritesAfterItsLastLine) {
    WriteFile(temp / "a.keys", "old words\n");
    OpenJournal(temp / "a.keys", false, errors)->Record('r', 0);
    EXPECT_EQ(ReadFile(temp / "a.keys"), "r\n");

    WriteFile(temp / "b.keys", "r g");  // written by hand, no newline at the end
    OpenJournal(temp / "b.keys", true, errors)->Record('b', 0);
    EXPECT_EQ(ReadFile(temp / "b.keys"), "r g\nb\n");
    EXPECT_EQ(errors.str(), "");
}

TEST_F(JournalFolderTest, AJournalThatCannotBeWrittenSaysSoOnceAndTheRunGoesOn) {
    WriteFile(temp / "file", "");
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Journal>(std::ostream&)> start;
        const char* says;
    } cases[] = {
        {"the folder is a file",
         [&](std::ostream& e) { return StartSessionJournal(temp / "file", e); }, "is not a folder"},
        {"a folder under a file",
         [&](std::ostream& e) { return StartSessionJournal(temp / "file/keypaint", e); },
         "cannot make the folder"},
        {"no home", [&](std::ostream& e) { return StartSessionJournal("", e); }, "no home"},
        {"a folder as the file",
         [&](std::ostream& e) { return OpenJournal(temp.Path().string(), false, e); },
         "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream e;
        EXPECT_FALSE(c.start(e));
        const std::string said = e.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }

    // A full disk: the first key fails, says so once, and the rest pass by unwritten.
    std::ostringstream full;
    auto journal = OpenJournal("/dev/full", true, full);
    ASSERT_TRUE(journal);
    for (int i = 0; i < 100; ++i) journal->Record('r', 0);
    EXPECT_FALSE(journal->Keeping());
    const std::string said = full.str();
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST(JournalFolderName, FollowsXdgStateHomeThenHome) {
    const struct {
        const char* state;
        const char* home;
        const char* folder;
    } rows[] = {
        {"/x/state", "/home/u", "/x/state/keypaint"},
        {nullptr, "/home/u", "/home/u/.local/state/keypaint"},
        {"relative", "/home/u", "/home/u/.local/state/keypaint"},  // not absolute: ignored
        {nullptr, nullptr, ""},
    };
    const std::string savedState =
        std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        row.state ? ::setenv("XDG_STATE_HOME", row.state, 1) : ::unsetenv("XDG_STATE_HOME");
        row.home ? ::setenv("HOME", row.home, 1) : ::unsetenv("HOME");
        EXPECT_EQ(JournalFolder(), row.folder);
    }
    savedState.empty() ? ::unsetenv("XDG_STATE_HOME")
                       : ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    savedHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
