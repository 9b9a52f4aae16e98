// Typed text to code page 437. Only printable characters are taken: control keys (Enter, Tab,
// Backspace, ...) reach the program through the keystroke table instead.
#include "platform/device/typed_text.h"

#include <array>

namespace {

constexpr char32_t FirstPrintable = 0x20;
constexpr char32_t LastPrintable = 0x7E;
constexpr std::uint8_t UpperHalf = 0x80;

// The characters of code page 437's bytes 0x80..0xFF.
constexpr std::array<char16_t, 128> UpperHalfCharacters = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Reads one UTF-8 character at `at`, moving past it; a malformed sequence reads as one
// unknown character, so it is dropped without taking the next one with it.
char32_t NextCharacter(std::string_view s, std::size_t& at) {
    constexpr char32_t Unknown = 0xFFFD;
    const auto lead = static_cast<unsigned char>(s[at++]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return Unknown;
    }
    for (; extra > 0; --extra) {
        if (at >= s.size()) return Unknown;
        const auto next = static_cast<unsigned char>(s[at]);
        if ((next & 0xC0) != 0x80) return Unknown;
        c = (c << 6) | (next & 0x3F);
        ++at;
    }
    return c;
}

}  // namespace

std::vector<std::uint8_t> TypedTextBytes(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCharacter(utf8, at);
        if (c >= FirstPrintable && c <= LastPrintable) {
            bytes.push_back(static_cast<std::uint8_t>(c));
            continue;
        }
        for (std::size_t i = 0; i < UpperHalfCharacters.size(); ++i) {
            if (UpperHalfCharacters[i] == c) {
                bytes.push_back(static_cast<std::uint8_t>(UpperHalf + i));
                break;
            }
        }
    }
    return bytes;
}
