// The PNG writer on Debian's libpng (a 4-bit palette picture; zlib's default compression makes
// a drawing a few kilobytes) and the two netpbm formats, which are a header and the samples.
#include "platform/files/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <utility>

#include "platform/device/screen.h"
#include "platform/files/png_keys.h"

namespace {

constexpr int BitDepth = 4;  // two pixels a byte: 16 colours
constexpr std::size_t RowBytes = ScreenWidth / 2;
constexpr int PpmMaximum = 255;
constexpr int PgmMaximum = ColourCount - 1;

struct PngOutput {
    std::vector<std::uint8_t> Bytes;
    bool OutOfMemory = false;
};

// libpng's output goes into memory, so that the file is written whole by safe_file. The
// callback must not throw through libpng's C frames; running out of memory is noted instead.
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (out->OutOfMemory) return;
    try {
        out->Bytes.insert(out->Bytes.end(), data, data + size);
    } catch (const std::bad_alloc&) {
        out->OutOfMemory = true;
    }
}

void NoFlush(png_structp) {}

// Only plain values live in this frame between setjmp and libpng's longjmp on an error.
bool Encode(const png_color* palette, png_bytepp rows, png_text* keys, PngOutput* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, ScreenWidth, ScreenHeight, BitDepth, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, ColourCount);
    if (keys != nullptr) png_set_text(png, info, keys, 1);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

FileResult WriteNetpbm(const std::string& path, const char* magic, int maximum,
                       const std::vector<std::uint8_t>& samples) {
    char header[32];
    const int n = std::snprintf(header, sizeof header, "%s\n%d %d\n%d\n", magic, ScreenWidth,
                                ScreenHeight, maximum);
    std::vector<std::uint8_t> file(header, header + n);
    file.insert(file.end(), samples.begin(), samples.end());
    return ReplaceFile(path, file);
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const Screen& screen, std::string_view keys) {
    // The palette as shown: entry 0 is the background's colour.
    png_color palette[ColourCount];
    for (int i = 0; i < ColourCount; ++i) {
        const Rgb c = screen.Shown(i);
        palette[i] = {c.R, c.G, c.B};
    }
    std::vector<std::uint8_t> packed(RowBytes * ScreenHeight);
    std::vector<png_bytep> rows(ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* p = screen.Row(y);
        std::uint8_t* row = packed.data() + y * RowBytes;
        for (int x = 0; x < ScreenWidth; x += 2)
            row[x / 2] = std::uint8_t(((p[x] & 0x0F) << 4) | (p[x + 1] & 0x0F));
        rows[y] = row;
    }
    // libpng takes the text as a C string; a key script holds no NUL.
    std::string keyword(PngKeysKeyword), text(keys);
    png_text chunk{};
    chunk.compression = PNG_TEXT_COMPRESSION_zTXt;
    chunk.key = keyword.data();
    chunk.text = text.data();
    chunk.text_length = text.size();
    PngOutput out;
    if (!Encode(palette, rows.data(), keys.empty() ? nullptr : &chunk, &out) || out.OutOfMemory)
        return {};
    return std::move(out.Bytes);
}

FileResult WritePng(const std::string& path, const Screen& screen, std::string_view keys) {
    const std::vector<std::uint8_t> png = EncodePng(screen, keys);
    if (png.empty()) return {"cannot write '" + path + "': out of memory", ENOMEM};
    return ReplaceFile(path, png);
}

FileResult WritePpm(const std::string& path, const Screen& screen) {
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t(ScreenWidth) * ScreenHeight * 3);
    for (const std::uint8_t index : screen.Pixels) {
        const Rgb c = screen.Shown(index & 0x0F);
        samples.insert(samples.end(), {c.R, c.G, c.B});
    }
    return WriteNetpbm(path, "P6", PpmMaximum, samples);
}

FileResult WritePgm(const std::string& path, const Screen& screen) {
    std::vector<std::uint8_t> samples(screen.Pixels.begin(), screen.Pixels.end());
    for (std::uint8_t& s : samples) s &= 0x0F;
    return WriteNetpbm(path, "P5", PgmMaximum, samples);
}
