// Parses key scripts into keystroke bytes and pauses. A keystroke is named the way a user reads
// it off the keyboard; its bytes come from the same keystroke table the window uses, so a script
// types exactly what the keys would. Repeat counts stay counts, so a short script that asks for
// many keys costs no more memory than it is long.
#include "platform/script/key_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <utility>

#include "platform/device/keymap.h"

namespace {

bool StripPrefix(std::string_view& word, std::string_view prefix) {
    if (word.size() <= prefix.size() || word.substr(0, prefix.size()) != prefix) return false;
    word.remove_prefix(prefix.size());
    return true;
}

bool ParseHexByte(std::string_view word, std::uint8_t& byte) {
    if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
        return false;
    unsigned value = 0;
    const char* first = word.data() + 2;
    const char* last = word.data() + word.size();
    auto [end, error] = std::from_chars(first, last, value, 16);
    if (error != std::errc() || end != last) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One word read as a pause or a keystroke: null when it is one, else why not.
const char* ParseStep(std::string_view word, ScriptStep& step) {
    constexpr std::string_view waitPrefix = "wait:";
    if (word.substr(0, waitPrefix.size()) == waitPrefix) {
        const std::string_view digits = word.substr(waitPrefix.size());
        if (!AllDigits(digits)) return "bad pause";
        long long ms = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
        if (error != std::errc() || ms > MaxWaitMs) return "pause longer than a day in";
        step.WaitMs = static_cast<int>(ms);
        return nullptr;
    }
    step.Edit = KeystrokeWordEdit(word);
    if (step.IsEdit()) return nullptr;
    return KeystrokeWordBytes(word, step.Bytes) ? nullptr : "unknown key word";
}

// A word with its repeat count. The whole word is tried first, so `*` and `Ctrl-*` stay keys;
// otherwise the count follows the last `*` (`**3` is `*` three times).
const char* ParseWord(std::string_view word, ScriptStep& step) {
    const char* whole = ParseStep(word, step);
    const std::size_t star = word.rfind('*');
    if (whole == nullptr || star == std::string_view::npos || star == 0) return whole;
    if (const char* base = ParseStep(word.substr(0, star), step)) return base;
    const std::string_view digits = word.substr(star + 1);
    if (digits.empty()) return "missing repeat count in";
    if (!AllDigits(digits)) return "bad repeat count in";
    int count = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc() || count > MaxRepeatCount) return "repeat count above 100000 in";
    if (count == 0) return "repeat count of 0 in";
    step.Repeat = count;
    return nullptr;
}

// The key and the modifiers a keystroke word names, or nothing for a word that names none.
std::optional<std::pair<Key, Modifiers>> ParseKeystroke(std::string_view word) {
    Modifiers mods;
    for (bool stripped = true; stripped;) {
        stripped = false;
        if (StripPrefix(word, "Shift-")) stripped = mods.Shift = true;
        if (StripPrefix(word, "Ctrl-")) stripped = mods.Ctrl = true;
        if (StripPrefix(word, "Alt-")) stripped = mods.Alt = true;
    }
    if (auto named = KeyByName(word)) return std::pair(*named, mods);
    if (word.size() != 1) return std::nullopt;
    auto typed = KeyForCharacter(word[0]);
    if (!typed) return std::nullopt;
    mods.Shift = mods.Shift || typed->Shift;
    return std::pair(typed->key, mods);
}

}  // namespace

std::string ScriptError::Message() const {
    return Reason + " '" + Word + "' at line " + std::to_string(Line) + ", column " +
           std::to_string(Column);
}

bool KeystrokeWordBytes(std::string_view word, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::uint8_t raw = 0;
    if (ParseHexByte(word, raw)) {
        bytes.push_back(raw);
        return true;
    }
    const auto keystroke = ParseKeystroke(word);
    if (!keystroke) return false;
    bytes = KeystrokeBytes(keystroke->first, keystroke->second);
    return true;
}

HistoryEdit KeystrokeWordEdit(std::string_view word) {
    const auto keystroke = ParseKeystroke(word);
    if (!keystroke) return HistoryEdit::NoEdit;
    const auto [key, mods] = *keystroke;
    return HistoryEditFor(key, mods);
}

std::string_view HistoryEditWord(HistoryEdit edit) {
    switch (edit) {
        case HistoryEdit::Undo:
            return "Alt-Backspace";
        case HistoryEdit::Redo:
            return "Shift-Alt-Backspace";
        case HistoryEdit::NoEdit:
            break;
    }
    return {};
}

namespace {

// Calls `word(word, start, line, lineStart)` for each word of the text, in order, until it
// returns false: words are separated by white space, and `#` starts a comment to the end of the
// line.
template <typename Word>
void EachWord(std::string_view text, Word word) {
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
               text[i] != '#')
            ++i;
        if (!word(text.substr(start, i - start), start, line, lineStart)) return;
    }
}

}  // namespace

KeyScript ParseKeyScript(std::string_view text) {
    KeyScript script;
    std::int64_t steps = 0;
    std::string_view lastWord;  // the word read last, and what it reads as
    ScriptStep lastStep;
    EachWord(text, [&](std::string_view word, std::size_t start, int line, std::size_t lineStart) {
        const auto fail = [&](const char* reason) {
            script.Ok = false;
            script.Error = {reason, std::string(word), line,
                            static_cast<int>(start - lineStart) + 1};
            script.Steps.clear();
            return false;
        };
        // A run of one key is its word again and again: it is read once.
        if (word != lastWord) {
            lastStep = ScriptStep();
            if (const char* problem = ParseWord(word, lastStep)) return fail(problem);
            lastWord = word;
        }
        const ScriptStep& step = lastStep;
        if (!step.IsWait() && !step.IsEdit() && step.Bytes.empty()) return true;  // types nothing
        steps += step.Repeat;
        if (steps > MaxScriptSteps)
            return fail("too many keys and pauses (more than 67108864) with");
        // Keystrokes in a row share a step: the device types them alike, and a long script
        // stays about as big in memory as it is on disk.
        ScriptStep* last = script.Steps.empty() ? nullptr : &script.Steps.back();
        if (!step.IsWait() && !step.IsEdit() && step.Repeat == 1 && last && !last->IsWait() &&
            !last->IsEdit() && last->Repeat == 1)
            last->Bytes.insert(last->Bytes.end(), step.Bytes.begin(), step.Bytes.end());
        else
            script.Steps.push_back(step);
        return true;
    });
    return script;
}

ScriptUnitPlace FindScriptUnit(std::string_view text, std::uint64_t unit) {
    ScriptUnitPlace place;
    std::uint64_t taken = 0;
    std::string_view lastWord;
    std::uint64_t lastUnits = 0;
    EachWord(text, [&](std::string_view word, std::size_t start, int, std::size_t) {
        if (word != lastWord) {
            ScriptStep step;
            if (ParseWord(word, step) != nullptr) return false;
            const std::uint64_t each = step.IsWait() ? 0 : step.IsEdit() ? 1 : step.Bytes.size();
            lastUnits = each * static_cast<std::uint64_t>(step.Repeat);
            lastWord = word;
        }
        if (unit - taken < lastUnits) {
            place = {true, start, word, unit - taken};
            return false;
        }
        taken += lastUnits;
        return true;
    });
    return place;
}
