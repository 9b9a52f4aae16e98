// libFuzzer target: the key script reader on any bytes, as keypaint-replay reads a script file.
// A script either parses into keystrokes and pauses, their repeat counts within the limits, or
// names the first wrong word, where it stands and why; nothing else may happen. Read back as a
// journal (--resume), at most its last word, with no space after it, is dropped, and every key
// it types is found in its word, where a resume cuts the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/journal/journal_reader.h"
#include "platform/script/key_script.h"

namespace {
void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// Where a 1-based line and column fall in the text, or npos.
std::size_t Offset(std::string_view text, int line, int column) {
    std::size_t at = 0;
    for (int l = 1; l < line; ++l) {
        at = text.find('\n', at);
        if (at == std::string_view::npos) return at;
        ++at;
    }
    return at + static_cast<std::size_t>(column) - 1;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

void CheckJournal(std::string_view text, const KeyScript& script) {
    const JournalText journal = ReadJournalText(text);
    Check(journal.Kept <= text.size());
    if (journal.CutWord.empty()) {
        Check(journal.Kept == text.size() && journal.Script.Ok == script.Ok);
        return;
    }
    Check(text.substr(journal.Kept) == journal.CutWord && !IsSpace(text.back()));
    Check(journal.Kept == 0 || IsSpace(text[journal.Kept - 1]));
    for (char c : journal.CutWord) Check(!IsSpace(c));
}
// The units of the steps (each byte, undo and redo, as often as its step repeats) are found in
// the words that type them, where those words stand: the first, one in the middle and the last;
// one past the last is in no word.
void CheckUnitPlaces(std::string_view text, const KeyScript& script) {
    std::uint64_t units = 0;
    for (const ScriptStep& step : script.Steps)
        if (!step.IsWait())
            units +=
                (step.IsEdit() ? 1 : step.Bytes.size()) * static_cast<std::uint64_t>(step.Repeat);
    for (const std::uint64_t unit : {std::uint64_t{0}, units / 2, units - 1, units}) {
        const ScriptUnitPlace place = FindScriptUnit(text, unit);
        Check(place.Found == (unit < units));
        if (!place.Found) continue;
        Check(place.Start < text.size() &&
              text.substr(place.Start, place.Word.size()) == place.Word);
        const KeyScript word = ParseKeyScript(place.Word);
        Check(word.Ok && word.Steps.size() == 1);
        const ScriptStep& step = word.Steps[0];
        const std::uint64_t wordUnits =
            (step.IsEdit() ? 1 : step.Bytes.size()) * static_cast<std::uint64_t>(step.Repeat);
        Check(place.UnitsBefore < wordUnits);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeyScript script = ParseKeyScript(text);
    CheckJournal(text, script);
    if (!script.Ok) {
        // The wrong word stands in the text at the line and column given, and a reason is
        // given for it.
        Check(script.Steps.empty() && !script.Error.Word.empty());
        Check(script.Error.Line >= 1 && script.Error.Column >= 1);
        const std::size_t at = Offset(text, script.Error.Line, script.Error.Column);
        Check(at < text.size() && text.substr(at, script.Error.Word.size()) == script.Error.Word);
        Check(!script.Error.Reason.empty());
        return 0;
    }
    std::int64_t steps = 0;
    bool lastWasKeys = false;
    for (const ScriptStep& step : script.Steps) {
        // A pause, an undo or a redo carries no bytes; a keystroke that delivers nothing is
        // dropped.
        Check(step.IsWait() || step.IsEdit() ? step.Bytes.empty() : !step.Bytes.empty());
        Check(!step.IsWait() || step.WaitMs <= MaxWaitMs);
        Check(step.Repeat >= 1 && step.Repeat <= MaxRepeatCount);
        // A repeated step is one keystroke (a character, or 0 and a scan code); keystrokes in a
        // row without a count share one step.
        if (step.Repeat > 1) Check(step.Bytes.size() <= 2);
        const bool plainKeys = !step.IsWait() && !step.IsEdit() && step.Repeat == 1;
        Check(!(plainKeys && lastWasKeys));
        lastWasKeys = plainKeys;
        steps += step.Repeat;
    }
    Check(steps <= MaxScriptSteps);
    CheckUnitPlaces(text, script);
    return 0;
}
