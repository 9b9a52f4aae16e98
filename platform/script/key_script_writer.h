// Writing key scripts: the bytes a program read, turned back into the words keypaint-replay
// reads. The session journal only ever appends: each keystroke is its word, with the pause
// before it ("wait:1200 r"), and one space or newline after it, so a run of one key is that
// word again and again ("Right Right Right") and nothing written is ever rewritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/script/key_script.h"

// The word for one keystroke's bytes (a character code, or 0 and a scan code): a typed
// character ("r", "+"), a key's name ("Esc", "F1"), or a name with Shift-, Ctrl- or Alt-
// ("Ctrl-b", "Shift-F4"). Empty when no word gives exactly these bytes.
std::string KeystrokeWord(std::span<const std::uint8_t> bytes);

// A pause shorter than this is not written: it is the program's own time or a typist's.
constexpr std::int64_t ShortestWrittenWaitMs = 100;

// Lines end once they reach this many characters.
constexpr std::size_t WrittenLineLength = 64;

class KeyScriptWriter {
  public:
    // The text one byte adds at the end of the script: empty, or a keystroke's word (with the
    // pause before it) and the space or newline that ends it. A script whose last character is
    // not a space or a newline was cut in the middle of a word. Nothing for the 0 that starts
    // an extended key: its word comes with the scan code.
    std::string Byte(std::uint8_t byte, std::int64_t idleMs);
    // An undo or a redo typed after `idleMs` of waiting, written as its word.
    std::string HistoryKey(HistoryEdit edit, std::int64_t idleMs);
    // The 0 of an extended key whose scan code never came, written as a byte of its own.
    std::string Finish();
    // A newline, for a last line that has none (a file written by hand) before the next word.
    std::string NewLine();
    // A comment line (`line`, which begins with '#') after the words so far, on a line of its
    // own, with its newline.
    std::string CommentLine(std::string_view line);

  private:
    std::string Keystroke(std::span<const std::uint8_t> bytes, std::int64_t idleMs);
    std::string Ended(std::string words);

    bool heldZero_ = false;
    std::int64_t heldIdleMs_ = 0;
    std::size_t column_ = 0;  // how long the last line is so far
};

// The script for a whole list of steps, as the journal would have written it (pauses of the
// steps' own lengths, shorter ones left out).
std::string WriteKeyScript(std::span<const ScriptStep> steps);
