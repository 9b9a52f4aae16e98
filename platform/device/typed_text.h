// The bytes the program reads for text the user's keyboard layout typed: the window and the web
// page get typed characters as UTF-8 and the program reads code page 437, the PC's character set.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Called by the window and the web page for each piece of typed text. Printable ASCII is itself; a
// character code page 437 has (é, ß, £, ...) is its byte there; anything else, and control
// characters, give nothing.
std::vector<std::uint8_t> TypedTextBytes(std::string_view utf8);
// The characters of the text, in order. What is not UTF-8 (an overlong form, a surrogate, a code
// point above U+10FFFF, a sequence cut short, a stray byte) reads as U+FFFD, one for each
// longest run of bytes that could have begun a character, as Unicode recommends.
std::u32string TypedCharacters(std::string_view utf8);
