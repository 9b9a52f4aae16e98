// Key scripts and the headless device's clock: which bytes a word types, what a repeat count
// does, where a wrong word is reported and why, and when the keys after a pause arrive.
#include "platform/script/key_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/headless/headless_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Flattens a script to the bytes it would type by writing each step out Repeat times, so a table
// row compares bytes alone and doesn't see how the parser grouped them. A refused script has no
// steps, so after the failed expectation this returns an empty list.
Bytes ScriptBytes(const char* text) {
    const KeyScript script = ParseKeyScript(text);
    EXPECT_TRUE(script.Ok) << text << ": " << script.Error.Message();
    Bytes bytes;
    for (const ScriptStep& step : script.Steps)
        for (int i = 0; i < step.Repeat; ++i)
            bytes.insert(bytes.end(), step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// What the device delivers for a script, with the time each byte was read.
std::vector<std::pair<int, std::int64_t>> Delivered(const char* text) {
    HeadlessDevice d;
    EXPECT_TRUE(d.Type(text)) << text;
    std::vector<std::pair<int, std::int64_t>> read;
    try {
        for (;;) {
            // The read and the clock need separate statements. A read that waits moves the clock
            // forward, and C++ leaves open which argument of one call is evaluated first, so Now()
            // could give the time before the wait. The loop has no exit of its own; ScriptEnded,
            // thrown when the keys run out, ends it.
            const int byte = d.ReadByte();
            read.emplace_back(byte, d.Now());
        }
    } catch (const ScriptEnded&) {
    }
    return read;
}

TEST(KeyScript, WordsTypeTheBytesOfTheirKeystrokes) {
    // Keys without a character type two bytes, a 0 and then a scan code: Left is 0, 0x4B. An empty
    // row means that the words parse but type nothing. In the row of asterisks the words give 1,
    // 0, 3 and 2 of them, six in all.
    const struct {
        const char* words;
        Bytes bytes;
    } rows[] = {
        {"r R + ; -", {'r', 'R', '+', ';', '-'}},
        {"Esc Enter Tab Space Backspace", {0x1B, 0x0D, 0x09, 0x20, 0x08}},
        {"Left Right Up Down", {0, 0x4B, 0, 0x4D, 0, 0x48, 0, 0x50}},
        {"Home End PgUp PgDn Insert Delete",
         {0, 0x47, 0, 0x4F, 0, 0x49, 0, 0x51, 0, 0x52, 0, 0x53}},
        {"F1 F10 Shift-F4 Shift-F5", {0, 0x3B, 0, 0x44, 0, 0x57, 0, 0x58}},
        {"Ctrl-B Ctrl-b Ctrl-Break Ctrl-2", {0x02, 0x02, 0x03, 0, 0x03}},
        {"Alt-Minus Alt-Equals Alt-2 Alt-F7", {0, 0x82, 0, 0x83, 0, 0x79, 0, 0x6E}},
        {"Shift-Ctrl-A Ctrl-Shift-A", {0x01, 0x01}},  // Ctrl outranks Shift, in either order
        {"KpPlus KpMinus Minus Equals", {'+', '-', '-', '='}},
        {"0x1B 0x00 0xff", {0x1B, 0x00, 0xFF}},
        {"F11 F12 Break Ctrl-Up", {}},  // keystrokes the basic read does not deliver
        {"r # a comment with Unknown words\n g", {'r', 'g'}},
        {"r#comment\ng", {'r', 'g'}},
        {"Right*3 r*2", {0, 0x4D, 0, 0x4D, 0, 0x4D, 'r', 'r'}},
        {"Right*1 Right*01", {0, 0x4D, 0, 0x4D}},
        // `*` and `Ctrl-*` (which types nothing) stay keys; `**3` is `*` three times
        {"* Ctrl-* **3 Shift-8*2", {'*', '*', '*', '*', '*', '*'}},
        {"0x1B*2 F11*5", {0x1B, 0x1B}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        EXPECT_EQ(ScriptBytes(row.words), row.bytes);
    }
}

TEST(KeyScript, AWrongWordIsReportedWithItsPlaceAndWhy) {
    // Lines and columns count from 1 and point at the start of the word: in "r g\n  Foo w", Foo
    // follows two spaces on the second line, so 2, 3. The twenty-digit numbers don't fit in 64
    // bits and must still be reported as too large, not as malformed or wrapped round to a small
    // value. An unknown key is reported ahead of its count, as in Bogus*3.
    const struct {
        const char* text;
        const char* word;
        int line, column;
        const char* reason;
    } rows[] = {
        {"r g\n  Foo w", "Foo", 2, 3, "unknown key word"},
        {"Shift-", "Shift-", 1, 1, "unknown key word"},
        {"wait:", "wait:", 1, 1, "bad pause"},
        {"wait:-5", "wait:-5", 1, 1, "bad pause"},
        {"wait:10x", "wait:10x", 1, 1, "bad pause"},
        {"wait:86400001", "wait:86400001", 1, 1, "pause longer than a day in"},
        {"r\n wait:100000000", "wait:100000000", 2, 2, "pause longer than a day in"},
        {"wait:99999999999999999999", "wait:99999999999999999999", 1, 1,
         "pause longer than a day in"},
        {"0x100", "0x100", 1, 1, "unknown key word"},
        {"rr", "rr", 1, 1, "unknown key word"},
        {"Ctrl-Foo", "Ctrl-Foo", 1, 1, "unknown key word"},
        {"Right\n\nUp Right*0", "Right*0", 3, 4, "repeat count of 0 in"},
        {"Right*", "Right*", 1, 1, "missing repeat count in"},
        {"**", "**", 1, 1, "missing repeat count in"},
        {"Right*x", "Right*x", 1, 1, "bad repeat count in"},
        {"Right*-3", "Right*-3", 1, 1, "bad repeat count in"},
        {"Right*100001", "Right*100001", 1, 1, "repeat count above 100000 in"},
        {"Right*99999999999999999999", "Right*99999999999999999999", 1, 1,
         "repeat count above 100000 in"},
        {"Bogus*3", "Bogus*3", 1, 1, "unknown key word"},
        {"*3", "*3", 1, 1, "unknown key word"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const KeyScript script = ParseKeyScript(row.text);
        EXPECT_FALSE(script.Ok);
        // One wrong word discards the whole script: the first row has two good keys before Foo,
        // and they must not be left to be typed.
        EXPECT_TRUE(script.Steps.empty());
        EXPECT_EQ(script.Error.Word, row.word);
        EXPECT_EQ(script.Error.Line, row.line);
        EXPECT_EQ(script.Error.Column, row.column);
        EXPECT_EQ(script.Error.Reason, row.reason);
    }
    // Message() puts the quoted word straight after the reason, which is why several reasons in
    // the table end in "in".
    EXPECT_EQ(ParseKeyScript("r\n  Right*0").Error.Message(),
              "repeat count of 0 in 'Right*0' at line 2, column 3");
}

TEST(KeyScript, CountsAreKeptAsCountsAndTheirSumIsBounded) {
    // The largest count is one step, not a hundred thousand.
    const KeyScript big = ParseKeyScript("Right*100000 wait:10*100000");
    ASSERT_TRUE(big.Ok);
    ASSERT_EQ(big.Steps.size(), 2u);
    EXPECT_EQ(big.Steps[0].Repeat, MaxRepeatCount);
    EXPECT_EQ(big.Steps[1].Repeat, MaxRepeatCount);

    // A short script may not ask for more keys than the longest script file could hold.
    std::string script;
    for (std::int64_t steps = 0; steps < MaxScriptSteps; steps += MaxRepeatCount)
        script += "Right*100000\n";
    const KeyScript tooMany = ParseKeyScript(script);
    ASSERT_FALSE(tooMany.Ok);
    EXPECT_EQ(tooMany.Error.Line, static_cast<int>(MaxScriptSteps / MaxRepeatCount) + 1);
    EXPECT_TRUE(tooMany.Steps.empty());
}

TEST(KeyScript, AUnitIsFoundInTheWordThatTypesIt) {
    // Units are numbered from 0 across the whole text: Space is 0, the three r's are 1 to 3, Right
    // is 4 and 5, the two undo keystrokes are 6 and 7, and Esc is 8, so 9 is past the end. An undo
    // counts as one unit although it is not a byte.
    const std::string text =
        "# F1 in a comment\nSpace r*3 wait:200 Right  # r\nF11 Alt-Backspace*2 Esc";
    const struct {
        std::uint64_t unit;
        const char* word;  // nullptr: no such unit
        std::uint64_t unitsBefore;
    } rows[] = {
        {0, "Space", 0},  // the comment types nothing
        {1, "r*3", 0},
        {3, "r*3", 2},
        {4, "Right", 0},
        {5, "Right", 1},            // an extended key: two units
        {6, "Alt-Backspace*2", 0},  // past the pause and a word that types nothing
        {7, "Alt-Backspace*2", 1},
        {8, "Esc", 0},
        {9, nullptr, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.unit);
        const ScriptUnitPlace place = FindScriptUnit(text, row.unit);
        ASSERT_EQ(place.Found, row.word != nullptr);
        if (!place.Found) continue;
        EXPECT_EQ(place.Word, row.word);
        // Start is an offset into the whole text, comments and newlines included, and Word keeps
        // its repeat count, so the two together cut out exactly what was written.
        EXPECT_EQ(text.substr(place.Start, place.Word.size()), row.word);
        EXPECT_EQ(place.UnitsBefore, row.unitsBefore);
    }
}

TEST(HeadlessClock, KeysBeforeTheFirstPauseWaitFromTheStart) {
    HeadlessDevice d;
    ASSERT_TRUE(d.Type("a b wait:500 c"));
    EXPECT_TRUE(d.KeyWaiting());
    EXPECT_EQ(d.ReadByte(), 'a');
    d.Sleep(300);  // time spent before the last key before the pause is taken does not count
    // Taking b at 300 starts the pause, so c is due at 300 + 500 = 800. The sleeps of 499 and 1
    // below test both sides of that moment.
    EXPECT_EQ(d.ReadByte(), 'b');
    EXPECT_FALSE(d.KeyWaiting());
    d.Sleep(499);
    EXPECT_FALSE(d.KeyWaiting());
    d.Sleep(1);
    EXPECT_TRUE(d.KeyWaiting());
    EXPECT_EQ(d.Now(), 800);
    EXPECT_EQ(d.ReadByte(), 'c');
}

TEST(HeadlessClock, AReadThatWaitsJumpsToTheEndOfThePause) {
    HeadlessDevice d;
    ASSERT_TRUE(d.Type("wait:250 x wait:0 y"));
    // No Sleep is needed here: the read itself moves the clock to 250. The pause of 0 before y
    // then adds nothing.
    EXPECT_EQ(d.ReadByte(), 'x');
    EXPECT_EQ(d.Now(), 250);
    EXPECT_EQ(d.ReadByte(), 'y');
    EXPECT_EQ(d.Now(), 250);
}

TEST(HeadlessClock, WhenTheKeysRunOutTheNextWaitEndsTheRun) {
    HeadlessDevice d;
    ASSERT_TRUE(d.Type("a wait:100"));
    EXPECT_EQ(d.ReadByte(), 'a');
    EXPECT_FALSE(d.KeyWaiting());  // the trailing pause lets its time pass first
    d.Sleep(100);
    EXPECT_THROW(d.KeyWaiting(), ScriptEnded);

    HeadlessDevice reader;
    ASSERT_TRUE(reader.Type("a wait:100"));
    reader.ReadByte();
    // A read with no key left still runs out the trailing pause before it throws, so the clock
    // stands at 100 and not at 0.
    EXPECT_THROW(reader.ReadByte(), ScriptEnded);
    EXPECT_EQ(reader.Now(), 100);
}

TEST(HeadlessClock, PausesInARowAddUpAndRepeatedKeysArriveOneByOne) {
    using Reads = std::vector<std::pair<int, std::int64_t>>;
    // Pauses count from the moment the key before them was taken, and a repeated pause is
    // multiplied: 100*3 puts x at 300, and 5*2 more puts y at 310.
    const struct {
        const char* script;
        Reads reads;
    } rows[] = {
        {"wait:100 wait:100 x", {{'x', 200}}},
        {"a wait:100 wait:0 wait:50 b", {{'a', 0}, {'b', 150}}},
        {"wait:100*3 x wait:5*2 y", {{'x', 300}, {'y', 310}}},
        {"x*3 wait:10 y*2", {{'x', 0}, {'x', 0}, {'x', 0}, {'y', 10}, {'y', 10}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(Delivered(row.script), row.reads);
    }
}

TEST(HeadlessClock, PausesInARowEndWhenTheirSumHasPassedHoweverSeldomTheProgramLooks) {
    const struct {
        // The keys are due at 600, and typedAt is the first poll at or after that. Polling every
        // 250 ms sees the first pause over at 500; if the second were counted from there it would
        // end at 800, and x would arrive at 1000 instead of 750.
        int pollMs;
        std::int64_t typedAt;
    } rows[] = {{250, 750}, {1000, 1000}, {10, 600}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.pollMs);
        HeadlessDevice d;
        ASSERT_TRUE(d.Type("wait:300 wait:300 x"));
        while (!d.KeyWaiting()) d.Sleep(row.pollMs);
        EXPECT_EQ(d.Now(), row.typedAt);
    }
}

TEST(HeadlessClock, TheClockHookSeesEveryStretchOfTime) {
    HeadlessDevice d;
    std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
    d.SetClockHook([&](std::int64_t from, std::int64_t to) { stretches.emplace_back(from, to); });
    ASSERT_TRUE(d.Type("a wait:100 wait:50 b"));
    d.ReadByte();
    d.Sleep(30);
    // A sleep of 0 is no stretch and must not reach the hook.
    d.Sleep(0);
    // The pauses began when a was taken at 0, so 70 ms of the first is left at 30. The read
    // reports each pause's end as a stretch of its own, 30 to 100 and 100 to 150, not one jump.
    d.ReadByte();
    EXPECT_EQ(stretches, (decltype(stretches){{0, 30}, {30, 100}, {100, 150}}));
}

TEST(HeadlessClock, TonesAndBackgroundsAreLoggedWithTheirTimes) {
    // The device is given a pointer to the log, so the log is declared first and outlives it.
    std::ostringstream log;
    HeadlessDevice d(&log);
    d.Sleep(1000);
    d.Tone(800);
    d.Sleep(20);
    d.Tone(0);
    d.BackgroundSet(12);
    d.Print("a line");
    // A tone of 0 is logged as nosound, and printed text goes in without a time.
    EXPECT_EQ(log.str(), "1000 sound 800\n1020 nosound\n1020 background 12\na line\n");
}

}  // namespace

namespace {

// What a script types, as the keyboard gives it: bytes, and "U" and "R" for the undo and redo
// keystrokes among them.
std::string Typed(const char* text) {
    HeadlessDevice d;
    EXPECT_TRUE(d.Type(text)) << text;
    std::string typed;
    for (;;) {
        // The try is inside the loop because an undo or redo comes out of ReadByte as an
        // exception, and reading must go on after it. ScriptEnded is the only way out.
        try {
            typed += static_cast<char>(d.ReadByte());
        } catch (const UndoKey& key) {
            typed += key.Edit == HistoryEdit::Redo ? 'R' : 'U';
        } catch (const ScriptEnded&) {
            return typed;
        }
    }
}

}  // namespace

TEST(KeyScript, UndoAndRedoAreKeystrokesInTheirPlaceAmongTheBytes) {
    // The expected text is a C string and ends at its first 0, so these rows keep to words that
    // type no 0 byte.
    const struct {
        const char* words;
        const char* typed;
    } rows[] = {
        {"r Alt-Backspace g", "rUg"},
        {"Shift-Alt-Backspace Alt-Shift-Backspace", "RR"},
        {"Alt-Backspace*3 w", "UUUw"},
        {"r wait:100 Alt-Backspace wait:100 Shift-Alt-Backspace", "rUR"},
        // Ctrl-Alt-Backspace is no undo, and the basic read gives nothing for it either.
        {"Ctrl-Alt-Backspace Shift-Backspace", "\b"},
    };
    for (const auto& row : rows) EXPECT_EQ(Typed(row.words), row.typed) << row.words;
}

TEST(KeyScript, AKeyTestFindsAnUndoAndTakesIt) {
    HeadlessDevice d;
    ASSERT_TRUE(d.Type("Alt-Backspace r"));
    // The throw also takes the keystroke. Were it left in place, the next test would throw again
    // instead of finding r.
    EXPECT_THROW(d.KeyWaiting(), UndoKey);
    EXPECT_TRUE(d.KeyWaiting());
    EXPECT_EQ(d.ReadByte(), 'r');
}
