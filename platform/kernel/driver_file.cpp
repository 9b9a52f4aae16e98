// Reads the display driver file: a magic first line, then white-space separated words with
// '#' comments. The words are fixed: "mode 640 480 16", "palette", sixteen 0xRRGGBB values,
// "end". Anything else, including trailing words, makes the file invalid.
#include "platform/kernel/driver_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::string_view DriverMagic = "keypaint-driver 1";
// The words before the colours, in the order they must come. They are compared as text, so "0640"
// is not taken for "640".
constexpr std::string_view ModeWords[] = {"mode", "640", "480", "16", "palette"};
constexpr std::string_view EndWord = "end";
constexpr std::size_t HexDigitsPerColour = 6;

// Takes an unsigned char so that bytes from 0x80 up do not turn negative. ParseDriver applies it
// to the whole file, so an accented letter is refused even in a comment.
bool IsTextByte(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns -1 for anything that is not a hex digit; both cases of letter count.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0xRRGGBB", exactly six hex digits.
std::optional<Rgb> ParseColour(std::string_view word) {
    if (word.size() != 2 + HexDigitsPerColour || word[0] != '0' ||
        (word[1] != 'x' && word[1] != 'X')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : word.substr(2)) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        // Six digits fill 24 bits, so the value cannot overflow.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // The casts keep the low eight bits of each shift: 0xAA5500 gives 0xAA, then 0x55 out of
    // 0xAA55, then 0x00.
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

// Text is a view into the bytes given to ParseDriver, not a copy, so a Word must not outlive them.
struct Word {
    std::string_view Text;
    int Line = 0;
};

// The words of `text`, comments dropped, each with its line number (the first line of `text`
// is `firstLine`).
std::vector<Word> Words(std::string_view text, int firstLine) {
    std::vector<Word> words;
    int line = firstLine;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\n') {
            // Newlines are counted only here. The comment branch stops in front of the newline and
            // leaves it to this one, so a comment does not put the line numbers out.
            ++line;
            ++i;
        } else if (IsSpace(text[i])) {
            ++i;
        } else if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // A '#' ends a word even without a space before it: "640#width" gives the word "640"
            // and a comment.
            const std::size_t start = i;
            while (i < text.size() && !IsSpace(text[i]) && text[i] != '#') ++i;
            words.push_back({text.substr(start, i - start), line});
        }
    }
    return words;
}

// Built by appending: GCC 12 at -O3 reports a false -Wrestrict on "literal" + std::string.
std::string Quoted(std::string_view word) {
    std::string quoted(1, '"');
    quoted += word;
    quoted += '"';
    return quoted;
}

std::string AtLine(int line) {
    return "line " + std::to_string(line) + ": ";
}

// Lets ParseDriver store the reason and return the empty result in one statement; a null `problem`
// means the caller wants no reason.
std::optional<DriverInfo> Refuse(std::string* problem, std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
}

}  // namespace

std::optional<DriverInfo> ParseDriver(std::string_view text, std::string* problem) {
    // The size is tested before any byte is looked at, so an oversized text costs no work.
    if (text.size() > DriverFileMaxBytes)
        return Refuse(problem,
                      "it is larger than " + std::to_string(DriverFileMaxBytes) + " bytes");
    int line = 1;
    for (char c : text) {
        if (!IsTextByte(static_cast<unsigned char>(c))) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(c));
            return Refuse(problem, AtLine(line) + "byte " + byte + " is not text");
        }
        // After the loop, `line` is one more than the number of newlines. That is the line named
        // when the file ends too soon.
        if (c == '\n') ++line;
    }

    const std::size_t lineEnd = text.find('\n');
    std::string_view first = text.substr(0, lineEnd);
    // A file with CR LF line ends is accepted: the CR is cut here, and further down it counts as
    // white space.
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    // The first line must match exactly, with no comment or trailing space, and must end in a
    // newline. Without that second test lineEnd + 1 would wrap to 0 and the first line would be
    // read again as words.
    if (first != DriverMagic || lineEnd == std::string_view::npos)
        return Refuse(problem, AtLine(1) + "it does not start with " + Quoted(DriverMagic));

    const std::vector<Word> words = Words(text.substr(lineEnd + 1), 2);
    const int lastLine = line;
    std::size_t next = 0;
    // The next word, which must be there: `what` names what belongs there.
    auto take = [&](const std::string& what) -> const Word* {
        // The pointers handed out stay valid because `words` is const and never grows.
        if (next < words.size()) return &words[next++];
        if (problem != nullptr)
            *problem = AtLine(lastLine) + "the file ends where " + what + " belongs";
        return nullptr;
    };
    for (std::string_view expected : ModeWords) {
        const Word* word = take(Quoted(expected));
        if (word == nullptr) return std::nullopt;
        if (word->Text != expected)
            return Refuse(problem, AtLine(word->Line) + Quoted(word->Text) + " where " +
                                       Quoted(expected) + " belongs");
    }
    DriverInfo info;
    // A missing value shows up as "end" in a colour's place, and an extra one where "end" belongs,
    // so both are refused with their line.
    for (int i = 0; i < ColourCount; ++i) {
        const Word* word = take("colour " + std::to_string(i) + " (0xRRGGBB)");
        if (word == nullptr) return std::nullopt;
        const std::optional<Rgb> colour = ParseColour(word->Text);
        if (!colour)
            return Refuse(problem, AtLine(word->Line) + Quoted(word->Text) + " is not colour " +
                                       std::to_string(i) + " (0xRRGGBB)");
        info.Palette[i] = *colour;
    }
    const Word* end = take(Quoted(EndWord));
    if (end == nullptr) return std::nullopt;
    if (end->Text != EndWord)
        return Refuse(problem, AtLine(end->Line) + Quoted(end->Text) + " where " + Quoted(EndWord) +
                                   " belongs");
    // Comments and blank lines may follow the end word, since Words has dropped them; any further
    // word makes the file invalid.
    if (next < words.size())
        return Refuse(problem, AtLine(words[next].Line) + Quoted(words[next].Text) + " after " +
                                   Quoted(EndWord));
    return info;
}
