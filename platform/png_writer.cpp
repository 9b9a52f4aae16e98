// A small PNG writer (a 4-bit palette picture in stored deflate blocks, so no compression
// library is needed) and the two netpbm formats. A screenshot is about 150 KB, which is
// fine for pictures a person saves now and then.
#include "platform/png_writer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <utility>

#include "platform/screen.h"

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint8_t BitDepth = 4;                   // two pixels a byte: 16 colours
constexpr std::uint8_t IndexedColour = 3;              // PNG colour type: palette
// For the 640-pixel screen this is 1 + 320 = 321 bytes. Two pixels share a byte, so the width must
// be even.
constexpr std::size_t RowBytes = 1 + ScreenWidth / 2;  // the filter byte, then the pixels
// A stored block gives its length in 16 bits, so longer data has to be split.
constexpr std::size_t MaxStoredBlock = 65535;
constexpr std::uint32_t AdlerModulus = 65521;
constexpr int PpmMaximum = 255;
constexpr int PgmMaximum = ColourCount - 1;

// The CRC-32 of PNG chunks (polynomial 0xEDB88320, reflected), one table built at compile time.
constexpr std::array<std::uint32_t, 256> CrcTable = [] {
    // Entry n is what eight single-bit steps make of byte n, which lets Chunk advance the CRC a
    // whole byte per lookup.
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

class PngBuilder {
  public:
    // Appends one chunk: data length, four-letter type, data, CRC. Only four characters of `type`
    // are copied, so a string literal's closing null stays out.
    void Chunk(const char type[4], const std::vector<std::uint8_t>& data) {
        Put32(static_cast<std::uint32_t>(data.size()));
        // Taken after the length is written, because the CRC covers the type and the data but not
        // the length.
        const std::size_t crcFrom = bytes_.size();
        bytes_.insert(bytes_.end(), type, type + 4);
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        std::uint32_t crc = 0xFFFFFFFFu;
        for (std::size_t i = crcFrom; i < bytes_.size(); ++i)
            crc = CrcTable[(crc ^ bytes_[i]) & 0xFF] ^ (crc >> 8);
        Put32(crc ^ 0xFFFFFFFFu);
    }
    void Raw(const std::uint8_t* data, std::size_t n) {
        bytes_.insert(bytes_.end(), data, data + n);
    }
    // Moves the bytes out, so the builder is finished once this is called.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    void Put32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(std::uint8_t(v >> shift));
    }
    std::vector<std::uint8_t> bytes_;
};

// Most significant byte first, the order that both the PNG header fields and the zlib checksum
// require.
void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// A zlib stream of stored (uncompressed) deflate blocks around `data`.
std::vector<std::uint8_t> ZlibStored(const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {0x78, 0x01};  // deflate, 32K window, no dictionary
    // Each block costs 5 bytes, and the stream header and checksum add 6. The spare 16 covers
    // those 6 and the last, partly filled block, so the vector never regrows.
    out.reserve(data.size() + data.size() / MaxStoredBlock * 5 + 16);
    std::size_t at = 0;
    // Runs at least once, so empty data still yields the final block a deflate stream must have. A
    // screen's 321 * 480 = 154080 bytes become blocks of 65535, 65535 and 23010.
    do {
        const std::size_t n = std::min(MaxStoredBlock, data.size() - at);
        const bool last = at + n == data.size();
        out.push_back(last ? 1 : 0);  // BFINAL, BTYPE 00 = stored
        // The length goes low byte first, then its complement, which a decoder checks against it.
        out.push_back(std::uint8_t(n));
        out.push_back(std::uint8_t(n >> 8));
        out.push_back(std::uint8_t(~n));
        out.push_back(std::uint8_t(~n >> 8));
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    // Adler-32 of the uncompressed data: `a` sums the bytes starting from 1, `b` sums the
    // successive values of `a`. A single zero byte gives a = 1, b = 1, stored as 0x00010001.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % AdlerModulus;
        b = (b + a) % AdlerModulus;
    }
    Append32(out, (b << 16) | a);
    return out;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t n) {
    std::FILE* raw = std::fopen(path.c_str(), "wb");
    if (raw == nullptr) return false;
    std::unique_ptr<std::FILE, FileCloser> file(raw);
    const bool written = std::fwrite(data, 1, n, raw) == n;
    // Buffered bytes may reach the disk only at the close, so its result counts too. The pointer
    // is released first so that FileCloser doesn't close the file a second time.
    return std::fclose(file.release()) == 0 && written;
}

bool WriteNetpbm(const std::string& path, const char* magic, int maximum,
                 const std::vector<std::uint8_t>& samples) {
    char header[32];
    // The longest header here, "P6", "640 480" and "255" with their newlines, takes 15 bytes, well
    // inside the buffer.
    const int n = std::snprintf(header, sizeof header, "%s\n%d %d\n%d\n", magic, ScreenWidth,
                                ScreenHeight, maximum);
    std::vector<std::uint8_t> file(header, header + n);
    file.insert(file.end(), samples.begin(), samples.end());
    return WriteFile(path, file.data(), file.size());
}

}  // namespace

// The chunk order matters: IHDR must come first, PLTE before IDAT, and IEND last.
std::vector<std::uint8_t> EncodePng(const Screen& screen) {
    PngBuilder png;
    png.Raw(PngSignature.data(), PngSignature.size());

    std::vector<std::uint8_t> header;
    Append32(header, ScreenWidth);
    Append32(header, ScreenHeight);
    header.insert(header.end(),
                  {BitDepth, IndexedColour, 0, 0, 0});  // deflate, no filter, no interlace
    png.Chunk("IHDR", header);

    // The palette as shown: entry 0 is the background's colour.
    std::vector<std::uint8_t> palette;
    for (int i = 0; i < ColourCount; ++i) {
        const Rgb c = screen.Shown(i);
        palette.insert(palette.end(), {c.R, c.G, c.B});
    }
    png.Chunk("PLTE", palette);

    std::vector<std::uint8_t> rows;
    rows.reserve(RowBytes * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y) {
        const std::uint8_t* p = screen.Row(y);
        rows.push_back(0);  // filter type None
        // The left pixel takes the high four bits: colours 3 and 10 give 0x3A.
        for (int x = 0; x < ScreenWidth; x += 2)
            rows.push_back(std::uint8_t(((p[x] & 0x0F) << 4) | (p[x + 1] & 0x0F)));
    }
    png.Chunk("IDAT", ZlibStored(rows));
    png.Chunk("IEND", {});
    return png.Take();
}

bool WritePng(const std::string& path, const Screen& screen) {
    const std::vector<std::uint8_t> file = EncodePng(screen);
    return WriteFile(path, file.data(), file.size());
}

bool WritePpm(const std::string& path, const Screen& screen) {
    std::vector<std::uint8_t> samples;
    samples.reserve(std::size_t(ScreenWidth) * ScreenHeight * 3);
    for (const std::uint8_t index : screen.Pixels) {
        const Rgb c = screen.Shown(index & 0x0F);
        samples.insert(samples.end(), {c.R, c.G, c.B});
    }
    return WriteNetpbm(path, "P6", PpmMaximum, samples);
}

bool WritePgm(const std::string& path, const Screen& screen) {
    std::vector<std::uint8_t> samples(screen.Pixels.begin(), screen.Pixels.end());
    // Keeps every sample within the maximum of 15 that the header declares.
    for (std::uint8_t& s : samples) s &= 0x0F;
    return WriteNetpbm(path, "P5", PgmMaximum, samples);
}
