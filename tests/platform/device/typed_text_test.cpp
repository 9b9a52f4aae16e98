// Typed text becomes the code page 437 bytes the program reads: ASCII as is, the accented and
// other characters the PC has in their places, and nothing for what it lacks.
#include "platform/device/typed_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TypedText, CodePage437Bytes) {
    const struct {
        const char* text;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"r", {'r'}},
        {"R", {'R'}},
        {" ", {' '}},
        {"~", {'~'}},
        {"\xC3\xA9", {0x82}},      // é
        {"\xC3\xBC", {0x81}},      // ü
        {"\xC3\x84", {0x8E}},      // Ä
        {"\xC3\x9F", {0xE1}},      // ß
        {"\xC2\xA3", {0x9C}},      // £
        {"\xC2\xB0", {0xF8}},      // °
        {"\xC2\xA7", {}},          // §: not in code page 437
        {"\xE2\x82\xAC", {}},      // €
        {"\xF0\x9F\x98\x80", {}},  // an emoji
        {"\t", {}},                // control characters come by key, not text
        {"\x7F", {}},
        {"a\xC3\xA9\xE2\x82\xAC"
         "b",
         {'a', 0x82, 'b'}},
        {"\xC3", {}},      // a cut-off sequence
        {"\xC3r", {'r'}},  // does not swallow the next character
        {"\xA9x", {'x'}},  // a stray continuation byte
        // The first and last characters of each length, and the last before the surrogates.
        {"\xC2\xA0", {0xFF}},          // U+00A0, no-break space
        {"\xE0\xA0\x80", {}},          // U+0800
        {"\xE2\x8C\x90", {0xA9}},      // U+2310, reversed not sign
        {"\xED\x9F\xBF", {}},          // U+D7FF
        {"\xF4\x8F\xBF\xBFr", {'r'}},  // U+10FFFF
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TypedTextBytes(row.text), row.bytes);
    }
}

// Bytes that are not UTF-8 never stand for a character, however they decode by the bit
// pattern alone: an overlong "/" is no "/", and the character after them still arrives.
TEST(TypedText, MalformedUtf8GivesNoByte) {
    const struct {
        const char* name;
        const char* text;
        std::u32string characters;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"overlong /, two bytes", "\xC0\xAFx", U"\uFFFD\uFFFDx", {'x'}},
        {"overlong A, two bytes", "\xC1\x81", U"\uFFFD\uFFFD", {}},
        {"overlong no-break space, three bytes", "\xE0\x82\xA0x", U"\uFFFD\uFFFD\uFFFDx", {'x'}},
        {"overlong e acute, three bytes", "\xE0\x83\xA9", U"\uFFFD\uFFFD\uFFFD", {}},
        {"overlong A, four bytes", "\xF0\x80\x81\x81", U"\uFFFD\uFFFD\uFFFD\uFFFD", {}},
        {"a high surrogate", "\xED\xA0\x80x", U"\uFFFD\uFFFD\uFFFDx", {'x'}},
        {"a low surrogate", "\xED\xBF\xBF", U"\uFFFD\uFFFD\uFFFD", {}},
        {"U+110000", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD", {}},
        {"a lead byte above F4", "\xF5\x80\x80\x80x", U"\uFFFD\uFFFD\uFFFD\uFFFDx", {'x'}},
        {"a five-byte form", "\xF8\x88\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD", {}},
        {"FE and FF", "\xFE\xFFx", U"\uFFFD\uFFFDx", {'x'}},
        {"three bytes cut short before a character", "\xE2\x82r", U"\uFFFDr", {'r'}},
        {"four bytes cut short at the end", "\xF0\x9F\x98", U"\uFFFD", {}},
        {"a lead byte where a continuation belongs", "\xE2\xC3\xA9", U"\uFFFD\u00E9", {0x82}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TypedCharacters(row.text), row.characters);
        EXPECT_EQ(TypedTextBytes(row.text), row.bytes);
    }
}

}  // namespace
