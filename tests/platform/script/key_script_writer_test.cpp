// The key script writer: every keystroke of the table written back reads to the same bytes,
// pauses are written from 100 ms on to the nearest 10 ms, and a run of one key is one word with
// a repeat count, rewritten in place as the run grows.
#include "platform/script/key_script_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device/keymap.h"
#include "platform/script/key_script.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ScriptBytes(const std::string& text) {
    const KeyScript script = ParseKeyScript(text);
    EXPECT_TRUE(script.Ok) << text << ": " << script.Error.Message();
    Bytes bytes;
    for (const ScriptStep& step : script.Steps)
        for (int n = 0; n < step.Repeat; ++n)
            bytes.insert(bytes.end(), step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// The journal as a file would hold it after these bytes, each read after `idleMs`.
std::string Journal(const Bytes& bytes, std::int64_t idleMs = 0) {
    KeyScriptWriter writer;
    EditedScript script;
    for (std::uint8_t b : bytes) script.Apply(writer.Byte(b, idleMs));
    script.Apply(writer.Finish());
    return script.Text();
}

TEST(KeyScriptWriter, EveryKeystrokeOfTheTableReadsBackToItsBytes) {
    constexpr int keyCount = static_cast<int>(Key::PrintScreen) + 1;
    int written = 0;
    for (int k = 0; k < keyCount; ++k) {
        for (int m = 0; m < 32; ++m) {
            const Modifiers mods{(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0,
                                 (m & 16) != 0};
            const Bytes bytes = KeystrokeBytes(static_cast<Key>(k), mods);
            if (bytes.empty()) continue;
            SCOPED_TRACE("key " + std::to_string(k) + " modifiers " + std::to_string(m));
            const std::string word = KeystrokeWord(bytes);
            EXPECT_FALSE(word.empty());
            EXPECT_EQ(ScriptBytes(Journal(bytes)), bytes) << Journal(bytes);
            ++written;
        }
    }
    EXPECT_GT(written, 500);
}

TEST(KeyScriptWriter, WordsAreTheReadableOnes) {
    const struct {
        Bytes bytes;
        const char* line;
    } rows[] = {
        {{'r'}, "r\n"},
        {{'R'}, "R\n"},
        {{'+'}, "+\n"},
        {{'#'}, "Shift-3\n"},  // '#' would start a comment
        {{' '}, "Space\n"},
        {{0x1B}, "Esc\n"},
        {{0x0D}, "Enter\n"},
        {{0x03}, "Ctrl-c\n"},
        {{0, 0x3B}, "F1\n"},
        {{0, 0x57}, "Shift-F4\n"},
        {{0, 0x4D}, "Right\n"},
        {{0, 0x82}, "Alt-Minus\n"},
        {{0xE1}, "0xE1\n"},          // a typed accented letter
        {{0, 0xFE}, "0x00 0xFE\n"},  // no keystroke gives this pair
        {{0}, "0x00\n"},             // a scan code that never came
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(Journal(row.bytes), row.line);
        EXPECT_EQ(ScriptBytes(Journal(row.bytes)), row.bytes);
    }
}

TEST(KeyScriptWriter, PausesFrom100MsAreWrittenToTheNearest10Ms) {
    const struct {
        std::int64_t idleMs;
        std::string line;
    } rows[] = {
        {0, "r\n"},
        {99, "r\n"},
        {100, "wait:100 r\n"},
        {104, "wait:100 r\n"},
        {105, "wait:110 r\n"},
        {123456, "wait:123460 r\n"},
        {std::int64_t{3} * MaxWaitMs, "wait:" + std::to_string(MaxWaitMs) + " r\n"},  // days
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.idleMs);
        EXPECT_EQ(Journal({'r'}, row.idleMs), row.line);
        EXPECT_TRUE(ParseKeyScript(row.line).Ok);
    }
    // An extended key's pause is the one before its 0.
    KeyScriptWriter writer;
    EXPECT_FALSE(writer.Byte(0, 2500));
    EXPECT_EQ(writer.Byte(0x3B, 0)->Line, "wait:2500 F1\n");
}

TEST(KeyScriptWriter, ARunOfOneKeyIsOneWordWithACount) {
    KeyScriptWriter writer;
    EXPECT_EQ(writer.Byte('r', 0)->Line, "r\n");
    const auto second = writer.Byte('r', 0);
    EXPECT_TRUE(second->ReplacesLast);
    EXPECT_EQ(second->Line, "r*2\n");

    Bytes rights;
    for (int i = 0; i < 16; ++i) rights.insert(rights.end(), {0, 0x4D});
    EXPECT_EQ(Journal(rights), "Right*16\n");
    EXPECT_EQ(ScriptBytes(Journal(rights)), rights);

    // A pause starts a new run; a pause at the start of a run stays in front of it.
    KeyScriptWriter paused;
    EXPECT_EQ(paused.Byte('r', 500)->Line, "wait:500 r\n");
    EXPECT_EQ(paused.Byte('r', 0)->Line, "wait:500 r*2\n");
    const auto after = paused.Byte('r', 300);
    EXPECT_FALSE(after->ReplacesLast);
    EXPECT_EQ(after->Line, "wait:300 r\n");
    EXPECT_EQ(paused.Byte('g', 0)->Line, "g\n");
}

TEST(KeyScriptWriter, ARunLongerThanTheLargestCountGoesOnOnANewLine) {
    const Bytes run(MaxRepeatCount + 2, 'r');
    EXPECT_EQ(Journal(run), "r*" + std::to_string(MaxRepeatCount) + "\nr*2\n");
    EXPECT_EQ(ScriptBytes(Journal(run)), run);
}

TEST(KeyScriptWriter, AWholeScriptIsWrittenAsTheJournalWouldBe) {
    const KeyScript script =
        ParseKeyScript("wait:1200 Space r r wait:40 g wait:60 wait:50 Right Right");
    ASSERT_TRUE(script.Ok);
    // 60 + 50 ms between g and the first Right: together a pause worth writing.
    EXPECT_EQ(WriteKeyScript(script.Steps), "wait:1200 Space\nr*2\ng\nwait:110 Right*2\n");
}

}  // namespace

TEST(KeyScriptWriter, UndoAndRedoAreWrittenAsTheirWordsAndReadBack) {
    const KeyScript typed = ParseKeyScript("r Alt-Backspace wait:500 Shift-Alt-Backspace Right");
    ASSERT_TRUE(typed.Ok);
    const std::string written = WriteKeyScript(typed.Steps);
    EXPECT_EQ(written, "r\nAlt-Backspace\nwait:500 Shift-Alt-Backspace\nRight\n");

    // A 0 left waiting for its scan code goes first, as a byte of its own.
    KeyScriptWriter writer;
    EXPECT_FALSE(writer.Byte(0, 0));
    const auto edit = writer.HistoryKey(HistoryEdit::Undo, 0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->Line, "0x00\nAlt-Backspace\n");
}
