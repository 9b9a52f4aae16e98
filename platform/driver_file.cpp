// Reads the display driver file: a magic first line, then white-space separated words with
// '#' comments. The words are fixed: "mode 640 480 16", "palette", sixteen 0xRRGGBB values,
// "end". Anything else, including trailing words, makes the file invalid.
#include "platform/driver_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Turns the file's text into a palette or into nothing. ParseDriver checks the size, the bytes and
// the first line, then has Words split the rest and ParseColour convert each colour word. A failed
// check returns nullopt at once, so a caller never sees a half-filled palette. The words are views
// into the caller's text, which must outlive them; none is kept in the result.
constexpr std::string_view DriverMagic = "keypaint-driver 1";
constexpr std::string_view ModeWords[] = {"mode", "640", "480", "16", "palette"};
constexpr std::string_view EndWord = "end";
constexpr std::size_t HexDigitsPerColour = 6;

// Applied to the whole text before comments are dropped, so a NUL or a byte from 0x7F up is
// refused even inside a comment.
bool IsTextByte(unsigned char c) {
    return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// -1 marks a character that is no hex digit, since 0 is a valid value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "0xRRGGBB", exactly six hex digits.
std::optional<Rgb> ParseColour(std::string_view word) {
    // The length is tested first, so word[0] and word[1] exist; it also holds the value to 24
    // bits.
    if (word.size() != 2 + HexDigitsPerColour || word[0] != '0' ||
        (word[1] != 'x' && word[1] != 'X')) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : word.substr(2)) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // The casts keep the low eight bits: 0xFF8040 shifted by 8 is 0xFF80, stored as 0x80.
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

// The words of `text`, comments dropped.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSpace(text[i])) {
            ++i;
        } else if (text[i] == '#') {
            while (i < text.size() && text[i] != '\n') ++i;
        } else {
            // A '#' ends a word even without a space before it: "16#note" gives "16", then a
            // comment.
            const std::size_t start = i;
            while (i < text.size() && !IsSpace(text[i]) && text[i] != '#') ++i;
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

}  // namespace

std::optional<DriverInfo> ParseDriver(std::string_view text) {
    if (text.size() > DriverFileMaxBytes) return std::nullopt;
    for (char c : text) {
        if (!IsTextByte(static_cast<unsigned char>(c))) return std::nullopt;
    }

    const std::size_t lineEnd = text.find('\n');
    // The first line must end in a newline, so the magic alone is refused.
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::string_view first = text.substr(0, lineEnd);
    // Takes a CRLF line end too; further down, '\r' is plain white space.
    if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
    if (first != DriverMagic) return std::nullopt;

    const std::vector<std::string_view> words = Words(text.substr(lineEnd + 1));
    constexpr std::size_t modeCount = std::size(ModeWords);
    // Exactly 5 + 16 + 1 = 22 words, which keeps the indexing below in range: 0 to 4 are the mode,
    // 5 to 20 the colours, 21 the end word.
    if (words.size() != modeCount + ColourCount + 1) return std::nullopt;
    for (std::size_t i = 0; i < modeCount; ++i) {
        if (words[i] != ModeWords[i]) return std::nullopt;
    }
    DriverInfo info;
    for (int i = 0; i < ColourCount; ++i) {
        const std::optional<Rgb> colour = ParseColour(words[modeCount + i]);
        if (!colour) return std::nullopt;
        info.Palette[i] = *colour;
    }
    if (words.back() != EndWord) return std::nullopt;
    return info;
}
