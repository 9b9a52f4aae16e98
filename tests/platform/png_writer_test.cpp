// The picture files read back as their formats define them: the PNG chunk by chunk (checksums,
// palette, the stored deflate blocks, the packed pixels), the PPM and PGM sample by sample.
#include "platform/png_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A screen with every index in use, a palette whose colours differ from their neighbours, and
// a background other than 0, so "index 0 shows the background" is visible in every file.
Screen TestScreen() {
    Screen s;
    // The three channels follow different formulas, so swapped channels show up as well: entry 4
    // is 65, 223, 12.
    for (int i = 0; i < ColourCount; ++i)
        s.Palette[i] = {std::uint8_t(i * 16 + 1), std::uint8_t(255 - i * 8), std::uint8_t(i * 3)};
    s.Background = 4;
    // Because 7 shares no factor with 16, any sixteen neighbours in a row hold all sixteen
    // indices; row 0 starts 0, 7, 14, 5. The y term shifts each row against the one above, so a
    // misplaced row or swapped pixels would not match.
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) s.Row(y)[x] = std::uint8_t((x * 7 + y * 3) % 16);
    return s;
}

// Reads four bytes with the highest first, the order PNG uses for lengths and checksums. The
// caller must make sure that at + 3 is still inside the buffer. The casts keep the shift by 24 out
// of the sign bit of int.
std::uint32_t Big32(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 |
           std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The crc is the value stored in the file; nothing here computes it anew, and the test compares it
// with known constants.
struct Chunk {
    std::string type;
    Bytes data;
    std::uint32_t crc = 0;
};

// Splits the file from the given offset, which has to lie just past the 8-byte signature.
std::vector<Chunk> Chunks(const Bytes& png, std::size_t from) {
    std::vector<Chunk> chunks;
    // Twelve bytes are the least a chunk can take: length, type and checksum, four each, with no
    // data.
    while (from + 12 <= png.size()) {
        const std::uint32_t length = Big32(png, from);
        Chunk c;
        c.type.assign(png.begin() + from + 4, png.begin() + from + 8);
        c.data.assign(png.begin() + from + 8, png.begin() + from + 8 + length);
        c.crc = Big32(png, from + 8 + length);
        chunks.push_back(c);
        // IHDR with its 13 data bytes takes 25, so the walk goes from 8 to 33.
        from += 12 + length;
    }
    EXPECT_EQ(from, png.size()) << "bytes after the last chunk";
    return chunks;
}

// The payload of a zlib stream made of stored deflate blocks, checking its header, each
// block's length and complement, and the Adler-32 at the end.
Bytes InflateStored(const Bytes& z) {
    Bytes out;
    // The first two bytes, read as one big-endian number, must be a multiple of 31: 0x78 0x01 is
    // 30721, or 31 * 991.
    EXPECT_EQ((z[0] * 256 + z[1]) % 31, 0) << "zlib header check";
    EXPECT_EQ(z[0] & 0x0F, 8) << "deflate";
    std::size_t at = 2;
    bool last = false;
    // Each stored block begins with five bytes: one for the flags, two for the length and two for
    // its complement.
    while (!last && at + 5 <= z.size()) {
        last = z[at] & 1;
        EXPECT_EQ((z[at] >> 1) & 3, 0) << "stored block";
        // Deflate stores these lengths low byte first, unlike the big-endian numbers of the PNG
        // around them.
        const unsigned length = z[at + 1] | z[at + 2] << 8;
        const unsigned complement = z[at + 3] | z[at + 4] << 8;
        EXPECT_EQ(length ^ 0xFFFF, complement);
        out.insert(out.end(), z.begin() + at + 5, z.begin() + at + 5 + length);
        at += 5 + length;
    }
    EXPECT_TRUE(last);
    // Adler-32 starts at 1 and 0; a sums the bytes and b sums the values of a. A single byte 1
    // gives a = 2 and b = 2, stored as 0x00020002.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : out) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(at + 4, z.size());
    EXPECT_EQ(Big32(z, at), b << 16 | a) << "Adler-32";
    return out;
}

// Binary mode keeps line-end bytes unchanged. A file that cannot be opened gives an empty list,
// which the size checks in the caller catch.
Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

TEST(PngWriter, ThePngShowsTheScreenThroughItsPalette) {
    const Screen screen = TestScreen();
    const Bytes png = EncodePng(screen);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8),
              (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));

    const std::vector<Chunk> chunks = Chunks(png, 8);
    // An assertion that stops the test, since the lines below index four chunks.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "PLTE");
    EXPECT_EQ(chunks[2].type, "IDAT");
    EXPECT_EQ(chunks[3].type, "IEND");

    // 640x480, 4 bits, palette, no interlace; the CRCs are the values zlib's crc32 gives.
    EXPECT_EQ(chunks[0].data, (Bytes{0, 0, 2, 0x80, 0, 0, 1, 0xE0, 4, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[0].crc, 0xC7FFC1D7u);
    EXPECT_TRUE(chunks[3].data.empty());
    EXPECT_EQ(chunks[3].crc, 0xAE426082u);

    ASSERT_EQ(chunks[1].data.size(), 3u * ColourCount);
    for (int i = 0; i < ColourCount; ++i) {
        SCOPED_TRACE("palette entry " + std::to_string(i));
        // Entry 0 must hold the colour of the background entry, here 4, because a PNG viewer knows
        // nothing of the background register.
        const Rgb shown = screen.Palette[i == 0 ? screen.Background : i];
        EXPECT_EQ(chunks[1].data[3 * i], shown.R);
        EXPECT_EQ(chunks[1].data[3 * i + 1], shown.G);
        EXPECT_EQ(chunks[1].data[3 * i + 2], shown.B);
    }

    const Bytes rows = InflateStored(chunks[2].data);
    // A filter byte and two pixels to a byte make 321 bytes a row and 154080 for the picture. A
    // stored block holds at most 65535, so the data needs at least three blocks.
    constexpr std::size_t RowBytes = 1 + ScreenWidth / 2;
    ASSERT_EQ(rows.size(), RowBytes * ScreenHeight);
    // Mismatches are counted so that a broken encoder gives one failure and not up to 307200.
    int wrong = 0;
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* row = rows.data() + y * RowBytes;
        EXPECT_EQ(row[0], 0) << "filter of row " << y;
        for (int x = 0; x < ScreenWidth; ++x) {
            // The left pixel of each pair sits in the high four bits.
            const int index = (row[1 + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
            wrong += index != screen.At(x, y);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PngWriter, NetpbmFilesHoldColoursAndIndices) {
    const Screen screen = TestScreen();
    const std::string ppm = testing::TempDir() + "keypaint_png_writer_test.ppm";
    const std::string pgm = testing::TempDir() + "keypaint_png_writer_test.pgm";
    ASSERT_TRUE(WritePpm(ppm, screen));
    ASSERT_TRUE(WritePgm(pgm, screen));

    const std::string ppmHeader = "P6\n640 480\n255\n";
    // The highest sample value is 15 because this file holds raw indices, not colours.
    const std::string pgmHeader = "P5\n640 480\n15\n";
    const Bytes colours = ReadFile(ppm);
    const Bytes indices = ReadFile(pgm);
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
        // Only the colour file resolves index 0 through the background. Point 0,0 has index 0, so
        // it must show entry 4 in the PPM while the PGM keeps the 0.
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
    // The folder does not exist, and the writers must return false rather than create it.
    const std::string nowhere = testing::TempDir() + "no-such-folder/picture";
    EXPECT_FALSE(WritePng(nowhere + ".png", screen));
    EXPECT_FALSE(WritePpm(nowhere + ".ppm", screen));
    EXPECT_FALSE(WritePgm(nowhere + ".pgm", screen));
}

}  // namespace
