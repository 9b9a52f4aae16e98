/*
 * Turns bytes into lowercase hex and unpadded base64url, and back. The base64url pair moves bits
 * through a small buffer, eight at a time on one side and six on the other. ReadBase64Url leaves
 * the decoding to ReadBase64UrlUpTo and adds the exact length.
 */
#include "platform/room/room_text.h"

namespace {

constexpr std::string_view Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::string_view HexDigits = "0123456789abcdef";

int Sextet(char c) {
    const std::size_t at = Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

}  // namespace

std::string LowerHex(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        text.push_back(HexDigits[b >> 4]);
        text.push_back(HexDigits[b & 15]);
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> ReadLowerHex(std::string_view text, std::size_t size) {
    if (text.size() != size * 2) return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t digit = HexDigits.find(text[i]);
        if (digit == std::string_view::npos) return std::nullopt;
        // The first digit of a pair is shifted up by the second: "a3" gives 0x0a, then 0xa3.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] << 4 | digit);
    }
    return bytes;
}

std::string Base64Url(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int held = 0;
    for (const std::uint8_t b : bytes) {
        bits = bits << 8 | b;
        held += 8;
        while (held >= 6) {
            held -= 6;
            text.push_back(Alphabet[(bits >> held) & 63]);
        }
    }
    // Two or four bits can be left, and zeros fill them up to six: the single byte 0xFF becomes
    // "_w".
    if (held > 0) text.push_back(Alphabet[(bits << (6 - held)) & 63]);
    return text;
}

std::optional<std::vector<std::uint8_t>> ReadBase64UrlUpTo(std::string_view text,
                                                           std::size_t most) {
    // A length of 4k+1 would leave a lone character of six bits, too few for a byte. The upper
    // limit is the exact length for the largest size, 43 characters for 32 bytes, and is checked
    // before anything is reserved.
    if (text.size() % 4 == 1 || text.size() > (most * 4 + 2) / 3) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int held = 0;
    for (const char c : text) {
        const int sextet = Sextet(c);
        if (sextet < 0) return std::nullopt;
        // At most 12 bits are pending at once, so the mask drops only bits already written out.
        bits = (bits << 6 | static_cast<std::uint32_t>(sextet)) & 0xFFFFFF;
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> held));
        }
    }
    // The bits left over must be zero, so that each run of bytes has one spelling.
    if ((bits & ((1u << held) - 1)) != 0) return std::nullopt;
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadBase64Url(std::string_view text, std::size_t size) {
    std::optional<std::vector<std::uint8_t>> bytes = ReadBase64UrlUpTo(text, size);
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}
