// The journal's file: it only grows, one whole word at a time, so a kill at any byte or a full
// disk at any write keeps every key before the one being written; it is private whatever the
// umask; a journal that cannot be written says so once and lets the program go on.
#include "platform/journal/journal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "platform/journal/journal_reader.h"
#include "platform/journal/sessions.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Records keys through journals on real files, then compares the bytes on disk and what
// ReadJournalText makes of them. SessionKeys is the sample session: JournalSession records it and
// notes the file's length after each keystroke, KeysWithin turns a length into the number of
// keystrokes complete by then, and FirstKeys gives the bytes those should replay to. The tests for
// a kill and for a full disk set these three against files cut at many lengths. The umask, the
// file size limit and the environment belong to the whole process, so tests that change them save
// the old value first.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The text without its comment lines: the words the journal wrote.
std::string Words(const std::string& text) {
    std::string words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("#")) words += line + "\n";
    // The loop ends every line with a newline, even a last one that had none. For "r g" it builds
    // "r g\n", and the extra newline is taken off again here.
    if (!text.empty() && text.back() != '\n' && !words.empty()) words.pop_back();
    return words;
}

Bytes BytesOf(std::string_view text) {
    const JournalText journal = ReadJournalText(text);
    EXPECT_TRUE(journal.Script.Ok) << text;
    Bytes bytes;
    // A step's bytes are added Repeat times, so a repeated key counts as often as it would be
    // pressed.
    for (const ScriptStep& step : journal.Script.Steps)
        for (int n = 0; n < step.Repeat; ++n)
            bytes.insert(bytes.end(), step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// A session's keystrokes, with a pause now and then, runs, extended keys and a long line.
struct Keystroke {
    // One byte for a plain key, 0 and a second byte for an extended one: {0, 0x4D} is recorded as
    // the word Right.
    Bytes bytes;
    // The pause before the keystroke, handed to Record with each of its bytes. 700 comes out once
    // as "wait:700", and 0 writes no word.
    std::int64_t idleMs;
};
std::vector<Keystroke> SessionKeys() {
    std::vector<Keystroke> keys = {{{' '}, 1500}, {{'r'}, 0}, {{'r'}, 0}, {{0, 0x44}, 700}};
    // Fourteen Rights overfill a line, so the journal has to break it: six stay on the first line
    // and eight go to the second.
    for (int i = 0; i < 14; ++i) keys.push_back({{0, 0x4D}, 0});
    // 0xE1 is recorded as a number, not a name. The F1 that follows is also the start of F10, so a
    // cut inside F10 can look like a whole word.
    for (const std::uint8_t c : Bytes{'g', '+', 0x1B, 'n', 0xE1}) keys.push_back({{c}, 120});
    keys.push_back({{0, 0x3B}, 0});
    return keys;
}

// 2026-12-25 10:08:03.
std::tm StartTime() {
    std::tm local{};
    // Years count from 1900 and months from 0, so 126 and 11 mean December 2026.
    local.tm_year = 126;
    local.tm_mon = 11;
    local.tm_mday = 25;
    local.tm_hour = 10;
    local.tm_min = 8;
    local.tm_sec = 3;
    return local;
}

class JournalTest : public testing::Test {
  protected:
    TempFolder temp;
    std::ostringstream errors;
    // Fixed, so that file names and header lines can be written out in full in the tests.
    std::tm started = StartTime();
};

TEST_F(JournalTest, EverySessionKeepsAPrivateFileOfItsOwnWhateverTheUmask) {
    for (const mode_t umask : {mode_t{0}, mode_t{0277}, mode_t{0777}}) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        const std::string folder = temp / ("umask" + std::to_string(umask) + "/keypaint/sessions");
        const mode_t saved = ::umask(umask);
        // All three stay open until each has recorded its key. The same start time asks for the
        // same name, so the second and third have to take -2 and -3.
        std::vector<std::unique_ptr<Journal>> windows;  // three at once, started in one second
        for (int i = 0; i < 3; ++i) {
            windows.push_back(StartSessionJournal(folder, started, errors));
            ASSERT_TRUE(windows.back());
            windows.back()->Record(static_cast<std::uint8_t>('a' + i), 0);
        }
        windows.clear();
        ::umask(saved);
        const char* names[] = {"2026-12-25-100803.keys", "2026-12-25-100803-2.keys",
                               "2026-12-25-100803-3.keys"};
        for (int i = 0; i < 3; ++i) {
            const std::string path = folder + "/" + names[i];
            // The header line comes first, then the key's word with a space after it. That space
            // shows the word is complete.
            EXPECT_EQ(ReadFile(path), "# keypaint session started 2026-12-25 10:08:03\n" +
                                          std::string(1, static_cast<char>('a' + i)) + " ");
            EXPECT_EQ(ModeOf(path), 0600u);
        }
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(temp / ("umask" + std::to_string(umask) + "/keypaint")), 0700u);
    }
    EXPECT_EQ(errors.str(), "");
}

TEST_F(JournalTest, EachKeyIsAppendedWhenItIsRecorded) {
    WriteFile(temp / "live.keys", "old words\n");
    ::chmod((temp / "live.keys").c_str(), 0644);
    // Opening has to empty the file and also narrow the 0644 it already had to 0600.
    auto journal = OpenJournal(temp / "live.keys", errors);  // --record empties it
    ASSERT_TRUE(journal);
    EXPECT_EQ(ModeOf(temp / "live.keys"), 0600u);
    std::string before = ReadFile(temp / "live.keys");
    EXPECT_EQ(before, "");
    for (const Keystroke& key : SessionKeys()) {
        // Both bytes of an extended key go in before the file is read, as one word stands for the
        // two.
        for (std::uint8_t b : key.bytes) journal->Record(b, key.idleMs);
        const std::string now = ReadFile(temp / "live.keys");
        // What was there must stay as it was, and the file must grow with each keystroke, so
        // nothing waits in memory for the next one. Two r therefore stay "r r": a count would mean
        // changing a word already written.
        EXPECT_TRUE(now.starts_with(before)) << before << "\n--\n" << now;
        EXPECT_GT(now.size(), before.size());
        before = now;
    }
    EXPECT_EQ(Words(before),
              "wait:1500 Space r r wait:700 F10 Right Right Right Right Right Right\n"
              "Right Right Right Right Right Right Right Right wait:120 g wait:120 +\n"
              "wait:120 Esc wait:120 n wait:120 0xE1 F1 ");
}

TEST_F(JournalTest, AFileWithoutANewlineAtItsEndGetsOneFirst) {
    WriteFile(temp / "b.keys", "r g");  // written by hand
    int error = 0;
    // With false the file keeps its text; JournalSession passes true and starts from an empty one.
    const int fd = OpenJournalFile(temp / "b.keys", false, error);
    ASSERT_GE(fd, 0) << error;
    // The journal is a temporary and ends with this statement, before the file is read. Without
    // the added newline the header would run into the last word as "g# keypaint".
    Journal(fd, temp / "b.keys", errors, JournalHeader("resumed", started)).Record('b', 0);
    EXPECT_EQ(ReadFile(temp / "b.keys"), "r g\n# keypaint session resumed 2026-12-25 10:08:03\nb ");
    EXPECT_EQ(errors.str(), "");
}

// A comment line (a page's room mark) goes after the keys so far, on a line of its own, after
// the header when no key came yet; the keys read back the same, even with the line between an
// extended key's two bytes.
TEST_F(JournalTest, ACommentLineGoesOnALineOfItsOwnAndLeavesTheKeysAsTheyWere) {
    const std::string mark = std::string(RoomJournalMark) + "6b657970616e742d726f6f6d2d303031";
    const std::string header = JournalHeader("started", started);
    for (const std::size_t before : {0, 1, 3, 4}) {
        SCOPED_TRACE(before);
        int error = 0;
        const std::string path = temp / (std::to_string(before) + ".keys");
        const int fd = OpenJournalFile(path, true, error);
        ASSERT_GE(fd, 0) << error;
        Bytes all;
        {
            Journal journal(fd, path, errors, header);
            const std::vector<Keystroke> keys = SessionKeys();
            std::size_t bytes = 0;
            for (std::size_t k = 0; k < keys.size(); ++k)
                for (const std::uint8_t b : keys[k].bytes) {
                    // The fourth keystroke is F10, 0 then its scan code: the line between.
                    if (bytes++ == before) journal.WriteComment(mark);
                    journal.Record(b, keys[k].idleMs);
                    all.push_back(b);
                }
        }
        const std::string text = ReadFile(path);
        EXPECT_TRUE(text.starts_with(header)) << text;
        const std::string line = '\n' + mark + '\n';
        EXPECT_NE(text.find(line), std::string::npos) << text;
        if (before == 0) {
            EXPECT_TRUE(text.starts_with(header + mark + "\n")) << text;
        }
        EXPECT_EQ(BytesOf(text), all);
    }
    EXPECT_EQ(errors.str(), "");
}

// Writes the session to `path` and gives where the file ended after each keystroke.
std::vector<std::size_t> JournalSession(const std::string& path, std::ostream& errors,
                                        const std::tm& started) {
    int error = 0;
    const int fd = OpenJournalFile(path, true, error);
    // An EXPECT, because an ASSERT returns without a value and does not compile in a function that
    // has one to give.
    EXPECT_GE(fd, 0) << path << ": " << error;
    Journal journal(fd, path, errors, JournalHeader("started", started));
    std::vector<std::size_t> ends;
    for (const Keystroke& key : SessionKeys()) {
        for (std::uint8_t b : key.bytes) journal.Record(b, key.idleMs);
        // Lengths count from the start of the file, so the 47-byte header is in each. "wait:1500
        // Space " adds 16 and the first keystroke ends at 63, the next, "r ", at 65.
        ends.push_back(ReadFile(path).size());
    }
    return ends;
}

// The bytes of the session's first `count` keystrokes.
Bytes FirstKeys(std::size_t count) {
    Bytes bytes;
    const std::vector<Keystroke> keys = SessionKeys();
    for (std::size_t i = 0; i < count; ++i)
        bytes.insert(bytes.end(), keys[i].bytes.begin(), keys[i].bytes.end());
    return bytes;
}

// A keystroke counts once its separator is in. With ends at 63 and 65, a length of 64 gives one
// key and 65 gives two.
std::size_t KeysWithin(const std::vector<std::size_t>& ends, std::size_t length) {
    return static_cast<std::size_t>(
        std::count_if(ends.begin(), ends.end(), [&](std::size_t end) { return end <= length; }));
}

TEST_F(JournalTest, AKillAtAnyByteKeepsEveryKeyBeforeTheOneBeingWritten) {
    const std::vector<std::size_t> ends = JournalSession(temp / "s.keys", errors, started);
    const std::string whole = ReadFile(temp / "s.keys");
    // The file is read after the journal is gone, so this also shows that ending a journal adds
    // nothing behind the last key.
    ASSERT_EQ(ends.back(), whole.size());
    // Runs from the empty file to the whole one, with both ends included.
    for (std::size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(whole.substr(0, length));
        const std::size_t kept = KeysWithin(ends, length);
        // A word cut to another key's word ("F1" of "F10") is dropped too.
        EXPECT_EQ(BytesOf(std::string_view(whole).substr(0, length)), FirstKeys(kept));
        EXPECT_GE(kept + 1, KeysWithin(ends, length + 1));  // at most the key being written
    }
}

TEST_F(JournalTest, AFullDiskKeepsEveryKeyWrittenBeforeIt) {
    const std::vector<std::size_t> ends = JournalSession(temp / "all.keys", errors, started);
    // A file size limit makes each write past it fall short, then fail, as a full disk does.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    for (std::size_t limit = 40; limit <= ends.back(); limit += 7) {
        SCOPED_TRACE("room for " + std::to_string(limit) + " bytes");
        const std::string path = temp / ("full" + std::to_string(limit) + ".keys");
        std::ostringstream full;
        rlimit small = saved;
        small.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &small);
        JournalSession(path, full, started);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        const std::string text = ReadFile(path);
        EXPECT_EQ(BytesOf(text), FirstKeys(KeysWithin(ends, limit)));
        EXPECT_TRUE(text.empty() || text.ends_with(' ') || text.ends_with('\n')) << text;
        const std::string said = full.str();
        if (limit < ends.back()) {
            // Once as it fills, and once at the end for the keys it never took.
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
            EXPECT_TRUE(said.starts_with("keypaint: cannot write '" + path + "'")) << said;
            EXPECT_NE(said.find("lacks the last keys"), std::string::npos) << said;
        }
    }
}

TEST_F(JournalTest, AJournalThatCannotBeWrittenSaysSoOnceAndTheRunGoesOn) {
    WriteFile(temp / "file", "");
    ::symlink((temp / "file").c_str(), (temp / "link.keys").c_str());
    // The link points to a regular file and /dev/null can be written by anyone, so both would open
    // if the journal did not look at what kind of file it is given.
    struct Case {
        const char* name;
        // Takes the stream as an argument, so that each case's message can be counted on its own.
        std::function<std::unique_ptr<Journal>(std::ostream&)> start;
        const char* says;
    } cases[] = {
        {"the folder is a file",
         [&](std::ostream& e) { return StartSessionJournal(temp / "file", started, e); },
         "is not a folder"},
        {"a folder under a file",
         [&](std::ostream& e) { return StartSessionJournal(temp / "file/keypaint", started, e); },
         "cannot make the folder"},
        {"no home", [&](std::ostream& e) { return StartSessionJournal("", started, e); },
         "no home"},
        {"a folder as the file",
         [&](std::ostream& e) { return OpenJournal(temp.Path().string(), e); }, "cannot open"},
        {"a symbolic link", [&](std::ostream& e) { return OpenJournal(temp / "link.keys", e); },
         "cannot open"},
        {"a device", [&](std::ostream& e) { return OpenJournal("/dev/null", e); }, "cannot open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream e;
        EXPECT_FALSE(c.start(e));
        const std::string said = e.str();
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    }

    // Another keypaint's file.
    auto first = OpenJournal(temp / "busy.keys", errors);
    ASSERT_TRUE(first);
    std::ostringstream busy;
    EXPECT_FALSE(OpenJournal(temp / "busy.keys", busy));
    EXPECT_NE(busy.str().find("is written by another keypaint"), std::string::npos);
}

// Another keypaint's resume renames a new file over the path between this one's open and its
// lock: the lock must end up on the file at the path, or on none.
TEST_F(JournalTest, ALockThatLandsOnAFileRenamedOverIsTakenAgainOnTheNewFile) {
    const std::string path = temp / "race.keys";
    int renames = 0;
    // Puts a new file at the path, as a resume that shortens a journal does.
    const auto renameOver = [&] {
        const std::string fresh = temp / ("fresh" + std::to_string(++renames));
        WriteFile(fresh, "fresh " + std::to_string(renames) + "\n");
        ASSERT_EQ(::rename(fresh.c_str(), path.c_str()), 0);
    };
    const struct {
        const char* name;
        bool createNew;
        int racingRenames;  // how many opens a rename follows
        int error;          // 0: the lock holds the file at the path
    } rows[] = {
        {"renamed over once", false, 1, 0},
        {"renamed over three times", false, 3, 0},
        {"renamed over at every open", false, LockAttempts, ESTALE},
        {"a new file's name taken by the rename", true, 1, EEXIST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(path);
        if (!row.createNew) WriteFile(path, "old\n");
        renames = 0;
        int error = 0;
        const int fd = OpenJournalFile(path, row.createNew, error, [&] {
            if (renames < row.racingRenames) renameOver();
        });
        if (row.error != 0) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, row.error);
            continue;
        }
        ASSERT_GE(fd, 0) << error;
        EXPECT_TRUE(StillAtPath(fd, path));
        {
            Journal journal(fd, path, errors);
            journal.Record('r', 0);
        }
        EXPECT_EQ(ReadFile(path), "fresh " + std::to_string(row.racingRenames) + "\nr ");
    }
    EXPECT_EQ(errors.str(), "");
}

TEST_F(JournalTest, StillAtPathFailsOnceTheFileIsRemovedOrReplaced) {
    const std::string path = temp / "s.keys";
    WriteFile(path, "");
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(StillAtPath(fd, path));
    ASSERT_EQ(::link(path.c_str(), (temp / "second").c_str()), 0);
    EXPECT_TRUE(StillAtPath(fd, path));  // a second name changes nothing
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_FALSE(StillAtPath(fd, path));
    WriteFile(path, "another");
    EXPECT_FALSE(StillAtPath(fd, path));
    ::close(fd);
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
    // Copied, because setenv and unsetenv may change the memory getenv points to. The check for
    // null comes first, as a std::string cannot be made from one.
    const std::string savedState =
        std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        row.state ? ::setenv("XDG_STATE_HOME", row.state, 1) : ::unsetenv("XDG_STATE_HOME");
        row.home ? ::setenv("HOME", row.home, 1) : ::unsetenv("HOME");
        // With neither variable the name is empty, and StartSessionJournal answers an empty folder
        // with "no home".
        EXPECT_EQ(JournalFolder(), row.folder);
    }
    savedState.empty() ? ::unsetenv("XDG_STATE_HOME")
                       : ::setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    savedHome.empty() ? ::unsetenv("HOME") : ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
