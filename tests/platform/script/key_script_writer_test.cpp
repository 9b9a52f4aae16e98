// The key script writer: every keystroke of the table written back reads to the same bytes,
// pauses are written from 100 ms on to the nearest 10 ms, and a run of one key is its word
// again and again, each word with the space or newline after it, lines ending near 64
// characters.
#include "platform/script/key_script_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    std::string script;
    for (std::uint8_t b : bytes) script += writer.Byte(b, idleMs);
    return script + writer.Finish();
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
        {{'r'}, "r "},
        {{'R'}, "R "},
        {{'+'}, "+ "},
        {{'#'}, "Shift-3 "},  // '#' would start a comment
        {{' '}, "Space "},
        {{0x1B}, "Esc "},
        {{0x0D}, "Enter "},
        {{0x03}, "Ctrl-c "},
        {{0, 0x3B}, "F1 "},
        {{0, 0x57}, "Shift-F4 "},
        {{0, 0x4D}, "Right "},
        {{0, 0x82}, "Alt-Minus "},
        {{0xE1}, "0xE1 "},          // a typed accented letter
        {{0, 0xFE}, "0x00 0xFE "},  // no keystroke gives this pair
        {{0}, "0x00 "},             // a scan code that never came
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
        {0, "r "},
        {99, "r "},
        {100, "wait:100 r "},
        {104, "wait:100 r "},
        {105, "wait:110 r "},
        {123456, "wait:123460 r "},
        {std::int64_t{3} * MaxWaitMs, "wait:" + std::to_string(MaxWaitMs) + " r "},  // days
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.idleMs);
        EXPECT_EQ(Journal({'r'}, row.idleMs), row.line);
        EXPECT_TRUE(ParseKeyScript(row.line).Ok);
    }
    // An extended key's pause is the one before its 0.
    KeyScriptWriter writer;
    EXPECT_EQ(writer.Byte(0, 2500), "");
    EXPECT_EQ(writer.Byte(0x3B, 0), "wait:2500 F1 ");
}

TEST(KeyScriptWriter, ARunOfOneKeyIsItsWordAgainOnLinesOfAbout64Characters) {
    Bytes rights;
    for (int i = 0; i < 16; ++i) rights.insert(rights.end(), {0, 0x4D});
    std::string eleven;
    for (int i = 0; i < 11; ++i) eleven += i == 0 ? "Right" : " Right";
    EXPECT_EQ(Journal(rights), eleven + "\nRight Right Right Right Right ");
    EXPECT_EQ(ScriptBytes(Journal(rights)), rights);

    // A pause stays in front of its key.
    KeyScriptWriter paused;
    EXPECT_EQ(paused.Byte('r', 500), "wait:500 r ");
    EXPECT_EQ(paused.Byte('r', 0), "r ");
    EXPECT_EQ(paused.Byte('r', 300), "wait:300 r ");
}

TEST(KeyScriptWriter, ARunLongerThanTheLargestCountReadsBack) {
    const Bytes run(MaxRepeatCount + 2, 'r');
    const std::string script = Journal(run);
    EXPECT_EQ(ScriptBytes(script), run);
    std::size_t longest = 0;
    for (std::size_t at = 0, next = 0; at < script.size(); at = next + 1) {
        next = std::min(script.find('\n', at), script.size());
        longest = std::max(longest, next - at);
    }
    EXPECT_LE(longest, WrittenLineLength + 1);
}

TEST(KeyScriptWriter, AWholeScriptIsWrittenAsTheJournalWouldBe) {
    const KeyScript script =
        ParseKeyScript("wait:1200 Space r r wait:40 g wait:60 wait:50 Right Right");
    ASSERT_TRUE(script.Ok);
    // 60 + 50 ms between g and the first Right: together a pause worth writing.
    EXPECT_EQ(WriteKeyScript(script.Steps), "wait:1200 Space r r g wait:110 Right Right ");
}

TEST(KeyScriptWriter, UndoAndRedoAreWrittenAsTheirWordsAndReadBack) {
    const KeyScript typed = ParseKeyScript("r Alt-Backspace wait:500 Shift-Alt-Backspace Right");
    ASSERT_TRUE(typed.Ok);
    const std::string written = WriteKeyScript(typed.Steps);
    EXPECT_EQ(written, "r Alt-Backspace wait:500 Shift-Alt-Backspace Right ");

    // A 0 left waiting for its scan code goes first, as a byte of its own.
    KeyScriptWriter writer;
    EXPECT_EQ(writer.Byte(0, 0), "");
    EXPECT_EQ(writer.HistoryKey(HistoryEdit::Undo, 0), "0x00 Alt-Backspace ");
}

}  // namespace
