// Typed text to code page 437. Only printable characters are taken: control keys (Enter, Tab,
// Backspace, ...) reach the program through the keystroke table instead.
#include "platform/device/typed_text.h"

#include <array>
#include <optional>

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

constexpr char32_t Unknown = 0xFFFD;

// What may follow a lead byte: how many continuation bytes, and the range of the first of them.
// The ranges are UTF-8's own (RFC 3629): they leave out the overlong forms (E0 80..9F, F0
// 80..8F), the surrogates (ED A0..BF) and everything above U+10FFFF (F4 90..BF), so each code
// point has exactly one spelling; C0, C1 and F5..FF never lead.
struct Lead {
    int extra;
    unsigned char low;
    unsigned char high;
    char32_t bits;
};

std::optional<Lead> LeadOf(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return Lead{1, 0x80, 0xBF, b & 0x1Fu};
    if (b == 0xE0) return Lead{2, 0xA0, 0xBF, b & 0x0Fu};
    if (b == 0xED) return Lead{2, 0x80, 0x9F, b & 0x0Fu};
    if (b >= 0xE1 && b <= 0xEF) return Lead{2, 0x80, 0xBF, b & 0x0Fu};
    if (b == 0xF0) return Lead{3, 0x90, 0xBF, b & 0x07u};
    if (b == 0xF4) return Lead{3, 0x80, 0x8F, b & 0x07u};
    if (b >= 0xF1 && b <= 0xF3) return Lead{3, 0x80, 0xBF, b & 0x07u};
    return std::nullopt;
}

// Reads one UTF-8 character at `at`, moving past it. A malformed sequence reads as one unknown
// character and ends at the first byte that cannot continue it, so it is dropped without
// taking the next character with it, and no byte of it is ever read as a character of its own
// meaning (an overlong "/" is no "/").
char32_t NextCharacter(std::string_view s, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(s[at++]);
    if (lead < 0x80) return lead;
    const std::optional<Lead> form = LeadOf(lead);
    if (!form) return Unknown;
    char32_t c = form->bits;
    unsigned char low = form->low;
    unsigned char high = form->high;
    for (int extra = form->extra; extra > 0; --extra) {
        if (at >= s.size()) return Unknown;
        const auto next = static_cast<unsigned char>(s[at]);
        if (next < low || next > high) return Unknown;
        c = (c << 6) | (next & 0x3Fu);
        ++at;
        low = 0x80;
        high = 0xBF;
    }
    return c;
}

}  // namespace

std::u32string TypedCharacters(std::string_view utf8) {
    std::u32string characters;
    for (std::size_t at = 0; at < utf8.size();) characters += NextCharacter(utf8, at);
    return characters;
}

std::vector<std::uint8_t> TypedTextBytes(std::string_view utf8) {
    std::vector<std::uint8_t> bytes;
    for (const char32_t c : TypedCharacters(utf8)) {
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
