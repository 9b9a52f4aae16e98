// Screen captures and putting them back. A capture buffer is a 4-byte header, the width and
// the height as 16-bit little-endian numbers, then width x height colour indices, row by row
// from the top-left. Only this file reads or writes that layout.
#include <algorithm>
#include <cstring>

#include "platform/kernel/graph.h"
#include "platform/kernel/raster.h"

namespace {

constexpr std::size_t ImageHeaderBytes = 4;
constexpr std::int64_t MaxImageSide = 0xFFFF;  // the header holds each side in 16 bits

struct ImageRect {
    std::int64_t Left, Top, Width, Height;  // in screen coordinates
};

ImageRect Normalised(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2) {
    return {std::min(x1, x2), std::min(y1, y2), (x1 > x2 ? x1 - x2 : x2 - x1) + 1,
            (y1 > y2 ? y1 - y2 : y2 - y1) + 1};
}

// Bytes of a capture of that many pixels, or 0 when the header cannot describe it.
std::size_t BufferBytes(std::int64_t width, std::int64_t height) {
    if (width > MaxImageSide || height > MaxImageSide) return 0;
    return ImageHeaderBytes + static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

void WriteU16(std::uint8_t* out, std::int64_t value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

int ReadU16(const std::uint8_t* in) {
    return in[0] | (in[1] << 8);
}

// Rows are put a vector at a time (memcpy keeps the loads and stores legal at any alignment).
// Masking each byte keeps every pixel a palette index, whatever bytes the buffer holds. The
// loop is written once for any vector width; like glibc's memcpy, the program takes the
// widest the processor has when it runs (AVX2's 32 bytes on x86-64), whatever the build's
// target and optimisation level. The mask comes in as an argument rather than as a constant:
// a WebAssembly engine builds a constant vector again at each use in the loop, where a value
// splatted once stays in a register.
template <std::size_t Width>
struct RowOps {
    typedef std::uint8_t Vector __attribute__((vector_size(Width)));

    [[gnu::always_inline]] static inline void Xor(std::uint8_t* out, const std::uint8_t* in,
                                                  std::size_t count, std::uint8_t mask) {
        Vector masks;
        std::memset(&masks, mask, Width);
        std::size_t i = 0;
#pragma GCC unroll 8
        for (; i + Width <= count; i += Width) {
            Vector a, b;
            std::memcpy(&a, out + i, Width);
            std::memcpy(&b, in + i, Width);
            a ^= b & masks;
            std::memcpy(out + i, &a, Width);
        }
        for (; i < count; ++i) out[i] ^= in[i] & mask;
    }
    [[gnu::always_inline]] static inline void Copy(std::uint8_t* out, const std::uint8_t* in,
                                                   std::size_t count, std::uint8_t mask) {
        Vector masks;
        std::memset(&masks, mask, Width);
        std::size_t i = 0;
#pragma GCC unroll 8
        for (; i + Width <= count; i += Width) {
            Vector b;
            std::memcpy(&b, in + i, Width);
            b &= masks;
            std::memcpy(out + i, &b, Width);
        }
        for (; i < count; ++i) out[i] = in[i] & mask;
    }
};

using RowFunction = void (*)(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                             std::uint8_t mask);

struct RowFunctions {
    RowFunction Xor, Copy;
};

void XorRow16(std::uint8_t* out, const std::uint8_t* in, std::size_t count, std::uint8_t mask) {
    RowOps<16>::Xor(out, in, count, mask);
}
void CopyRow16(std::uint8_t* out, const std::uint8_t* in, std::size_t count, std::uint8_t mask) {
    RowOps<16>::Copy(out, in, count, mask);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2")]] void XorRow32(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                                      std::uint8_t mask) {
    RowOps<32>::Xor(out, in, count, mask);
}
[[gnu::target("avx2")]] void CopyRow32(std::uint8_t* out, const std::uint8_t* in, std::size_t count,
                                       std::uint8_t mask) {
    RowOps<32>::Copy(out, in, count, mask);
}
#endif

// Chosen on first use rather than at start-up, so the processor's features are known by then
// whatever order the static constructors run in.
const RowFunctions& Rows() {
    static const RowFunctions rows = [] {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) return RowFunctions{XorRow32, CopyRow32};
#endif
        return RowFunctions{XorRow16, CopyRow16};
    }();
    return rows;
}

}  // namespace

std::size_t Graph::ImageSize(int x1, int y1, int x2, int y2) const {
    const ImageRect r = Normalised(x1, y1, x2, y2);
    return BufferBytes(r.Width, r.Height);
}

void Graph::GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const {
    const ImageRect r = Normalised(std::int64_t{x1} + view_.X1, std::int64_t{y1} + view_.Y1,
                                   std::int64_t{x2} + view_.X1, std::int64_t{y2} + view_.Y1);
    const std::size_t bytes = BufferBytes(r.Width, r.Height);
    if (bytes == 0 || buffer.size() < bytes) return;
    WriteU16(buffer.data(), r.Width);
    WriteU16(buffer.data() + 2, r.Height);

    std::uint8_t* out = buffer.data() + ImageHeaderBytes;
    if (r.Left == 0 && r.Width == ScreenWidth && r.Top >= 0 && r.Top + r.Height <= ScreenHeight) {
        // Whole rows of the screen are one contiguous block.
        std::memcpy(out, screen_.Row(static_cast<int>(r.Top)), bytes - ImageHeaderBytes);
        return;
    }

    // The part of each row that lies on the screen is copied; the rest captures as 0.
    const std::int64_t left = std::max<std::int64_t>(r.Left, 0);
    const std::int64_t right = std::min<std::int64_t>(r.Left + r.Width, ScreenWidth);
    const std::size_t width = static_cast<std::size_t>(r.Width);
    for (std::int64_t row = 0; row < r.Height; ++row, out += width) {
        const std::int64_t y = r.Top + row;
        if (y < 0 || y >= ScreenHeight || left >= right) {
            std::memset(out, 0, width);
            continue;
        }
        const std::size_t before = static_cast<std::size_t>(left - r.Left);
        const std::size_t inside = static_cast<std::size_t>(right - left);
        std::memset(out, 0, before);
        std::memcpy(out + before, screen_.Row(static_cast<int>(y)) + left, inside);
        std::memset(out + before + inside, 0, width - before - inside);
    }
}

void Graph::PutImage(int x, int y, std::span<const std::uint8_t> buffer, PutOp op) {
    if (buffer.size() < ImageHeaderBytes) return;
    const int width = ReadU16(buffer.data());
    const int height = ReadU16(buffer.data() + 2);
    if (width == 0 || height == 0 || BufferBytes(width, height) != buffer.size()) return;

    // The rule for blocks that leave the screen is in screen coordinates: a block starting
    // left of or above the screen, or reaching past its right edge, is not drawn at all; rows
    // below the screen are cut off.
    const std::int64_t left = std::int64_t{x} + view_.X1;
    const std::int64_t top = std::int64_t{y} + view_.Y1;
    if (left < 0 || top < 0 || left + width - 1 > ScreenWidth - 1) return;

    // What is drawn is then clipped like every drawing, to the viewport when clipping is on.
    const ClipRect clip = DrawingClip(view_);
    const std::int64_t x1 = std::max<std::int64_t>(left, clip.X1);
    const std::int64_t x2 = std::min<std::int64_t>(left + width - 1, clip.X2);
    const std::int64_t y1 = std::max<std::int64_t>(top, clip.Y1);
    const std::int64_t y2 = std::min<std::int64_t>(top + height - 1, clip.Y2);
    if (x1 > x2 || y1 > y2) return;

    const std::size_t count = static_cast<std::size_t>(x2 - x1 + 1);
    const RowFunction putRow = op == PutOp::Xor ? Rows().Xor : Rows().Copy;
    const auto rowIn = [&](std::int64_t sy) {
        return buffer.data() + ImageHeaderBytes +
               static_cast<std::size_t>(sy - top) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x1 - left);
    };
    if (count == ScreenWidth) {
        // Whole rows of the screen, as the panel's: one block in the buffer and on the screen.
        putRow(screen_.Row(static_cast<int>(y1)), rowIn(y1),
               static_cast<std::size_t>(y2 - y1 + 1) * count, ColourMask);
    } else {
        for (std::int64_t sy = y1; sy <= y2; ++sy)
            putRow(screen_.Row(static_cast<int>(sy)) + x1, rowIn(sy), count, ColourMask);
    }
    Changed(AreaWork(static_cast<std::int64_t>(count), y2 - y1 + 1));
}
