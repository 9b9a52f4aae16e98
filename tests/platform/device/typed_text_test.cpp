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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TypedTextBytes(row.text), row.bytes);
    }
}

}  // namespace
