// The time-lapse: which changes become frames and when, the rectangle each frame carries, the
// colours of a new background, and the GIF that keypaint-replay --movie writes, decoded with
// giflib and laid frame over frame until its last picture must be --screen's.
#include "platform/movie/time_lapse.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/temp_folder.h"

namespace {

// A screen filmed by a time-lapse, its clock moved by hand.
struct Film {
    Screen screen;
    std::vector<MovieFrame> frames;
    TimeLapse lapse{[this](const MovieFrame& f) { frames.push_back(f); }};
    std::int64_t now = 0;

    Film() {
        for (int i = 0; i < ColourCount; ++i)
            screen.Palette[i] = {static_cast<std::uint8_t>(i * 16), 0, 0};
    }
    void set(int x, int y, std::uint8_t colour) {
        screen.Pixels[y * ScreenWidth + x] = colour;
        ++screen.Version;
    }
    void wait(std::int64_t ms) {
        lapse.Shown(screen, now, now + ms);
        now += ms;
    }
    std::vector<int> delays() const {
        std::vector<int> d;
        for (const MovieFrame& f : frames) d.push_back(f.DelayMs);
        return d;
    }
};

TEST(TimeLapse, AFrameForEachChangeAtMost25ASecondPausesShortenedTheLastHeld) {
    const struct {
        const char* what;
        void (*session)(Film&);
        std::vector<int> delays;
    } rows[] = {
        {"nothing changes", [](Film& f) { f.wait(5000); }, {3000}},
        {"a change every 10 ms is filmed every 40 ms",
         [](Film& f) {
             for (int i = 0; i < 10; ++i) {
                 f.set(i, 0, 1);
                 f.wait(10);
             }
         },
         // frames at 0, 40, 80 and 120, which shows the change at 90
         {40, 40, 40, 3000}},
        {"changes 100 ms apart",
         [](Film& f) {
             f.wait(100);
             f.set(1, 1, 2);
             f.wait(100);
             f.set(2, 2, 2);
             f.wait(100);
         },
         {100, 100, 3000}},
        {"a change undone within a frame's time is not filmed",
         [](Film& f) {
             f.wait(100);
             f.set(1, 1, 2);
             f.wait(10);  // filmed at 100
             f.set(2, 2, 3);
             f.wait(10);  // the next frame may start at 140
             f.set(2, 2, 0);
             f.wait(100);
         },
         {100, 3000}},
        {"a pause of a minute shows for a second",
         [](Film& f) {
             f.wait(60'000);
             f.set(1, 1, 2);
             f.wait(500);
         },
         {1000, 3000}},
        {"the last change, right after a frame, still ends the movie",
         [](Film& f) {
             f.wait(100);
             f.set(1, 1, 2);
             f.wait(10);
             f.set(2, 1, 2);
         },
         {100, 40, 3000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Film f;
        row.session(f);
        f.lapse.Finish(f.screen, f.now);
        EXPECT_EQ(f.delays(), row.delays);
        // Whatever happened, the frames laid one over the other end on the screen as it is.
        std::vector<std::uint8_t> canvas(ScreenWidth * ScreenHeight);
        for (const MovieFrame& frame : f.frames)
            for (int y = 0; y < frame.Height; ++y)
                for (int x = 0; x < frame.Width; ++x)
                    canvas[(frame.Top + y) * ScreenWidth + frame.Left + x] =
                        frame.Pixels[y * frame.Width + x];
        EXPECT_TRUE(std::equal(canvas.begin(), canvas.end(), f.screen.Pixels.begin()));
    }
}

TEST(TimeLapse, AFrameHoldsOnlyTheRectangleThatChanged) {
    Film f;
    f.wait(100);
    ASSERT_EQ(f.frames.size(), 0u);  // the first frame waits to learn its delay
    f.set(10, 20, 4);
    f.set(30, 5, 5);
    f.wait(100);
    f.lapse.Finish(f.screen, f.now);
    ASSERT_EQ(f.frames.size(), 2u);
    EXPECT_EQ(f.frames[0].Width * f.frames[0].Height, ScreenWidth * ScreenHeight);
    const MovieFrame& frame = f.frames[1];
    EXPECT_EQ(frame.Left, 10);
    EXPECT_EQ(frame.Top, 5);
    EXPECT_EQ(frame.Width, 21);
    EXPECT_EQ(frame.Height, 16);
    EXPECT_EQ(frame.Pixels[(20 - 5) * 21 + 0], 4);
    EXPECT_EQ(frame.Pixels[0 + 20], 5);
}

TEST(TimeLapse, ANewBackgroundChangesWhatIndexZeroShows) {
    Film f;
    for (int y = 0; y < ScreenHeight; ++y)
        for (int x = 0; x < ScreenWidth; ++x) f.screen.Pixels[y * ScreenWidth + x] = 7;
    for (int y = 100; y < 103; ++y)
        for (int x = 200; x < 204; ++x) f.screen.Pixels[y * ScreenWidth + x] = 0;
    f.wait(100);
    f.screen.Background = 12;  // no pixel changes its index
    ++f.screen.Version;
    f.wait(100);
    f.lapse.Finish(f.screen, f.now);
    ASSERT_EQ(f.frames.size(), 2u);
    const MovieFrame& frame = f.frames[1];
    EXPECT_EQ(frame.Colours[0], f.screen.Palette[12]);
    EXPECT_EQ(f.frames[0].Colours[0], f.screen.Palette[0]);
    EXPECT_EQ((std::vector<int>{frame.Left, frame.Top, frame.Width, frame.Height}),
              (std::vector<int>{200, 100, 4, 3}));
}

// The picture a GIF shows at the end, frame laid over frame, as RGB bytes; and each frame's
// delay in hundredths of a second.
struct DecodedGif {
    std::vector<std::uint8_t> Canvas;
    std::vector<int> Delays;
    int Width = 0, Height = 0;
};

DecodedGif Decode(const std::string& path) {
    DecodedGif out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
        return out;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
    } else {
        out.Width = gif->SWidth;
        out.Height = gif->SHeight;
        out.Canvas.assign(static_cast<std::size_t>(out.Width) * out.Height * 3, 0);
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& image = gif->SavedImages[i];
            GraphicsControlBlock control{};
            DGifSavedExtensionToGCB(gif, i, &control);
            out.Delays.push_back(control.DelayTime);
            const ColorMapObject* map =
                image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                    std::uint8_t* px = &out.Canvas[((d.Top + y) * out.Width + d.Left + x) * 3];
                    px[0] = c.Red;
                    px[1] = c.Green;
                    px[2] = c.Blue;
                }
        }
    }
    DGifCloseFile(gif, &error);
    return out;
}

TEST(ReplayMovie, TheGifEndsOnTheScreenPictureInTheSessionsTime) {
    TempFolder folder;
    {
        std::ofstream script(folder / "session.keys");
        // The splash, a pause of five seconds, a red and a cyan band, a new background and the
        // help window's stars for a second.
        script << "Space wait:5000 r r F5*6 Right*20 wait:200 c c Down*10 wait:100 F2*3 wait:200 "
                  "F1 wait:1000\n";
    }
    const std::string command = std::string("cd ") + folder.Path().string() + " && " +
                                KEYPAINT_BUILD_DIR "/keypaint-replay --movie movie.gif " +
                                "--screen screen.ppm session.keys > events";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::ifstream ppm(folder / "screen.ppm", std::ios::binary);
    std::string header;
    std::getline(ppm, header);  // P6
    std::getline(ppm, header);  // 640 480
    std::getline(ppm, header);  // 255
    const std::vector<std::uint8_t> screen((std::istreambuf_iterator<char>(ppm)),
                                           std::istreambuf_iterator<char>());
    ASSERT_EQ(screen.size(), std::size_t{ScreenWidth} * ScreenHeight * 3);

    const DecodedGif gif = Decode(folder / "movie.gif");
    EXPECT_EQ(gif.Width, ScreenWidth);
    EXPECT_EQ(gif.Height, ScreenHeight);
    EXPECT_TRUE(gif.Canvas == screen) << "the last frame is not --screen's picture";

    ASSERT_GE(gif.Delays.size(), 20u);
    EXPECT_EQ(gif.Delays.back(), 300);  // the finished picture held three seconds
    int stars = 0, longest = 0;
    for (std::size_t i = 0; i + 1 < gif.Delays.size(); ++i) {
        EXPECT_GE(gif.Delays[i], 4) << "frame " << i;  // at most 25 frames a second
        longest = std::max(longest, gif.Delays[i]);
        stars += gif.Delays[i] == 4;
    }
    EXPECT_EQ(longest, 100);  // the five seconds' pause shown as one
    EXPECT_GE(stars, 20);     // the stars blink through the help window's second
}

}  // namespace
