// Writing key scripts: the bytes a program read, turned back into the words keypaint-replay
// reads. The session journal writes one line per keystroke as the keystroke is read, with the
// pause before it and a repeat count for a run of the same key ("wait:1200 r", "Right*16").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/script/key_script.h"

// The word for one keystroke's bytes (a character code, or 0 and a scan code): a typed
// character ("r", "+"), a key's name ("Esc", "F1"), or a name with Shift-, Ctrl- or Alt-
// ("Ctrl-b", "Shift-F4"). Empty when no word gives exactly these bytes.
std::string KeystrokeWord(std::span<const std::uint8_t> bytes);

// A pause shorter than this is not written: it is the program's own time or a typist's.
constexpr std::int64_t ShortestWrittenWaitMs = 100;

class KeyScriptWriter {
  public:
    // What one byte changes in the script: a new line, or the last line again with its repeat
    // count one higher. Every line ends with a newline.
    struct Edit {
        std::string Line;
        bool ReplacesLast = false;
    };

    // One byte as the program read it, after `idleMs` of waiting for it. Nothing for the 0
    // that starts an extended key: its line comes with the scan code.
    std::optional<Edit> Byte(std::uint8_t byte, std::int64_t idleMs);
    // An undo or a redo typed after `idleMs` of waiting, written as its word.
    std::optional<Edit> HistoryKey(HistoryEdit edit, std::int64_t idleMs);
    // The 0 of an extended key whose scan code never came, written as a byte of its own.
    std::optional<Edit> Finish();

  private:
    std::optional<Edit> Keystroke(std::span<const std::uint8_t> bytes, std::int64_t idleMs);

    bool heldZero_ = false;
    std::int64_t heldIdleMs_ = 0;
    std::string lastPrefix_;  // the last line's pause, "wait:500 " or empty
    std::string lastWord_;    // the last line's word; empty when it cannot repeat
    int lastCount_ = 0;
};

// The text a run of edits leaves, as the journal's file holds it.
class EditedScript {
  public:
    void Apply(const std::optional<KeyScriptWriter::Edit>& edit);
    const std::string& Text() const { return text_; }

  private:
    std::string text_;
    std::size_t lastLine_ = 0;  // where the last line starts
};

// The script for a whole list of steps, as the journal would have written it (pauses of the
// steps' own lengths, shorter ones left out).
std::string WriteKeyScript(std::span<const ScriptStep> steps);
