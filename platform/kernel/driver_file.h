// The display driver file, vga.drv: a small text file of keypaint's own that names the screen
// mode and gives the default palette. It is only ever read as data. Graph::Open reads it from
// the driver directory; the parser takes the bytes alone, so tests and fuzzers can call it.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/device/screen.h"

inline constexpr const char* DriverFileName = "vga.drv";
// A real driver file is well under 1 KiB; anything past this is not one, and is not read.
inline constexpr std::size_t DriverFileMaxBytes = 64 * 1024;

struct DriverInfo {
    std::array<Rgb, ColourCount> Palette{};
};

// The driver described by `text`, or nothing when it is not a valid driver file: wrong first
// line, a mode other than 640x480 with 16 colours, a missing, extra or malformed palette
// value, no end marker, a byte that is not printable text, or more than DriverFileMaxBytes.
// Then `problem`, when given, says what was wrong and on which line
// ("line 3: \"800\" where \"640\" belongs").
std::optional<DriverInfo> ParseDriver(std::string_view text, std::string* problem = nullptr);
