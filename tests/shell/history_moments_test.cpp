// A drawing's moments: every moment the history shows from its checkpoints is the picture a
// plain replay of the keys written up to it gives, the last one is the picture as it stands,
// the steps go by the runs undo takes back, and the keys written up to a moment open at once
// with the history made for them.
#include "shell/history_moments.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "core/resume_script.h"
#include "shell/program.h"
#include "tests/headless.h"
#include "tests/same_program.h"

namespace {

// A session with undos and redos, both pens, the panel and the cursor hidden and shown, and
// help windows left up long enough to blink, so that its moments fall everywhere: on a
// checkpoint, between two, inside a help window, after an undo.
std::string MixedSession(unsigned seed, int words) {
    const char* keys[] = {"Right",
                          "Down",
                          "Left",
                          "Up",
                          "End",
                          "F5",
                          "F4",
                          "F6",
                          "F7",
                          "F10",
                          "x",
                          "r",
                          "=",
                          "F2",
                          "Delete",
                          "F1 wait:300 w",
                          "Right*5",
                          "Alt-Backspace",
                          "Shift-Alt-Backspace",
                          "F1 w"};
    std::mt19937 random(seed);
    std::string script = "Space ";
    for (int i = 0; i < words; ++i) script += std::string(keys[random() % std::size(keys)]) + " ";
    return script;
}

void RunToTheEnd(Session& session) {
    RunKeypaint(session, RunOptions{.IgnoreBreak = false});
}

TEST(HistoryMoments, EveryMomentIsWhatAPlainReplayOfItsKeysDraws) {
    // The last: a help window that blinked leaves the kernel's line style solid for the band
    // drawn after it, which its moments must show as the live run drew it.
    const std::string scripts[] = {MixedSession(1, 120), MixedSession(2, 120),
                                   "Space F4 Right F1 wait:500 w Right*3 Down F1 w Down"};
    for (const std::string& script : scripts) {
        auto live = RunSession(script, [](History& h) { h.SetCheckpointSpacing(16); });
        ASSERT_TRUE(live->ended);
        const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
        ASSERT_GT(moments.Last(), 10u);
        auto shown = std::make_unique<Screen>();
        for (std::size_t at = 0; at <= moments.Last(); ++at) {
            SCOPED_TRACE(MomentText(at, moments.Last()) + " of " + script);
            ASSERT_TRUE(moments.Show(at, *shown));
            auto replayed = RunSession(moments.KeysUpTo(at));
            ASSERT_TRUE(replayed->ended);
            ASSERT_TRUE(*shown == replayed->screen());
        }
        moments.Show(moments.Last(), *shown);
        EXPECT_TRUE(*shown == live->screen()) << "the last moment is the picture as it stands";
        // The keys written up to the end are the live program, its settings too.
        ExpectSameProgram(*RunSession(moments.KeysUpTo(moments.Last()))->session, *live->session,
                          script);
    }
}

TEST(HistoryMoments, StepsGoByTheRunsUndoTakesBack) {
    // Space ends the splash; F1 and the key that closes the help window are one step.
    auto live = RunSession("Space Right*3 Down*2 F1 w r r Left");
    const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
    ASSERT_EQ(moments.Last(), 11u);
    const struct {
        std::size_t at, before, after;
    } rows[] = {
        {0, 0, 1}, {1, 0, 4},  {2, 1, 4},   {4, 1, 6},
        {6, 4, 8}, {8, 6, 10}, {10, 8, 11}, {11, 10, 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at);
        EXPECT_EQ(moments.Before(row.at), row.before);
        EXPECT_EQ(moments.After(row.at), row.after);
    }
}

TEST(HistoryMoments, TheKeysUpToAMomentOpenAtOnceWithTheirHistory) {
    const std::string script = MixedSession(3, 200);
    auto live = RunSession(script, [](History& h) { h.SetCheckpointSpacing(32); });
    const HistoryMoments moments(live->session->history().Record(), KEYPAINT_BUILD_DIR);
    const std::size_t at = moments.Last() * 2 / 3;
    const std::string keys = moments.KeysUpTo(at);
    const ResumeScript resumed = ReadResumeScript(keys, "drawn.keys", KEYPAINT_BUILD_DIR,
                                                  moments.RecordUpTo(at), RunToTheEnd);
    ASSERT_TRUE(resumed.Error.empty()) << resumed.Error;
    EXPECT_TRUE(resumed.Tail.empty()) << "the history stands for every key written";
    EXPECT_EQ(resumed.History.Present, at);
    EXPECT_GE(resumed.History.Checkpoints.size(), 2u);
}

TEST(HistoryMoments, TheMomentIsSaidWithItsThousands) {
    EXPECT_EQ(MomentText(1200, 3400), "key 1,200 of 3,400");
    EXPECT_EQ(MomentText(0, 999), "key 0 of 999");
    EXPECT_EQ(MomentText(100000, 1234567), "key 100,000 of 1,234,567");
    EXPECT_EQ(DrawnFromLine("2026-12-25-100803.keys", 5, 12),
              "# drawn from 2026-12-25-100803.keys at key 5 of 12\n");
}

}  // namespace
