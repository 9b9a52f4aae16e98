// The picture files read back as their formats define them: the PNG through libpng (header,
// palette, the packed pixels as indices), the PPM and PGM sample by sample.
#include "platform/files/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/screen.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A screen with every index in use, a palette whose colours differ from their neighbours, and
// a background other than 0, so "index 0 shows the background" is visible in every file.
Screen TestScreen() {
    Screen s;
    for (int i = 0; i < ColourCount; ++i)
        s.Palette[i] = {std::uint8_t(i * 16 + 1), std::uint8_t(255 - i * 8), std::uint8_t(i * 3)};
    s.Background = 4;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) s.Row(y)[x] = std::uint8_t((x * 7 + y * 3) % 16);
    return s;
}

// What libpng reads back from a PNG file: its header, its palette and one colour index a pixel.
struct DecodedPng {
    std::string Error;  // empty when libpng read the whole file
    png_uint_32 Width = 0, Height = 0;
    int BitDepth = 0, ColourType = 0, Interlace = 0;
    std::vector<png_color> Palette;
    Bytes Indices;  // row by row, one byte a pixel
};

struct PngInput {
    const Bytes* Data;
    std::size_t At = 0;
};

void ReadBytes(png_structp png, png_bytep into, png_size_t size) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (in->At + size > in->Data->size()) png_error(png, "the file ends early");
    std::copy_n(in->Data->data() + in->At, size, into);
    in->At += size;
}

void OnPngError(png_structp png, png_const_charp message) {
    static_cast<DecodedPng*>(png_get_error_ptr(png))->Error = message;
    png_longjmp(png, 1);
}

// Checksums, zlib stream and chunk order are libpng's to check; the packed pixels come out one
// a byte (png_set_packing), still as palette indices.
void Decode(const Bytes& file, DecodedPng& out) {
    PngInput input{&file};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &out, OnPngError, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return;
    }
    png_set_read_fn(png, &input, ReadBytes);
    png_read_info(png, info);
    int compression = 0, filter = 0;
    png_get_IHDR(png, info, &out.Width, &out.Height, &out.BitDepth, &out.ColourType, &out.Interlace,
                 &compression, &filter);
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) != 0)
        out.Palette.assign(palette, palette + entries);
    png_set_packing(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    out.Indices.resize(rowBytes * out.Height);
    std::vector<png_bytep> rows(out.Height);
    for (png_uint_32 y = 0; y < out.Height; ++y) rows[y] = out.Indices.data() + y * rowBytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
}

TEST(PngWriter, ThePngShowsTheScreenThroughItsPalette) {
    const Screen screen = TestScreen();
    DecodedPng png;
    Decode(EncodePng(screen), png);
    ASSERT_EQ(png.Error, "");

    EXPECT_EQ(png.Width, png_uint_32(ScreenWidth));
    EXPECT_EQ(png.Height, png_uint_32(ScreenHeight));
    EXPECT_EQ(png.BitDepth, 4);
    EXPECT_EQ(png.ColourType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.Interlace, PNG_INTERLACE_NONE);

    ASSERT_EQ(png.Palette.size(), std::size_t(ColourCount));
    for (int i = 0; i < ColourCount; ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        const Rgb shown = screen.Palette[i == 0 ? screen.Background : i];
        EXPECT_EQ(png.Palette[i].red, shown.R);
        EXPECT_EQ(png.Palette[i].green, shown.G);
        EXPECT_EQ(png.Palette[i].blue, shown.B);
    }

    ASSERT_EQ(png.Indices.size(), std::size_t(ScreenWidth) * ScreenHeight);
    EXPECT_TRUE(std::equal(png.Indices.begin(), png.Indices.end(), screen.Pixels.begin()))
        << "the pixels read back differ from the screen's indices";
}

// A drawing is mostly flat colour: zlib at its default level makes it a few kilobytes, where
// the raw 4-bit pixels are 150 KB.
TEST(PngWriter, AFlatPictureIsSmall) {
    Screen screen;
    for (int y = 100; y < 300; ++y)
        for (int x = 50; x < 600; ++x) screen.Row(y)[x] = std::uint8_t(1 + (x / 40) % 15);
    const Bytes file = EncodePng(screen);
    EXPECT_LT(file.size(), 4000u);
    DecodedPng png;
    Decode(file, png);
    ASSERT_EQ(png.Error, "");
    EXPECT_TRUE(std::equal(png.Indices.begin(), png.Indices.end(), screen.Pixels.begin()));
}

TEST(PngWriter, NetpbmFilesHoldColoursAndIndices) {
    const Screen screen = TestScreen();
    const TempFolder folder;
    const std::string ppm = folder / "screen.ppm";
    const std::string pgm = folder / "screen.pgm";
    const FileResult ppmWritten = WritePpm(ppm, screen);
    const FileResult pgmWritten = WritePgm(pgm, screen);
    ASSERT_TRUE(ppmWritten) << ppmWritten.Error;
    ASSERT_TRUE(pgmWritten) << pgmWritten.Error;

    const std::string ppmHeader = "P6\n640 480\n255\n";
    const std::string pgmHeader = "P5\n640 480\n15\n";
    const Bytes colours = ReadFileBytes(ppm);
    const Bytes indices = ReadFileBytes(pgm);
    ASSERT_EQ(colours.size(), ppmHeader.size() + 3u * ScreenWidth * ScreenHeight);
    ASSERT_EQ(indices.size(), pgmHeader.size() + 1u * ScreenWidth * ScreenHeight);
    EXPECT_EQ(std::string(colours.begin(), colours.begin() + ppmHeader.size()), ppmHeader);
    EXPECT_EQ(std::string(indices.begin(), indices.begin() + pgmHeader.size()), pgmHeader);

    const struct {
        int x, y;
    } points[] = {{0, 0}, {1, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 200}};
    for (const auto& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const int index = screen.At(p.x, p.y);
        const Rgb shown = screen.Palette[index == 0 ? screen.Background : index];
        const std::size_t at = ppmHeader.size() + 3u * (p.y * ScreenWidth + p.x);
        EXPECT_EQ(colours[at], shown.R);
        EXPECT_EQ(colours[at + 1], shown.G);
        EXPECT_EQ(colours[at + 2], shown.B);
        EXPECT_EQ(indices[pgmHeader.size() + p.y * ScreenWidth + p.x], index);
    }
}

TEST(PngWriter, AFileThatCannotBeWrittenIsReported) {
    const Screen screen;
    const TempFolder folder;
    const std::string nowhere = folder / "no-such-folder/picture";
    for (const FileResult& written :
         {WritePng(nowhere + ".png", screen), WritePpm(nowhere + ".ppm", screen),
          WritePgm(nowhere + ".pgm", screen)}) {
        SCOPED_TRACE(written.Error);
        EXPECT_FALSE(written);
        EXPECT_EQ(written.Errno, ENOENT);
        EXPECT_NE(written.Error.find("no-such-folder/picture."), std::string::npos);
    }
}

}  // namespace
