// A kept session typed up to and past what a resume opens: resumed as the window resumes one (the
// journal opened and locked, its history handed to the session, the journaling device going on
// in the same file), given more keys than it has room for, and opened again afterwards, with
// the history it kept and without, on the picture and state it had.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/keystroke_budget.h"
#include "platform/journal/replaying_device.h"
#include "shell/program.h"
#include "shell/resume.h"
#include "shell/resume_journal.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// A journal of `keystrokes` keys in all: the splash's Space, then q (which draws nothing) in
// repeat counts.
std::string JournalOf(std::int64_t keystrokes) {
    std::string text = "# keypaint session started 2026-12-25 10:08:03\nwait:1500 Space\n";
    for (std::int64_t left = keystrokes - 1; left > 0; left -= MaxRepeatCount)
        text += "q*" + std::to_string(std::min<std::int64_t>(left, MaxRepeatCount)) + "\n";
    return text;
}

// The window's pass of a resumed session, with `typed` as the person's keys, kept as the window
// keeps it at the end (its history in the cache); what it ended on.
struct ResumedRun {
    std::string error;
    int cursorY = 0;
    int step = 0;
    std::unique_ptr<Screen> screen;

    ResumedRun(const std::string& path, const char* typed) {
        ResumedJournal opened = OpenResumedJournal(path, KEYPAINT_BUILD_DIR);
        error = opened.Error;
        if (!error.empty()) return;
        HeadlessDevice headless;
        EXPECT_TRUE(headless.Type(typed));
        std::ostringstream errors;
        JournalingDevice journaling(headless, [&]() -> std::unique_ptr<Journal> {
            return std::make_unique<Journal>(std::exchange(opened.Fd, -1), path, errors,
                                             "# resumed\n");
        });
        journaling.SetKeystrokeBudget(KeystrokeCount(opened.Script.Steps), "");
        ReplayingDevice replaying(journaling, opened.Script.Tail);
        Session session(replaying, KEYPAINT_BUILD_DIR);
        session.history().Resume(std::move(opened.Script.History));
        try {
            RunKeypaint(session);
        } catch (const ScriptEnded&) {
        }
        EXPECT_EQ(SaveHistory(HistoryCachePath(path), session.history().Record()), "");
        cursorY = session.state().CursorY;
        step = session.state().Step;
        screen = std::make_unique<Screen>(session.screen());
        if (opened.Fd >= 0) ::close(opened.Fd);  // no key started a journal on it
    }
};

TEST(FullPicture, ASessionTypedPastItsRoomIsKeptWhereItStoppedAndOpensAgain) {
    TempFolder temp;
    const char* cacheBefore = std::getenv("XDG_CACHE_HOME");
    const std::string before = cacheBefore != nullptr ? cacheBefore : "";
    ::setenv("XDG_CACHE_HOME", (temp / "cache").c_str(), 1);
    const struct {
        const char* name;
        std::int64_t before;
        const char* typed;
        int downs;  // the Downs the picture took
    } rows[] = {
        {"twenty Downs with room for five", DrawingKeystrokes - 5, "Down*20", 5},
        {"full from the start", DrawingKeystrokes, "Down*15", 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = temp / "s.keys";
        WriteFile(path, JournalOf(row.before));
        const int startY = ResumedRun(path, "").cursorY;
        std::remove(HistoryCachePath(path).c_str());

        const ResumedRun typed(path, row.typed);
        ASSERT_EQ(typed.error, "");
        EXPECT_EQ(typed.cursorY, startY + row.downs * typed.step);
        EXPECT_LE(KeystrokeCount(ParseKeyScript(ReadFile(path)).Steps), MaxReplayedKeystrokes);

        // With the history kept in the cache, and without it.
        for (const bool cached : {true, false}) {
            SCOPED_TRACE(cached ? "with its history" : "without its history");
            if (!cached) std::remove(HistoryCachePath(path).c_str());
            const ResumedRun again(path, "");
            ASSERT_EQ(again.error, "");
            EXPECT_EQ(again.cursorY, typed.cursorY);
            EXPECT_TRUE(*again.screen == *typed.screen);
        }
    }
    cacheBefore != nullptr ? ::setenv("XDG_CACHE_HOME", before.c_str(), 1)
                           : ::unsetenv("XDG_CACHE_HOME");
}

}  // namespace
