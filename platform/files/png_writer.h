// Picture files of the screen: PNG and PPM with the colours as shown (index 0 in the background
// colour), PGM with the colour index of every pixel. The window's Print Screen and the replay
// tool's --screen write them; nothing in the program itself loads or saves a picture.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/safe_file.h"

struct Screen;

// The PNG file's bytes: a 640x480 picture with a 16-colour palette at 4 bits a pixel, as
// shown, compressed by zlib at its default level. Empty if libpng failed (out of memory).
// `keys`, when not empty, is the key script that draws the picture, written beside the pixels
// in a zTXt chunk of keypaint's own (platform/files/png_keys.h), which viewers pass over.
std::vector<std::uint8_t> EncodePng(const Screen& screen, std::string_view keys = {});

// Each replaces the file at `path` whole (a failure leaves the old file, or none, never half
// a picture) and says why it could not.
FileResult WritePng(const std::string& path, const Screen& screen, std::string_view keys = {});
// P6, 640x480, maximum 255: the colours as shown.
FileResult WritePpm(const std::string& path, const Screen& screen);
// P5, 640x480, maximum 15: the colour index of every pixel, before the palette.
FileResult WritePgm(const std::string& path, const Screen& screen);
