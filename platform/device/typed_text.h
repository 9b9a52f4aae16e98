// The bytes the program reads for text the user's keyboard layout typed: the window and the web
// page get typed characters as UTF-8 and the program reads code page 437, the PC's character set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Called by the window and the web page for each piece of typed text. Printable ASCII is itself; a
// character code page 437 has (é, ß, £, ...) is its byte there; anything else, and control
// characters, give nothing.
std::vector<std::uint8_t> TypedTextBytes(std::string_view utf8);
