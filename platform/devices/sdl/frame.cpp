// Comparing 640x480 bytes against the copy takes a few microseconds, far less than sending a
// single unchanged row of a 1280x960 window to the display, so the window sends only rows that
// really changed, however the kernel drew them (an XOR cursor put twice sends nothing).
#include "platform/devices/sdl/frame.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int AspectW = 4, AspectH = 3;
// Changed rows this close are sent as one band: a band costs a request to the display, and a
// few unchanged rows in it cost less than another request.
constexpr int BandGap = 8;
// Past this many bands the bounding band of them all is sent.
constexpr std::size_t MaxBands = 32;

// The first and last column where two rows differ, or false when they are the same.
bool RowDiffers(const std::uint8_t* a, const std::uint8_t* b, int& first, int& last) {
    if (std::memcmp(a, b, ScreenWidth) == 0) return false;
    first = 0;
    while (a[first] == b[first]) ++first;
    last = ScreenWidth - 1;
    while (a[last] == b[last]) --last;
    return true;
}

}  // namespace

Area PictureArea(int w, int h) {
    int pw = 0, ph = 0;
    if (w >= ScreenWidth && h >= ScreenHeight) {
        const int scale = std::min(w / ScreenWidth, h / ScreenHeight);
        pw = ScreenWidth * scale;
        ph = ScreenHeight * scale;
    } else if (w * AspectH <= h * AspectW) {  // narrower than 4:3
        pw = w;
        ph = w * AspectH / AspectW;
    } else {
        ph = h;
        pw = h * AspectW / AspectH;
    }
    return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

std::vector<Area> ShownPicture::Changes(const Screen& screen) {
    std::vector<Area> bands;
    if (!known_ || screen.Palette != palette_ || screen.Background != background_) {
        std::memcpy(pixels_.data(), screen.Pixels.data(), pixels_.size());
        palette_ = screen.Palette;
        background_ = screen.Background;
        known_ = true;
        bands.push_back({0, 0, ScreenWidth, ScreenHeight});
        return bands;
    }
    int top = -1, bottom = -1, left = ScreenWidth, right = -1;
    auto close = [&] {
        if (top < 0) return;
        bands.push_back({left, top, right - left + 1, bottom - top + 1});
        top = -1;
        left = ScreenWidth;
        right = -1;
    };
    for (int y = 0; y < ScreenHeight; ++y) {
        std::uint8_t* shown = pixels_.data() + y * ScreenWidth;
        int first = 0, last = 0;
        if (!RowDiffers(screen.Row(y), shown, first, last)) continue;
        std::memcpy(shown + first, screen.Row(y) + first,
                    static_cast<std::size_t>(last - first + 1));
        if (top >= 0 && y - bottom > BandGap) close();
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    close();
    if (bands.size() > MaxBands) {
        Area all = bands.front();
        int x2 = all.X + all.W, y2 = all.Y + all.H;
        for (const Area& b : bands) {
            all.X = std::min(all.X, b.X);
            x2 = std::max(x2, b.X + b.W);
            y2 = std::max(y2, b.Y + b.H);
        }
        all.W = x2 - all.X;
        all.H = y2 - all.Y;
        bands.assign(1, all);
    }
    return bands;
}

Area ScaleArea(const Screen& screen, const std::array<std::uint32_t, ColourCount>& lookup,
               const Area& from, const Area& picture, std::uint8_t* pixels, int pitch) {
    if (picture.W <= 0 || picture.H <= 0 || from.W <= 0 || from.H <= 0) return {};
    // Output column dx shows screen column dx * 640 / pw: these are the output columns and
    // rows whose pixels come from `from`.
    const auto firstOut = [](int v, int out, int in) {
        return static_cast<int>((static_cast<std::int64_t>(v) * out + in - 1) / in);
    };
    const int dx0 = firstOut(from.X, picture.W, ScreenWidth);
    const int dx1 = firstOut(from.X + from.W, picture.W, ScreenWidth);
    const int dy0 = firstOut(from.Y, picture.H, ScreenHeight);
    const int dy1 = firstOut(from.Y + from.H, picture.H, ScreenHeight);
    const bool whole = picture.W % ScreenWidth == 0 && picture.H % ScreenHeight == 0 &&
                       picture.W / ScreenWidth == picture.H / ScreenHeight;
    const int scale = picture.W / ScreenWidth;

    int lastSource = -1;
    const std::uint32_t* lastRow = nullptr;
    for (int dy = dy0; dy < dy1; ++dy) {
        const int sy = static_cast<int>(static_cast<std::int64_t>(dy) * ScreenHeight / picture.H);
        auto* out =
            reinterpret_cast<std::uint32_t*>(pixels + (picture.Y + dy) * pitch) + picture.X + dx0;
        if (sy == lastSource) {  // a scaled row repeats the row above it
            std::memcpy(out, lastRow, static_cast<std::size_t>(dx1 - dx0) * sizeof *out);
            continue;
        }
        const std::uint8_t* row = screen.Row(sy);
        if (whole) {
            std::uint32_t* to = out;
            for (int sx = from.X; sx < from.X + from.W; ++sx) {
                const std::uint32_t v = lookup[row[sx] & 0x0F];
                for (int k = 0; k < scale; ++k) *to++ = v;
            }
        } else {
            for (int dx = dx0; dx < dx1; ++dx) {
                const int sx =
                    static_cast<int>(static_cast<std::int64_t>(dx) * ScreenWidth / picture.W);
                out[dx - dx0] = lookup[row[sx] & 0x0F];
            }
        }
        lastSource = sy;
        lastRow = out;
    }
    return {picture.X + dx0, picture.Y + dy0, dx1 - dx0, dy1 - dy0};
}
