// Key scripts and the headless device's clock: which bytes a word types, where an unknown word
// is reported, and when the keys after a pause arrive.
#include "platform/headless/key_script.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "platform/headless/headless_device.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Joins the bytes of all parsed steps into one list, so that a table row can be compared as a
// whole. A script that fails to parse marks the test as failed here but still returns a list, and
// the comparison in the caller then runs too.
Bytes ScriptBytes(const char* text) {
    const KeyScript script = ParseKeyScript(text);
    EXPECT_TRUE(script.Ok) << text;
    Bytes bytes;
    for (const ScriptStep& step : script.Steps)
        bytes.insert(bytes.end(), step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// A key without a character of its own types two bytes, a 0 and then a code: Left gives 0, 0x4B.
// The 0 is what keeps Ctrl-2 (0, 0x03) apart from Ctrl-Break (0x03 alone).
TEST(KeyScript, WordsTypeTheBytesOfTheirKeystrokes) {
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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.words);
        EXPECT_EQ(ScriptBytes(row.words), row.bytes);
    }
}

TEST(KeyScript, AnUnknownWordIsReportedWithItsPlace) {
    const struct {
        const char* text;
        const char* word;
        int line, column;
    } rows[] = {
        {"r g\n  Foo w", "Foo", 2, 3},
        {"Shift-", "Shift-", 1, 1},
        {"wait:", "wait:", 1, 1},
        {"wait:-5", "wait:-5", 1, 1},
        {"wait:10x", "wait:10x", 1, 1},
        {"0x100", "0x100", 1, 1},
        {"rr", "rr", 1, 1},
        {"Ctrl-Foo", "Ctrl-Foo", 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const KeyScript script = ParseKeyScript(row.text);
        EXPECT_FALSE(script.Ok);
        // Good words before the wrong one are dropped as well: the first row has r and g ahead of
        // Foo, yet no step may be left.
        EXPECT_TRUE(script.Steps.empty());
        EXPECT_EQ(script.Error.Word, row.word);
        EXPECT_EQ(script.Error.Line, row.line);
        EXPECT_EQ(script.Error.Column, row.column);
    }
}

TEST(HeadlessClock, KeysBeforeTheFirstPauseWaitFromTheStart) {
    HeadlessDevice d;
    ASSERT_TRUE(d.Type("a b wait:500 c"));
    // The test for a key does not take it; the read that follows still gets 'a'.
    EXPECT_TRUE(d.KeyWaiting());
    EXPECT_EQ(d.ReadByte(), 'a');
    d.Sleep(300);  // time spent before the last key before the pause is taken does not count
    EXPECT_EQ(d.ReadByte(), 'b');
    EXPECT_FALSE(d.KeyWaiting());
    // The pause runs from the read of 'b' at 300, so it ends at 800. This sleep stops at 799, one
    // millisecond short.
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
    // No Sleep comes before this read, so the read itself must move the clock on to 250.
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
    // With no key left the test throws instead of answering false, so a program that polls for
    // keys cannot loop forever.
    EXPECT_THROW(d.KeyWaiting(), ScriptEnded);

    // The second device reaches the end through a read, which first passes the trailing pause and
    // therefore throws at 100.
    HeadlessDevice reader;
    ASSERT_TRUE(reader.Type("a wait:100"));
    reader.ReadByte();
    EXPECT_THROW(reader.ReadByte(), ScriptEnded);
    EXPECT_EQ(reader.Now(), 100);
}

TEST(HeadlessClock, TonesAndBackgroundsAreLoggedWithTheirTimes) {
    std::ostringstream log;
    HeadlessDevice d(&log);
    d.Sleep(1000);
    d.Tone(800);
    d.Sleep(20);
    d.Tone(0);
    d.BackgroundSet(12);
    d.Print("a line");
    // A tone of 0 is logged as nosound, and printed text carries no time.
    EXPECT_EQ(log.str(), "1000 sound 800\n1020 nosound\n1020 background 12\na line\n");
}

}  // namespace
