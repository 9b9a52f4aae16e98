// Picture files of the screen: PNG and PPM with the colours as shown (index 0 in the background
// colour), PGM with the colour index of every pixel. The window's Print Screen and the replay
// tool's --screen write them; nothing in the program itself loads or saves a picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Screen;

// The PNG file's bytes: a 640x480 picture with a 16-colour palette, as shown.
std::vector<std::uint8_t> EncodePng(const Screen& screen);

// Each writes the whole file at `path` (replacing one that is there); false if it could not be
// written.
bool WritePng(const std::string& path, const Screen& screen);
// P6, 640x480, maximum 255: the colours as shown.
bool WritePpm(const std::string& path, const Screen& screen);
// P5, 640x480, maximum 15: the colour index of every pixel, before the palette.
bool WritePgm(const std::string& path, const Screen& screen);
