// The scan codes and character codes the drawing keys arrive as. Extended keys reach the
// program as their scan code, so they share one space of byte values with the characters.
#pragma once

#include <cstdint>

namespace keys {
constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49;
constexpr std::uint8_t Left = 0x4B, Right = 0x4D;
constexpr std::uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51;
constexpr std::uint8_t F1 = 0x3B, F2 = 0x3C, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41;
constexpr std::uint8_t F10 = 0x44, ShiftF4 = 0x57, ShiftF5 = 0x58, Delete = 0x53;
constexpr std::uint8_t AltMinus = 0x82, AltEquals = 0x83;
constexpr std::uint8_t Backspace = 0x08, Esc = 0x1B;
}  // namespace keys
