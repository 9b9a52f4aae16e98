// The writer finds each word by asking the script reader: the candidates are every typed
// character and key name, bare and with the modifier prefixes, and the first one that reads to
// the bytes wins. So whatever the writer writes reads back to the same bytes by construction,
// and the table needs no second copy of the keyboard.
#include "platform/script/key_script_writer.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "platform/device/keymap.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A keystroke's one or two bytes as one number, the table's key.
std::uint32_t KeystrokeKey(std::span<const std::uint8_t> bytes) {
    std::uint32_t key = static_cast<std::uint32_t>(bytes.size()) << 16;
    for (std::uint8_t b : bytes) key = (key & 0xFFFF0000u) | ((key & 0xFFu) << 8) | b;
    return key;
}

// '#' starts a comment, so it is spelled Shift-3.
bool IsCharacterWord(char c) {
    return c > ' ' && c < 0x7F && c != '#';
}

// Bare, a typed character comes first ("+", not "KpPlus"); with a modifier, letters and digits
// come first, then key names, then punctuation ("Ctrl-c", "Alt-Minus", not "Alt--").
std::map<std::uint32_t, std::string> BuildWords() {
    std::vector<std::string> alphanumerics, punctuation, names;
    for (char c = 'a'; c <= 'z'; ++c) alphanumerics.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) alphanumerics.emplace_back(1, c);
    for (char c = 'A'; c <= 'Z'; ++c) alphanumerics.emplace_back(1, c);
    for (char c = '!'; c < 0x7F; ++c) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (IsCharacterWord(c) && !alnum) punctuation.emplace_back(1, c);
    }
    for (std::string_view name : KeyNames()) names.emplace_back(name);

    constexpr std::array<const char*, 8> prefixes = {
        "", "Shift-", "Ctrl-", "Alt-", "Ctrl-Shift-", "Alt-Shift-", "Ctrl-Alt-", "Ctrl-Alt-Shift-"};
    std::map<std::uint32_t, std::string> words;
    Bytes bytes;
    auto offer = [&](const std::string& word) {
        if (KeystrokeWordBytes(word, bytes) && !bytes.empty() && bytes.size() <= 2)
            words.emplace(KeystrokeKey(bytes), word);
    };
    for (const std::string prefix : prefixes) {
        for (const std::string& base : alphanumerics) offer(prefix + base);
        if (prefix.empty())
            for (const std::string& base : punctuation) offer(base);
        for (const std::string& base : names) offer(prefix + base);
        if (!prefix.empty())
            for (const std::string& base : punctuation) offer(prefix + base);
    }
    return words;
}

std::string HexWord(std::uint8_t byte) {
    constexpr char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 15];
}

// A pause longer than a script may say (a day) is written as the longest one: the time is
// lost, never the journal.
std::string WaitPrefix(std::int64_t idleMs) {
    if (idleMs < ShortestWrittenWaitMs) return {};
    const std::int64_t rounded = std::min<std::int64_t>((idleMs + 5) / 10 * 10, MaxWaitMs);
    return "wait:" + std::to_string(rounded) + " ";
}

}  // namespace

std::string KeystrokeWord(std::span<const std::uint8_t> bytes) {
    static const std::map<std::uint32_t, std::string> words = BuildWords();
    if (bytes.empty() || bytes.size() > 2) return {};
    const auto found = words.find(KeystrokeKey(bytes));
    return found != words.end() ? found->second : std::string();
}

std::string KeyScriptWriter::Byte(std::uint8_t byte, std::int64_t idleMs) {
    if (heldZero_) {
        heldZero_ = false;
        const std::array<std::uint8_t, 2> pair = {0, byte};
        return Keystroke(pair, heldIdleMs_);
    }
    if (byte == 0) {
        heldZero_ = true;
        heldIdleMs_ = idleMs;
        return {};
    }
    return Keystroke(std::span(&byte, 1), idleMs);
}

std::string KeyScriptWriter::HistoryKey(HistoryEdit edit, std::int64_t idleMs) {
    // A 0 held for its scan code has none: it goes first, as a byte of its own.
    std::string words = Finish();
    return words + Ended(WaitPrefix(idleMs) + std::string(HistoryEditWord(edit)));
}

std::string KeyScriptWriter::Finish() {
    if (!heldZero_) return {};
    heldZero_ = false;
    return Ended(WaitPrefix(heldIdleMs_) + HexWord(0));
}

std::string KeyScriptWriter::NewLine() {
    column_ = 0;
    return "\n";
}

std::string KeyScriptWriter::CommentLine(std::string_view line) {
    const std::string before = column_ > 0 ? NewLine() : std::string();
    return before + std::string(line) + "\n";
}

std::string KeyScriptWriter::Keystroke(std::span<const std::uint8_t> bytes, std::int64_t idleMs) {
    std::string word = KeystrokeWord(bytes);
    if (word.empty()) {
        // No keystroke gives these bytes together: each one as a byte of its own.
        for (std::uint8_t b : bytes) {
            if (!word.empty()) word += ' ';
            word += HexWord(b);
        }
    }
    return Ended(WaitPrefix(idleMs) + word);
}

// The space or newline after a word is written with it: a script that ends in one ends after a
// whole word.
std::string KeyScriptWriter::Ended(std::string words) {
    column_ += words.size();
    if (column_ >= WrittenLineLength) {
        column_ = 0;
        return words + "\n";
    }
    ++column_;
    return words + " ";
}

std::string WriteKeyScript(std::span<const ScriptStep> steps) {
    KeyScriptWriter writer;
    std::string script;
    std::int64_t idle = 0;
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) {
            idle += std::int64_t{step.WaitMs} * step.Repeat;
            continue;
        }
        if (step.IsEdit()) {
            for (int n = 0; n < step.Repeat; ++n) {
                script += writer.HistoryKey(step.Edit, idle);
                idle = 0;
            }
            continue;
        }
        for (int n = 0; n < step.Repeat; ++n) {
            for (std::uint8_t byte : step.Bytes) {
                script += writer.Byte(byte, idle);
                idle = 0;
            }
        }
    }
    script += writer.Finish();
    return script;
}
