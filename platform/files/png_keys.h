// A picture's own keys: the PNGs keypaint saves hold the key script that draws them, in a zTXt
// chunk of keypaint's own keyword beside the pixels, so that a picture opens again as a
// session. A PNG is outside input, whoever says they made it: it is read whole but never more
// than MaxPngFileBytes, with libpng's own checks (every chunk's CRC, the picture's size), and
// the keys' chunk is taken at MaxPngKeysChunkBytes at most and unpacked to MaxPngKeysTextBytes
// at most, as much as a share link may hold. What the keys say is for the key-script reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/screen.h"

// The zTXt keyword of the keys' chunk; the page writes and reads the same one.
inline constexpr std::string_view PngKeysKeyword = "keypaint keys";

inline constexpr std::size_t MaxPngFileBytes = std::size_t{32} << 20;
inline constexpr std::size_t MaxPngKeysChunkBytes = std::size_t{4} << 20;
inline constexpr std::size_t MaxPngKeysTextBytes = std::size_t{16} << 20;

struct PngPicture {
    // Why the file is no picture that can be read (not a PNG, broken, too large); empty when
    // the pixels were read.
    std::string Error;
    int Width = 0;
    int Height = 0;
    std::vector<Rgb> Pixels;  // the colours as shown, row by row
    // The key script of keypaint's chunk; none when the picture has no such chunk, or when it
    // was refused (KeysError says why: "they take more than 4 MiB in it").
    std::optional<std::string> Keys;
    std::string KeysError;
};

// The picture in `bytes`, a PNG file's whole contents.
PngPicture ReadPng(std::span<const std::uint8_t> bytes);

// The picture in the file at `path`, read through the bounded reader.
PngPicture ReadPngFile(const std::string& path);
