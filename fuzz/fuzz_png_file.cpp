// libFuzzer target: a PNG from outside, as --resume PICTURE.png, a PNG dropped on the window and
// keypaint-replay read one. The input follows the PNG signature, and every chunk's CRC is made
// right first (libpng refuses any other at once), so the bytes reach libpng's reader and
// keypaint's keys' chunk. The reader either says why the file is no picture, with nothing else
// read, or gives every pixel of a 640x480 picture (none of any other size); keys are within the
// unpacking limit, and the keys' reader refuses them or counts them under the keystroke cap.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/files/png_keys.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/picture_keys.h"

namespace {
void Check(bool holds) {
    if (!holds) __builtin_trap();
}

std::uint32_t Read32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Writes the right CRC after each chunk that fits in the bytes.
void Seal(std::vector<std::uint8_t>& png) {
    for (std::size_t at = 8; png.size() - at >= 12;) {
        const std::uint32_t length = Read32(&png[at]);
        if (length > png.size() - at - 12) return;
        const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = std::uint8_t(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), data, data + size);
    Seal(png);
    const PngPicture picture = ReadPng(png);
    if (!picture.Error.empty()) {
        Check(picture.Pixels.empty() && !picture.Keys && picture.KeysError.empty());
        return 0;
    }
    const bool screen = picture.Width == ScreenWidth && picture.Height == ScreenHeight;
    Check(picture.Pixels.size() == (screen ? std::size_t(ScreenWidth) * ScreenHeight : 0));
    Check(!(picture.Keys && !picture.KeysError.empty()));
    if (!picture.Keys) return 0;
    Check(picture.Keys->size() <= MaxPngKeysTextBytes);
    const PictureSteps steps = ReadPictureKeys(*picture.Keys);
    Check(steps.Error.empty() || steps.Steps.empty());
    Check(KeystrokeCount(steps.Steps) <= MaxReplayedKeystrokes);
    return 0;
}
