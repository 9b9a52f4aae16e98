// The cut word is found from the end of the text: after the last space or newline, and not in
// a comment.
#include "platform/journal/journal_reader.h"

#include <algorithm>
#include <limits>

#include "platform/journal/journal.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Where line `line`, column `column` (both from 1) is in `text`.
std::size_t OffsetOf(std::string_view text, int line, int column) {
    std::size_t at = 0;
    for (int l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n') ++l;
    return at + static_cast<std::size_t>(column - 1);
}

}  // namespace

JournalText ReadJournalText(std::string_view text) {
    JournalText result;
    result.Script = ParseKeyScript(text);
    result.Kept = text.size();
    if (text.empty() || IsSpace(text.back())) return result;
    std::size_t start = text.size();
    while (start > 0 && !IsSpace(text[start - 1])) --start;
    const std::size_t newline = text.rfind('\n');
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    // A # anywhere in the last line counts as the start of a comment; cutting one short loses no
    // key, so the whole text is kept.
    if (text.substr(lineStart).find('#') != std::string_view::npos)
        return result;  // the end of a comment
    bool cut = JournaledByKeypaint(text);
    if (!result.Script.Ok) {
        const ScriptError& error = result.Script.Error;
        // A failed parse overrides the mark: the last word is dropped only when the word in error
        // runs to the very end of the text. An error further up leaves the script failed and the
        // text whole.
        cut = OffsetOf(text, error.Line, error.Column) + error.Word.size() == text.size();
    }
    if (!cut) return result;
    result.CutWord = std::string(text.substr(start));
    result.CutLine = static_cast<int>(std::count(text.begin(), text.begin() + start, '\n')) + 1;
    result.Kept = start;
    // The first parse took in the cut word, as a key or as an error, so its result cannot stand.
    result.Script = ParseKeyScript(text.substr(0, start));
    return result;
}

std::int64_t KeystrokeCount(std::span<const ScriptStep> steps) {
    constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
    std::int64_t count = 0;
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) continue;
        // An undo or a redo is a keystroke with no bytes.
        std::int64_t keys = step.IsEdit() ? 1 : 0;
        // Bytes 0, 59, 65 count 2, as the 0 takes the 59 with it; a 0 that ends the step counts
        // alone.
        for (std::size_t i = 0; i < step.Bytes.size(); ++i, ++keys)
            if (step.Bytes[i] == 0 && i + 1 < step.Bytes.size()) ++i;
        std::int64_t all = 0;
        // Either overflow ends the count at the top value, which TooManyKeystrokes refuses.
        if (__builtin_mul_overflow(keys, std::int64_t{step.Repeat}, &all) ||
            __builtin_add_overflow(count, all, &count))
            return most;
    }
    return count;
}

std::string TooManyKeystrokes(std::span<const ScriptStep> steps) {
    if (KeystrokeCount(steps) <= MaxReplayedKeystrokes) return {};
    return "more than " + std::to_string(MaxReplayedKeystrokes) + " keystrokes";
}

// A wait of 200 ms repeated 3 times adds 600.
std::int64_t PauseTotalMs(std::span<const ScriptStep> steps) {
    std::int64_t total = 0;
    for (const ScriptStep& step : steps)
        if (step.IsWait()) total += std::int64_t{step.WaitMs} * step.Repeat;
    return total;
}
