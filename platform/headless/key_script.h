// Key scripts: the words a test, a bug report or keypaint-replay uses to type at the program.
// Each word is one keystroke ("r", "Shift-F4", "Ctrl-Break", "0x1B") or a pause ("wait:500");
// `#` starts a comment that runs to the end of the line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One step of a script: the bytes of one keystroke, or a pause of `WaitMs` milliseconds.
struct ScriptStep {
    std::vector<std::uint8_t> Bytes;
    int WaitMs = -1;  // >= 0: a pause; the step has no bytes

    bool IsWait() const { return WaitMs >= 0; }
};

struct ScriptError {
    std::string Word;
    int Line = 0;    // 1-based
    int Column = 0;  // 1-based
    std::string Message() const;
};

struct KeyScript {
    std::vector<ScriptStep> Steps;
    bool Ok = true;
    ScriptError Error;  // the first unknown word, when !Ok
};

KeyScript ParseKeyScript(std::string_view text);

// The bytes of one keystroke word, or false for a word that names no keystroke. A keystroke the
// keyboard's basic read does not deliver (F11, Ctrl-Up) is a known word with no bytes.
bool KeystrokeWordBytes(std::string_view word, std::vector<std::uint8_t>& bytes);
