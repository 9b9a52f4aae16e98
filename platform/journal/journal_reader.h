// Reading a journal back: its words as a key script, less a last word a kill cut short. The
// journal writes a space or a newline with every word, so in a file keypaint journaled a last
// word with nothing after it is a cut one, even when what is left of it reads as a key ("F1"
// of "F10"); in a file written by hand it is only taken as cut when it reads as no word at all.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/script/key_script.h"

struct JournalText {
    KeyScript Script;
    std::size_t Kept = 0;  // how much of the text the script was read from
    std::string CutWord;   // the last word, when it was dropped as cut short
    int CutLine = 0;       // its line, from 1
};

JournalText ReadJournalText(std::string_view text);

// The keystrokes of a script: one per byte, an extended key's 0 and scan code together one, and
// one per undo or redo, each step's keystrokes as many times as it repeats (INT64_MAX at most,
// whatever the steps say).
std::int64_t KeystrokeCount(std::span<const ScriptStep> steps);

// The most keystrokes keypaint replays from a script it is handed (a journal to resume, a share
// link, a script for keypaint-replay): a short script can ask for tens of millions of keys with
// repeat counts, which would keep the program replaying for most of an hour, so one that asks
// for more is refused before anything is replayed, as one that cannot be read is.
constexpr std::int64_t MaxReplayedKeystrokes = 4'000'000;

// Empty, or what a script of these steps is refused for: "more than 4000000 keystrokes".
std::string TooManyKeystrokes(std::span<const ScriptStep> steps);

// The pauses of a script added up, in milliseconds: the time a person spent at it, less the
// pauses of under 100 ms the journal leaves out.
std::int64_t PauseTotalMs(std::span<const ScriptStep> steps);
