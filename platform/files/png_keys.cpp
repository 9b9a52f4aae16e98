// The PNG reader on Debian's libpng, from memory: the file is read whole through the bounded
// reader first. libpng hands keypaint's zTXt chunk over raw (zTXt is made a chunk it leaves to
// the program), so that its size is checked before anything is unpacked and the unpacking stops
// at the limit, and a CRC that fails in any chunk, ancillary ones too, refuses the whole file.
#include "platform/files/png_keys.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/files/bounded_read.h"

namespace {

constexpr png_byte ZtxtName[5] = {'z', 'T', 'X', 't', '\0'};

std::string Size(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

// What libpng's callbacks fill in while it reads.
struct Reading {
    std::span<const std::uint8_t> Bytes;
    std::size_t At = 0;
    char Error[160] = {};  // libpng's words, copied without allocating
    std::optional<std::string> Keys;
    std::string KeysError;
    bool KeysSeen = false;
};

Reading& Of(png_structp png) {
    return *static_cast<Reading*>(png_get_io_ptr(png));
}

void ReadBytes(png_structp png, png_bytep into, png_size_t size) {
    Reading& r = Of(png);
    if (size > r.Bytes.size() - r.At) png_error(png, "the file ends early");
    std::copy_n(r.Bytes.data() + r.At, size, into);
    r.At += size;
}

void OnError(png_structp png, png_const_charp message) {
    Reading& r = *static_cast<Reading*>(png_get_error_ptr(png));
    std::snprintf(r.Error, sizeof r.Error, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// zlib's stream, unpacked to `limit` bytes at most. Empty, with `error` said, when it is broken
// or longer.
std::string Unpack(const std::uint8_t* data, std::size_t size, std::size_t limit,
                   std::string& error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "they cannot be unpacked: out of memory";
        return {};
    }
    std::string text;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    int status = Z_OK;
    char piece[64 * 1024];
    while (status == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(piece);
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        const std::size_t got = sizeof piece - z.avail_out;
        if (text.size() + got > limit) {
            error = "they unpack to more than " + Size(limit);
            break;
        }
        text.append(piece, got);
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream stops short
    }
    inflateEnd(&z);
    if (error.empty() && status != Z_STREAM_END)
        error = "they cannot be unpacked: the chunk is broken";
    if (!error.empty()) return {};
    return text;
}

// Called for every chunk libpng does not read itself: keypaint's zTXt is taken (the first one),
// every other zTXt passed over, and anything else left to libpng (which stops at an unknown
// critical chunk). Nothing may be thrown through libpng's C frames: running out of memory is
// said instead.
void TakeKeys(Reading& r, const png_byte* data, std::size_t size) {
    const std::size_t keyword = PngKeysKeyword.size();
    if (size > MaxPngKeysChunkBytes) {
        r.KeysError = "they take more than " + Size(MaxPngKeysChunkBytes) + " in it";
    } else if (data[keyword + 1] != 0) {
        r.KeysError = "they are packed in a way PNG does not define";
    } else {
        std::string text =
            Unpack(data + keyword + 2, size - keyword - 2, MaxPngKeysTextBytes, r.KeysError);
        if (r.KeysError.empty()) r.Keys = std::move(text);
    }
}

int OnChunk(png_structp png, png_unknown_chunkp chunk) {
    if (std::memcmp(chunk->name, ZtxtName, 4) != 0) return 0;
    Reading& r = *static_cast<Reading*>(png_get_user_chunk_ptr(png));
    const std::size_t keyword = PngKeysKeyword.size();
    if (r.KeysSeen || chunk->size < keyword + 2 ||
        std::memcmp(chunk->data, PngKeysKeyword.data(), keyword) != 0 || chunk->data[keyword] != 0)
        return 1;
    r.KeysSeen = true;
    try {
        TakeKeys(r, chunk->data, chunk->size);
    } catch (const std::bad_alloc&) {
        r.Keys.reset();
        r.KeysError = "they cannot be unpacked: out of memory";
    }
    return 1;
}

// Only plain values and the callbacks' record live in this frame between setjmp and libpng's
// longjmp on an error; `rows` point into the picture's pixels, made before.
bool Decode(Reading& r, png_bytepp rows, int& width, int& height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, OnError, OnWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, ReadBytes);
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, ZtxtName, 1);
    png_set_read_user_chunk_fn(png, &r, OnChunk);
    // Every chunk is in memory already; its length is checked against what is left of it.
    png_set_chunk_malloc_max(png, MaxPngFileBytes);
    png_read_info(png, info);
    width = static_cast<int>(png_get_image_width(png, info));
    height = static_cast<int>(png_get_image_height(png, info));
    if (width == ScreenWidth && height == ScreenHeight) {
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_strip_alpha(png);
        png_set_gray_to_rgb(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        if (png_get_rowbytes(png, info) != std::size_t(ScreenWidth) * 3)
            png_error(png, "its rows are not the colours the picture says");
        png_read_image(png, rows);
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

static_assert(sizeof(Rgb) == 3, "a row of Rgb is a row of libpng's RGB samples");

PngPicture ReadPng(std::span<const std::uint8_t> bytes) {
    PngPicture picture;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        picture.Error = "it is not a PNG picture";
        return picture;
    }
    Reading r;
    r.Bytes = bytes;
    picture.Pixels.resize(std::size_t(ScreenWidth) * ScreenHeight);
    std::vector<png_bytep> rows(ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
        rows[y] = reinterpret_cast<png_bytep>(picture.Pixels.data() + y * ScreenWidth);
    if (!Decode(r, rows.data(), picture.Width, picture.Height)) {
        picture = PngPicture{};
        picture.Error =
            std::string("it is a broken PNG: ") + (r.Error[0] == '\0' ? "out of memory" : r.Error);
        return picture;
    }
    if (picture.Width != ScreenWidth || picture.Height != ScreenHeight) picture.Pixels.clear();
    picture.Keys = std::move(r.Keys);
    picture.KeysError = std::move(r.KeysError);
    return picture;
}

PngPicture ReadPngFile(const std::string& path) {
    std::string text;
    const BoundedRead read = ReadBounded(path, MaxPngFileBytes, FileKinds::RegularOnly, text);
    if (!read) {
        PngPicture picture;
        switch (read.Fault) {
            case ReadFault::TooLarge:
                picture.Error = "it is larger than " + Size(MaxPngFileBytes);
                break;
            case ReadFault::Folder:
                picture.Error = "it is a folder";
                break;
            case ReadFault::NotAFile:
                picture.Error = "it is not a plain file";
                break;
            default:
                picture.Error = std::strerror(read.Errno);
                break;
        }
        return picture;
    }
    return ReadPng({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}
