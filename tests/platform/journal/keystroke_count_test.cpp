// Counting a script's keystrokes, which decides whether keypaint replays it at all: every key
// counts wherever the parser put it (keystrokes in a row share one step, a repeated one holds
// its bytes once), and the cap falls between four million keystrokes and one more.
#include <gtest/gtest.h>

#include "platform/journal/journal_reader.h"

namespace {

TEST(KeystrokeCount, CountsEveryKeyHoweverTheStepsHoldIt) {
    const struct {
        const char* script;
        std::int64_t keystrokes;
    } rows[] = {
        {"", 0},
        {"r g b r g", 5},                            // one step of five bytes
        {"Right Left F1", 3},                        // extended keys: two bytes each
        {"Right*3 r", 4},                            // a count, then a run
        {"r g Right*100000 b w", 100004},            // runs on both sides of a count
        {"Alt-Backspace*2 Shift-Alt-Backspace", 3},  // undo and redo: keys without bytes
        {"wait:500 r wait:100*7 g", 2},              // pauses are no keys
        {"0x00 0x00 0x00", 2},                       // a 0 is read with the byte after it
        {"F11 r", 1},  // a key the basic read never gives types nothing
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        const KeyScript script = ParseKeyScript(row.script);
        ASSERT_TRUE(script.Ok) << script.Error.Message();
        EXPECT_EQ(KeystrokeCount(script.Steps), row.keystrokes);
    }
}

TEST(KeystrokeCount, RefusesOneKeyMoreThanTheCap) {
    ScriptStep full;  // a hundred thousand keystrokes in one step
    full.Bytes = {'q'};
    full.Repeat = MaxRepeatCount;
    ScriptStep one;
    one.Bytes = {'r'};
    ScriptStep undo;
    undo.Edit = HistoryEdit::Undo;
    ScriptStep pause;
    pause.WaitMs = 100;
    const std::vector<ScriptStep> cap(MaxReplayedKeystrokes / MaxRepeatCount, full);
    const struct {
        const char* name;
        std::vector<ScriptStep> extra;  // after the cap's worth of keys
        bool refused;
    } rows[] = {
        {"exactly the cap", {}, false},
        {"the cap and a pause", {pause}, false},
        {"one key over", {one}, true},
        {"one undo over", {undo}, true},
    };
    ASSERT_EQ(KeystrokeCount(cap), MaxReplayedKeystrokes);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<ScriptStep> steps = cap;
        steps.insert(steps.end(), row.extra.begin(), row.extra.end());
        EXPECT_EQ(TooManyKeystrokes(steps), row.refused ? "more than 4000000 keystrokes" : "");
    }
    // Runs of different keys share one step: four million and one of them in a single step.
    ScriptStep run;
    run.Bytes.assign(MaxReplayedKeystrokes + 1, 'r');
    EXPECT_EQ(TooManyKeystrokes(std::vector{run}), "more than 4000000 keystrokes");
}

}  // namespace
