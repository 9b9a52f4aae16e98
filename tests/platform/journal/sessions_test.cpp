// The kept sessions: the old layout's files moved in under their own times and never over a
// session, the list newest first with its keys and drawing time, and the N of --resume N.
#include "platform/journal/sessions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/journal/journal.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// Keeps the order of the list and drops the folders, so one comparison checks both which sessions
// are listed and in what order, wherever the temporary folder lies.
std::vector<std::string> Names(const std::vector<KeptSession>& sessions) {
    std::vector<std::string> names;
    for (const KeptSession& s : sessions)
        names.push_back(std::filesystem::path(s.Path).filename().string());
    return names;
}

// Each test gets a fixture of its own, so no file carries over from one to the next. The members
// build on one another in the order declared: `state` needs `temp`, and `folder` needs `state`.
// Nothing here creates `folder`; a test that writes into it makes it first.
class SessionsTest : public testing::Test {
  protected:
    TempFolder temp;
    std::string state = temp / "keypaint";
    std::string folder = SessionsFolder(state);
    std::ostringstream errors;
};

TEST_F(SessionsTest, TheOldFilesMoveInUnderTheirOwnTimesNeverOverASession) {
    std::filesystem::create_directories(folder);
    // Every file holds a different text, because the move gives it a new name and only the text
    // still tells which one it was.
    WriteFile(state + "/session.keys", "r\n");
    WriteFile(state + "/session.1.keys", "g\n");
    WriteFile(state + "/session-4242.keys", "b\n");
    WriteFile(state + "/session-x.keys", "not one of ours\n");
    WriteFile(state + "/session-77.keys", "");                    // a session closed at the splash
    // The journal has to stay open through the first move: being held is what keeps session-99
    // where it is.
    auto busy = OpenJournal(state + "/session-99.keys", errors);  // an old keypaint writes it
    ASSERT_TRUE(busy);
    // A kept session already has the name the first one would get.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Both the plain name and the one numbered 2 are taken for this second, so a moved file of the
    // same second has to get past two occupied names, not just one.
    WriteFile(folder + "/" + SessionFileName(local), "kept\n");
    WriteFile(folder + "/" + SessionFileName(local, 2), "kept 2\n");

    MoveOldSessions(state, folder, errors);
    EXPECT_EQ(errors.str(), "");
    for (const char* gone :
         {"session.keys", "session.1.keys", "session-4242.keys", "session-77.keys"})
        EXPECT_FALSE(std::filesystem::exists(state + "/" + gone)) << gone;
    EXPECT_TRUE(std::filesystem::exists(state + "/session-x.keys"));
    EXPECT_TRUE(std::filesystem::exists(state + "/session-99.keys"));
    EXPECT_EQ(ReadFile(folder + "/" + SessionFileName(local)), "kept\n");
    EXPECT_EQ(ReadFile(folder + "/" + SessionFileName(local, 2)), "kept 2\n");
    // Made a moment ago: each under this second's name (or the next second's), never twice.
    std::vector<std::string> texts;
    for (const KeptSession& s : ListSessions(folder, false)) texts.push_back(ReadFile(s.Path));
    // Which moved file gets which name depends on the second it was written in, so the texts are
    // compared sorted. Five remain: the two kept ones and r, g and b. There is no empty text among
    // them, so session-77 was removed and not moved.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"b\n", "g\n", "kept\n", "kept 2\n", "r\n"}));
    for (const KeptSession& s : ListSessions(folder, false)) {
        if (ReadFile(s.Path).starts_with("kept")) continue;  // the test's own
        struct stat info {};
        // The mask leaves only the permission bits: a moved journal must be readable and writable
        // by its owner alone. The two kept files are skipped above because the test wrote them
        // itself.
        ASSERT_EQ(::stat(s.Path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u) << s.Path;
    }

    busy.reset();  // that keypaint ended: the next start moves its file
    MoveOldSessions(state, folder, errors);
    EXPECT_FALSE(std::filesystem::exists(state + "/session-99.keys"));
    EXPECT_EQ(ListSessions(folder, false).size(), 5u);  // it was empty
}

TEST_F(SessionsTest, TheListIsNewestFirstWithItsKeysAndDrawingTime) {
    std::filesystem::create_directories(folder);
    // Counts as 1 + 2 + 10 = 13 keys, the repeat included, and its 1500 ms of waiting show as
    // 0:01.
    WriteFile(folder + "/2026-12-24-235959.keys",
              "# drawn from 2026-12-20-090000.keys at key 40\nwait:1500 Space r r Right*10\n");
    // The waits add up to 61000 + 3600000 = 3661000 ms, or 1:01:01. Space, F1, F1 and F10 make 4
    // keys; the unfinished last word is not counted and does not make the journal unreadable.
    WriteFile(folder + "/2026-12-25-100803.keys",
              "# keypaint session started 2026-12-25 10:08:03\nwait:61000 Space F1 F1 wait:"
              "3600000 F10 F");  // cut by a kill
    // Undo and redo count as keys: 1 + 1 + 2 + 1 = 5. Without any wait the drawing time stays
    // 0:00.
    WriteFile(folder + "/2026-12-25-100803-2.keys",
              "# keypaint session started 2026-12-25 10:08:03\n# keypaint room "
              "6b657970616e742d726f6f6d2d303031\nSpace g Alt-Backspace*2 Shift-Alt-Backspace\n");
    WriteFile(folder + "/2026-12-25-100803-10.keys", "Space Foo\n");  // not a key script
    WriteFile(folder + "/notes.txt", "not a journal");
    // The suffix alone does not make a session: a folder with it must stay out of the list, as
    // must notes.txt.
    std::filesystem::create_directory(folder + "/folder.keys");
    WriteFile(folder + "/copied.keys", "Space\n");  // a name of its own: its time is its date
    const utimbuf old{946684800, 946684800};        // 2000-01-01
    ::utime((folder + "/copied.keys").c_str(), &old);

    const std::vector<KeptSession> sessions = ListSessions(folder, true);
    // A room's journal is marked so by its second line; the others are no room's.
    EXPECT_EQ(std::count_if(sessions.begin(), sessions.end(),
                            [](const KeptSession& k) { return k.Room; }),
              1);
    EXPECT_TRUE(sessions[1].Room);
    // Within one second the higher number is the newer, compared as a number: as text, "-10" would
    // sort before "-2" and the first two would change places.
    EXPECT_EQ(Names(sessions),
              (std::vector<std::string>{"2026-12-25-100803-10.keys", "2026-12-25-100803-2.keys",
                                        "2026-12-25-100803.keys", "2026-12-24-235959.keys",
                                        "copied.keys"}));
    std::ostringstream out;
    PrintSessions(sessions, out);
    const std::string listing = out.str();
    std::istringstream lines(listing);
    std::vector<std::string> rows;
    // Each row is cut where the path begins, since the temporary folder differs from run to run;
    // the path itself is checked on its own further down.
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line.substr(0, line.find(folder)));
    ASSERT_EQ(rows.size(), 5u) << listing;
    EXPECT_EQ(rows[0], "  1  2026-12-25 10:08:03        ? keys         ?  ");
    EXPECT_EQ(rows[1], "  2  2026-12-25 10:08:03        5 keys      0:00  a room  ");
    EXPECT_EQ(rows[2], "  3  2026-12-25 10:08:03        4 keys   1:01:01  ");
    EXPECT_EQ(rows[3],
              "  4  2026-12-24 23:59:59       13 keys      0:01  from 2026-12-20 09:00:00  ");
    // Only the row's number is compared: the time given to this file falls on a different local
    // date depending on the time zone.
    EXPECT_EQ(rows[4].substr(0, 5), "  5  ");
    EXPECT_NE(listing.find(folder + "/2026-12-25-100803.keys\n"), std::string::npos) << listing;

    // A journal's own words for where it came from are not printed to the terminal.
    WriteFile(folder + "/2026-12-26-080000.keys",
              "# drawn from \x1b]0;owned\x07 at key 1\nSpace\n");
    std::ostringstream crafted;
    // Listed afresh to take in the file just added. Its origin is not a session's file name, so it
    // cannot be shown as a date the way 2026-12-20-090000.keys is, and fixed words stand in for
    // it.
    PrintSessions(ListSessions(folder, true), crafted);
    EXPECT_EQ(crafted.str().find('\x1b'), std::string::npos) << crafted.str();
    EXPECT_NE(crafted.str().find("keys      0:00  drawn from another  " + folder),
              std::string::npos)
        << crafted.str();
}

TEST_F(SessionsTest, ResumeNTakesTheNthOfTheList) {
    std::string problem;
    // The sessions folder does not exist yet: that gives an empty path and a reason, just as
    // having no session would.
    EXPECT_EQ(KeptSessionPath("", folder, problem), "");
    EXPECT_NE(problem.find("no kept session"), std::string::npos) << problem;
    std::filesystem::create_directories(folder);
    for (const char* name :
         {"2026-12-20-090000.keys", "2026-12-25-100803.keys", "2026-12-25-100803-2.keys"})
        WriteFile(folder + "/" + name, "Space\n");
    const struct {
        const char* which;
        const char* path;  // empty: there is none
    } rows[] = {
        {"1", "2026-12-25-100803-2.keys"},
        {"2", "2026-12-25-100803.keys"},
        {"3", "2026-12-20-090000.keys"},
        {"03", "2026-12-20-090000.keys"},
        {"4", ""},
        {"0", ""},
        {"99999999999999999999", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.which);
        // True for 0, 4 and the twenty-digit number too: digits alone make it a choice from the
        // list, and whether there is such a session is settled by the lookup below.
        EXPECT_TRUE(PicksAKeptSession(row.which));
        // The lookup before may have left its reason here, and a row that succeeds expects none.
        problem.clear();
        const std::string path = KeptSessionPath(row.which, folder, problem);
        if (row.path[0] == '\0') {
            EXPECT_EQ(path, "");
            EXPECT_NE(problem.find("keypaint --sessions lists 3"), std::string::npos) << problem;
        } else {
            EXPECT_EQ(path, folder + "/" + row.path);
            EXPECT_EQ(problem, "");
        }
    }
    // Anything besides digits makes it a file, so a file named 3 can still be reached as ./3.
    for (const char* file : {"./3", "3.keys", "a3", "/tmp/3", "-3"})
        EXPECT_FALSE(PicksAKeptSession(file)) << file;
}

TEST_F(SessionsTest, ResumeAloneTakesThePictureLastDrawnOn) {
    std::filesystem::create_directories(folder);
    const char* const names[] = {"2026-12-20-090000.keys", "2026-12-25-100803.keys",
                                 "2026-12-25-100803-2.keys"};
    // The last write decides, not the place in the list: with {3000, 1000, 2000} the session
    // listed third is taken. Equal times fall back to the newest by name.
    const struct {
        const char* name;
        std::vector<std::time_t> written;  // each journal's last write, in the order above
        const char* path;
    } rows[] = {
        {"all at once: the newest", {1000, 1000, 1000}, "2026-12-25-100803-2.keys"},
        {"an older one drawn on since", {3000, 1000, 2000}, "2026-12-20-090000.keys"},
        {"the newest drawn on last", {1000, 2000, 3000}, "2026-12-25-100803-2.keys"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::size_t i = 0; i < std::size(names); ++i) {
            const std::string path = folder + "/" + names[i];
            WriteFile(path, "Space r r\n");
            // Set after the file is written, as writing would put the current time back.
            const utimbuf times{row.written[i], row.written[i]};
            ::utime(path.c_str(), &times);
        }
        std::string problem;
        EXPECT_EQ(KeptSessionPath("", folder, problem), folder + "/" + row.path);
        EXPECT_EQ(problem, "");
    }
}

TEST(DrawingTime, IsMinutesAndSecondsWithHoursWhenThereAreAny) {
    // Parts of a second are cut off, not rounded: 999 ms is still 0:00. Minutes get two digits
    // only behind hours (0:07, but 1:02:03), and hours run on past a day.
    const struct {
        std::int64_t ms;
        const char* text;
    } rows[] = {
        {0, "0:00"},
        {999, "0:00"},
        {7'000, "0:07"},
        {725'000, "12:05"},
        {3'599'999, "59:59"},
        {3'723'000, "1:02:03"},
        {std::int64_t{100} * 3'600'000, "100:00:00"},
    };
    for (const auto& row : rows) EXPECT_EQ(DrawingTimeText(row.ms), row.text) << row.ms;
}

TEST(KeysText, OneKeyIsSingular) {
    // A count of -1 stands for keys that could not be counted, and reads like the listing's row
    // for a journal that is no key script.
    const struct {
        std::int64_t keys;
        const char* text;
    } rows[] = {{-1, "? keys"}, {0, "0 keys"}, {1, "1 key"}, {2, "2 keys"}, {84, "84 keys"}};
    for (const auto& row : rows) EXPECT_EQ(KeysText(row.keys), row.text) << row.keys;
}

}  // namespace
