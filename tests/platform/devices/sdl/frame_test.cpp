// The window's cheap updates: only the rows that changed are sent, in few bands, and a window
// updated band by band shows exactly what a full redraw of the screen would, at every scale.
#include "platform/devices/sdl/frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Gives each index an opaque grey of its own, so a wrong index shows as a wrong pixel: index 4
// becomes 0xFF444444.
std::array<std::uint32_t, ColourCount> Lookup() {
    std::array<std::uint32_t, ColourCount> lookup{};
    for (int i = 0; i < ColourCount; ++i) lookup[i] = 0xFF000000u | (0x111111u * i);
    return lookup;
}

// A window's pixels, and what it shows at (x, y) when drawn whole.
struct Window {
    int w, h;
    std::vector<std::uint32_t> pixels;
    // The fill value 7 has a zero top byte and so equals no colour of Lookup; a pixel that still
    // holds it was never drawn.
    Window(int width, int height) : w(width), h(height), pixels(std::size_t(width) * height, 7) {}
    std::uint8_t* bytes() { return reinterpret_cast<std::uint8_t*>(pixels.data()); }
    int pitch() const { return w * 4; }
};

// The calls build on each other: Changes also remembers what it reported, so asking again without
// a new change gives nothing.
TEST(ShownPicture, SendsTheWholeScreenFirstThenOnlyWhatChanged) {
    auto screen = std::make_unique<Screen>();
    ShownPicture shown;
    const Area whole{0, 0, ScreenWidth, ScreenHeight};
    EXPECT_EQ(shown.Changes(*screen), std::vector<Area>{whole});
    EXPECT_TRUE(shown.Changes(*screen).empty());

    screen->Pixels[200 * ScreenWidth + 319] = 4;
    EXPECT_EQ(shown.Changes(*screen), (std::vector<Area>{{319, 200, 1, 1}}));
    EXPECT_TRUE(shown.Changes(*screen).empty());

    // Rows a few apart are one band as wide as its widest row; rows far apart are two.
    screen->Pixels[10 * ScreenWidth + 5] = 1;
    screen->Pixels[14 * ScreenWidth + 50] = 1;
    screen->Pixels[400 * ScreenWidth + 600] = 1;
    // Columns 5 to 50 make the first band 46 wide, and rows 10 to 14 make it 5 high.
    EXPECT_EQ(shown.Changes(*screen), (std::vector<Area>{{5, 10, 46, 5}, {600, 400, 1, 1}}));

    // Drawn and drawn back (an XOR cursor put twice): nothing to send.
    screen->Pixels[300 * ScreenWidth + 300] ^= 15;
    screen->Pixels[300 * ScreenWidth + 300] ^= 15;
    EXPECT_TRUE(shown.Changes(*screen).empty());

    // Background and palette alter no pixel's index, but they can alter how indices look, so the
    // whole screen is due again.
    screen->Background = 3;
    EXPECT_EQ(shown.Changes(*screen), std::vector<Area>{whole});
    screen->Palette[9] = Rgb{1, 2, 3};
    EXPECT_EQ(shown.Changes(*screen), std::vector<Area>{whole});
    // Nothing on the screen differs here; forgetting what was shown is enough to have it all sent.
    shown.Forget();
    EXPECT_EQ(shown.Changes(*screen), std::vector<Area>{whole});
}

TEST(ShownPicture, ManyScatteredChangesBecomeOneBand) {
    auto screen = std::make_unique<Screen>();
    ShownPicture shown;
    // Takes the first, whole-screen answer out of the way, so that the next call reports only the
    // changes below.
    shown.Changes(*screen);
    // Marks the diagonal at 0, 12, 24 and so on up to 468, which makes the one band 469 wide and
    // 469 high.
    for (int y = 0; y < ScreenHeight; y += 12) screen->Pixels[y * ScreenWidth + y] = 2;
    EXPECT_EQ(shown.Changes(*screen), (std::vector<Area>{{0, 0, 469, 469}}));
}

TEST(ScaleArea, BandByBandShowsWhatAFullRedrawShowsAtEveryScale) {
    const auto lookup = Lookup();
    // A fixed seed gives the same rectangles on every run, so a failure can be repeated.
    std::mt19937 random(14);
    for (const auto& [w, h] : {std::pair{640, 480},
                               {1280, 960},
                               {1920, 1080},
                               {1366, 768},
                               {320, 240},
                               {500, 480},
                               {100, 700}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Area picture = PictureArea(w, h);
        auto screen = std::make_unique<Screen>();
        ShownPicture shown;
        // Kept through all rounds, like the screen and the shown picture: a pixel that one band
        // misses stays wrong until something draws over it, and the comparison at the end can find
        // it.
        Window updated(w, h);
        for (int round = 0; round < 20; ++round) {
            // A few random rectangles of colour, as strokes and windows would leave.
            for (int n = 0; n < 3; ++n) {
                const int x = int(random() % ScreenWidth), y = int(random() % ScreenHeight);
                const int rw = int(random() % 90) + 1, rh = int(random() % 60) + 1;
                const auto colour = static_cast<std::uint8_t>(random() % ColourCount);
                // A rectangle that starts near the right or bottom edge is cut off there, so no
                // write lands in the next row or past the last one.
                for (int yy = y; yy < std::min(ScreenHeight, y + rh); ++yy)
                    for (int xx = x; xx < std::min(ScreenWidth, x + rw); ++xx)
                        screen->Pixels[yy * ScreenWidth + xx] = colour;
            }
            for (const Area& a : shown.Changes(*screen)) {
                const Area to =
                    ScaleArea(*screen, lookup, a, picture, updated.bytes(), updated.pitch());
                // The area drawn must stay within the picture, or a band would spill into the
                // window's borders.
                EXPECT_GE(to.X, picture.X);
                EXPECT_GE(to.Y, picture.Y);
                EXPECT_LE(to.X + to.W, picture.X + picture.W);
                EXPECT_LE(to.Y + to.H, picture.Y + picture.H);
            }
        }
        Window full(w, h);
        ScaleArea(*screen, lookup, {0, 0, ScreenWidth, ScreenHeight}, picture, full.bytes(),
                  full.pitch());
        // Compares every pixel, borders included: both windows began with the same fill, so a
        // stray write outside the picture in one of them shows too.
        EXPECT_EQ(updated.pixels, full.pixels);
        // And a full redraw is nearest-pixel sampling, borders untouched.
        for (int y = 0; y < h; y += 7) {
            for (int x = 0; x < w; x += 5) {
                const bool inside = x >= picture.X && x < picture.X + picture.W && y >= picture.Y &&
                                    y < picture.Y + picture.H;
                std::uint32_t want = 7;
                if (inside) {
                    // Whole-number division rounds down to the source pixel: 5 columns into a
                    // picture 1280 wide gives 5 * 640 / 1280 = 2.
                    const int sx = (x - picture.X) * ScreenWidth / picture.W;
                    const int sy = (y - picture.Y) * ScreenHeight / picture.H;
                    want = lookup[screen->At(sx, sy)];
                }
                ASSERT_EQ(full.pixels[std::size_t(y) * w + x], want) << x << "," << y;
            }
        }
    }
}

// In 1920x1080 the width has room for factor 3 but the height only for 2, so the picture is
// 1280x960 with borders of 320 and 60. An odd remainder rounds down: (1279 - 640) / 2 is 319.
// Below 640x480 the tighter side decides: a width of 400 gives a height of 300, and a height of
// 300 gives a width of 400.
TEST(PictureArea, TheLargestWholeFactorCentredOrA43RectangleWhenSmaller) {
    EXPECT_EQ(PictureArea(1280, 960), (Area{0, 0, 1280, 960}));
    EXPECT_EQ(PictureArea(1920, 1080), (Area{320, 60, 1280, 960}));
    EXPECT_EQ(PictureArea(1279, 1024), (Area{319, 272, 640, 480}));
    EXPECT_EQ(PictureArea(400, 480), (Area{0, 90, 400, 300}));
    EXPECT_EQ(PictureArea(640, 300), (Area{120, 0, 400, 300}));
}

}  // namespace
