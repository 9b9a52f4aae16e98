// Writing the screen to a picture file, by the file's extension: .pgm holds the colour index of
// every pixel (P5, maximum 15), .ppm and .png the colours as shown, background applied.
#pragma once

#include <string>
#include <string_view>

#include "platform/files/safe_file.h"

struct Screen;

enum class PictureFormat { Unknown, Pgm, Ppm, Png };

PictureFormat PictureFormatFor(const std::string& path);

// Replaces the file whole; fails when the extension is unknown or the file cannot be written,
// saying why. A PNG holds the key script `keys` too, when there is one (png_keys.h).
FileResult WritePicture(const std::string& path, const Screen& screen, std::string_view keys = {});
