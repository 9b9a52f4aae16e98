// A session drawn from a moment: its journal says where it came from and holds the keys up to
// the moment, it opens at once from the history written beside it (the picture of that moment),
// and the session it came from is left as it was; where no journal can be made, a line says why.
#include "shell/drawn_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal/sessions.h"
#include "shell/resume_journal.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/local_time.h"
#include "tests/temp_folder.h"

namespace {

// The sessions folder and the cache of a test's own.
struct Folders {
    // Declared first because the sessions path is built from it. It is also destroyed last, after
    // the destructor's body has put the variable back.
    TempFolder temp;
    std::string sessions = temp / "sessions";
    // Empty means the variable was not set, which differs from set to an empty text; the
    // destructor unsets it in the first case.
    std::optional<std::string> cacheBefore;
    Folders() {
        // The value is copied into a string here, since the pointer from getenv may not outlive
        // the setenv that follows.
        if (const char* c = std::getenv("XDG_CACHE_HOME")) cacheBefore = c;
        ::setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
    }
    ~Folders() {
        cacheBefore ? ::setenv("XDG_CACHE_HOME", cacheBefore->c_str(), 1)
                    : ::unsetenv("XDG_CACHE_HOME");
    }
};

// Draws a picture, writes a session from a moment inside it, then checks the result three ways:
// the journal's text, its entry in the list, and the screen after resuming it.
TEST(DrawnSession, HoldsTheKeysUpToTheMomentSaysWhereFromAndOpensAtOnce) {
    Folders f;
    const std::string origin = f.temp / "2026-12-24-090000.keys";
    const std::string originText = "# keypaint session started 2026-12-24 09:00:00\nSpace\n";
    WriteFile(origin, originText);
    auto live = RunSession("Space Right*40 F7 Down*40 F1 wait:300 w r r Left*20 Alt-Backspace",
                           [](History& h) { h.SetCheckpointSpacing(16); });
    const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
    // A moment short of the end, so a journal that simply copied all the keys would fail below.
    const std::size_t at = moments.Before(moments.Last());

    const DrawnSession drawn =
        WriteDrawnSession(f.sessions, LocalTime(2026, 12, 25, 10, 8, 3), origin, moments, at);
    ASSERT_TRUE(drawn.Problem.empty()) << drawn.Problem;
    // The name comes from the time passed in: 25 December 2026, 10:08:03 gives 2026-12-25-100803.
    EXPECT_EQ(std::filesystem::path(drawn.Path).filename(), "2026-12-25-100803.keys");
    const std::string text = ReadFile(drawn.Path);
    // The origin appears by its file name alone, without its folder.
    const std::string header =
        "# keypaint session started 2026-12-25 10:08:03\n"
        "# drawn from 2026-12-24-090000.keys at " +
        MomentText(at, moments.Last()) + "\n";
    EXPECT_EQ(text.substr(0, header.size()), header);
    EXPECT_EQ(text.substr(header.size()), moments.KeysUpTo(at));
    EXPECT_EQ(ReadFile(origin), originText) << "the session it came from is left as it was";
    const std::vector<KeptSession> listed = ListSessions(f.sessions, true);
    // The origin lies outside the sessions folder, so only the drawn session is listed.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].DrawnFrom, "2026-12-24 09:00:00") << "Pictures names where it came from";
    // The moment's index is also the number of keys before it, so the two must agree.
    EXPECT_EQ(listed[0].Keys, static_cast<std::int64_t>(at));

    ResumedJournal opened = OpenResumedJournal(drawn.Path, KEYPAINT_BUILD_DIR);
    ASSERT_TRUE(opened.Error.empty()) << opened.Error;
    ::close(opened.Fd);
    EXPECT_EQ(opened.Script.ReplayedUnits, 0u) << "its history stands for every key it holds";
    EXPECT_EQ(opened.Script.History.Present, at);
    // No keys are typed here, so the screen compared below comes from the resumed history alone.
    auto resumed = RunSession("", [&](History& h) { h.Resume(opened.Script.History); });
    auto moment = std::make_unique<Screen>();
    ASSERT_TRUE(moments.Show(at, *moment));
    EXPECT_TRUE(resumed->screen() == *moment);
}

// At moment 0 the journal is its two header lines and no keys. Space and Right*4 make the 5 in
// "key 0 of 5".
TEST(DrawnSession, FromBeforeTheFirstKeyItIsANewPictureThatSaysWhereFrom) {
    Folders f;
    auto live = RunSession("Space Right*4");
    const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
    // The origin's file is not created in this test: its name is enough for the header.
    const DrawnSession drawn = WriteDrawnSession(f.sessions, LocalTime(2026, 12, 25, 10, 8, 3),
                                                 f.temp / "2026-12-24-090000.keys", moments, 0);
    ASSERT_TRUE(drawn.Problem.empty()) << drawn.Problem;
    EXPECT_EQ(ReadFile(drawn.Path),
              "# keypaint session started 2026-12-25 10:08:03\n"
              "# drawn from 2026-12-24-090000.keys at key 0 of 5\n");
    ResumedJournal opened = OpenResumedJournal(drawn.Path, KEYPAINT_BUILD_DIR);
    ASSERT_TRUE(opened.Error.empty()) << opened.Error;
    ::close(opened.Fd);
    EXPECT_EQ(opened.Script.History.Present, 0u);
}

TEST(DrawnSession, WithoutASessionsFolderALineSaysWhy) {
    Folders f;
    auto live = RunSession("Space Right*4");
    const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
    // Moment 3 lies within the five keys drawn, so the empty folder alone is the cause of the
    // refusal.
    const DrawnSession drawn =
        WriteDrawnSession("", LocalTime(2026, 12, 25, 10, 8, 3), "", moments, 3);
    EXPECT_TRUE(drawn.Path.empty());
    EXPECT_EQ(drawn.Problem, "not keeping a session journal: no home folder");
}

TEST(DrawnSession, WhereASessionCameFromIsReadFromItsHeaderAlone) {
    // The second row's name ends in "-3", which is dropped from the date, and its later resume
    // line changes nothing. An origin that is not a file name comes back in its own words, up to "
    // at key". In the fifth row the line follows a key, so it is no longer header and gives
    // nothing, as does an empty text.
    const struct {
        const char* text;
        const char* from;
    } rows[] = {
        {"# keypaint session started 2026-12-25 10:08:03\n"
         "# drawn from 2026-12-24-090000.keys at key 15 of 25\nSpace\n",
         "2026-12-24 09:00:00"},
        {"# keypaint session started 2026-12-25 10:08:03\n"
         "# drawn from 2026-12-24-090000-3.keys at key 1 of 2\nSpace\n"
         "# keypaint session resumed 2026-12-26 08:00:00\nRight\n",
         "2026-12-24 09:00:00"},
        {"# keypaint session started 2026-12-25 10:08:03\n"
         "# drawn from the picture started 2026-12-24 09:00:00 at key 5 of 9\n",
         "the picture started 2026-12-24 09:00:00"},
        {"# keypaint session started 2026-12-25 10:08:03\nSpace\n", ""},
        {"# keypaint session started 2026-12-25 10:08:03\nSpace\n"
         "# drawn from 2026-12-24-090000.keys at key 15 of 25\n",
         ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        // The rows have no names, so the journal's text itself tells which one failed.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DrawnFromOf(row.text), row.from);
    }
}

}  // namespace
