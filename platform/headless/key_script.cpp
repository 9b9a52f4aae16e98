// Parses key scripts into keystroke bytes and pauses. A keystroke is named the way a user reads
// it off the keyboard; its bytes come from the same keystroke table the window uses, so a script
// types exactly what the keys would.
#include "platform/headless/key_script.h"

#include <cctype>
#include <charconv>

#include "platform/keymap.h"

namespace {

constexpr int MaxWaitMs = 24 * 60 * 60 * 1000;  // a day of virtual time is plenty

// A word equal to the prefix is refused, so a successful strip leaves at least one character:
// "Ctrl--" becomes "-", while "Ctrl-" stays whole.
bool StripPrefix(std::string_view& word, std::string_view prefix) {
    if (word.size() <= prefix.size() || word.substr(0, prefix.size()) != prefix) return false;
    word.remove_prefix(prefix.size());
    return true;
}

// Takes one or two hex digits after "0x", so the value is at most 255 and the cast below loses
// nothing.
bool ParseHexByte(std::string_view word, std::uint8_t& byte) {
    if (word.size() < 3 || word.size() > 4 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X'))
        return false;
    unsigned value = 0;
    const char* first = word.data() + 2;
    const char* last = word.data() + word.size();
    auto [end, error] = std::from_chars(first, last, value, 16);
    // from_chars stops quietly at the first non-digit, so "0x1G" parses as 1 and is refused only
    // because `end` falls short.
    if (error != std::errc() || end != last) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

// On failure `ms` is left alone, so the caller's step keeps its -1 and still counts as a
// keystroke.
bool ParseWait(std::string_view word, int& ms) {
    constexpr std::string_view prefix = "wait:";
    if (word.substr(0, prefix.size()) != prefix) return false;
    word.remove_prefix(prefix.size());
    long long value = 0;
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size() || value < 0 ||
        value > MaxWaitMs)
        return false;
    ms = static_cast<int>(value);
    return true;
}

}  // namespace

std::string ScriptError::Message() const {
    return "unknown key word '" + Word + "' at line " + std::to_string(Line) + ", column " +
           std::to_string(Column);
}

// `bytes` is emptied first, so a false return leaves it empty. True with no bytes is possible too.
bool KeystrokeWordBytes(std::string_view word, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::uint8_t raw = 0;
    if (ParseHexByte(word, raw)) {
        bytes.push_back(raw);
        return true;
    }
    Modifiers mods;
    // Passes repeat until one strips nothing, which allows modifiers in any order: "Alt-Shift-F4"
    // loses "Alt-" in the first pass and "Shift-" in the second.
    for (bool stripped = true; stripped;) {
        stripped = false;
        if (StripPrefix(word, "Shift-")) stripped = mods.Shift = true;
        if (StripPrefix(word, "Ctrl-")) stripped = mods.Ctrl = true;
        if (StripPrefix(word, "Alt-")) stripped = mods.Alt = true;
    }
    Key key;
    if (auto named = KeyByName(word)) {
        key = *named;
    } else if (word.size() == 1) {
        auto typed = KeyForCharacter(word[0]);
        if (!typed) return false;
        key = typed->key;
        // A character may bring its own Shift, which is added to a written "Shift-" and never
        // cancels it.
        mods.Shift = mods.Shift || typed->Shift;
    } else {
        return false;
    }
    bytes = KeystrokeBytes(key, mods);
    return true;
}

KeyScript ParseKeyScript(std::string_view text) {
    KeyScript script;
    int line = 1;
    std::size_t lineStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            // Columns are measured from here, the first byte after the newline.
            lineStart = ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // The newline itself is left for the branch above, which counts the line.
        if (c == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        const std::size_t start = i;
        // A '#' ends a word even without a space: "r#x" is the word "r" and a comment.
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
               text[i] != '#')
            ++i;
        const std::string_view word = text.substr(start, i - start);
        ScriptStep step;
        if (ParseWait(word, step.WaitMs)) {
            script.Steps.push_back(std::move(step));
            continue;
        }
        if (!KeystrokeWordBytes(word, step.Bytes)) {
            script.Ok = false;
            // With a line starting at offset 10, a word at offset 12 is in column 3, counted in
            // bytes.
            script.Error = {std::string(word), line, static_cast<int>(start - lineStart) + 1};
            // Steps parsed before the bad word are dropped, so a refused script cannot be half
            // played.
            script.Steps.clear();
            return script;
        }
        // A known keystroke without bytes adds no step and is no error.
        if (!step.Bytes.empty()) script.Steps.push_back(std::move(step));
    }
    return script;
}
