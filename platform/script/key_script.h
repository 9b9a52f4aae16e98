// Key scripts: the words a test, a bug report or keypaint-replay uses to type at the program.
// Each word is one keystroke ("r", "Shift-F4", "Ctrl-Break", "0x1B") or a pause ("wait:500"),
// and may carry a repeat count ("Right*16": the key sixteen times); `#` starts a comment that
// runs to the end of the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/keymap.h"

// The most a word's repeat count may say, and the most keystrokes and pauses a whole script may
// come to once its counts are counted (a script of 64 MiB without counts stays below it).
constexpr int MaxRepeatCount = 100'000;
constexpr std::int64_t MaxScriptSteps = std::int64_t{1} << 26;
// The longest pause one word may ask for: a day of virtual time.
constexpr int MaxWaitMs = 24 * 60 * 60 * 1000;

// One step of a script, done `Repeat` times: the bytes of keystrokes, a pause of `WaitMs`
// milliseconds, or an undo or a redo. Keystrokes that follow each other without a pause share
// one step; a step with a repeat count holds the bytes of one keystroke.
struct ScriptStep {
    std::vector<std::uint8_t> Bytes;
    int WaitMs = -1;                         // >= 0: a pause; the step has no bytes
    int Repeat = 1;                          // 1..MaxRepeatCount
    HistoryEdit Edit = HistoryEdit::NoEdit;  // else: an undo or a redo; the step has no bytes

    bool IsWait() const { return WaitMs >= 0; }
    bool IsEdit() const { return Edit != HistoryEdit::NoEdit; }
};

struct ScriptError {
    std::string Reason;  // "unknown key word", "repeat count of 0 in", ...
    std::string Word;
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based
    // "unknown key word 'Bogus' at line 2, column 9"
    std::string Message() const;
};

struct KeyScript {
    std::vector<ScriptStep> Steps;
    bool Ok = true;
    ScriptError Error;  // the first word that is wrong, when !Ok
};

KeyScript ParseKeyScript(std::string_view text);

// Where a script's unit number `unit` (from 0) is written, counting its bytes and its undo and
// redo keys, each as often as its word repeats: the word that types it, the byte the word starts
// at, and how many of the word's own units come before it. Found is false when the script has
// fewer units or a word that is wrong before it.
struct ScriptUnitPlace {
    bool Found = false;
    std::size_t Start = 0;
    std::string_view Word;
    std::uint64_t UnitsBefore = 0;
};
ScriptUnitPlace FindScriptUnit(std::string_view text, std::uint64_t unit);

// The bytes of one keystroke word, or false for a word that names no keystroke. A keystroke the
// keyboard's basic read does not deliver (F11, Ctrl-Up, Alt-Backspace) is a known word with no
// bytes.
bool KeystrokeWordBytes(std::string_view word, std::vector<std::uint8_t>& bytes);

// Undo or Redo for the words of keypaint's own two keystrokes ("Alt-Backspace",
// "Shift-Alt-Backspace", "Alt-Shift-Backspace"), NoEdit for every other word.
HistoryEdit KeystrokeWordEdit(std::string_view word);

// The word a journal writes for an undo or a redo.
std::string_view HistoryEditWord(HistoryEdit edit);
