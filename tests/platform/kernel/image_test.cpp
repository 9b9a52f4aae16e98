// Captures and puts: round trips that give back every index (0 included) whatever the
// background, the rule for blocks that leave the screen, and buffers that are not captures.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "tests/platform/kernel/canvas.h"

namespace {

// A capture into a buffer of junk, so every byte the capture leaves alone shows.
std::vector<std::uint8_t> Capture(Graph& g, int x1, int y1, int x2, int y2) {
    std::vector<std::uint8_t> buffer(g.ImageSize(x1, y1, x2, y2), 0xA5);
    g.GetImage(x1, y1, x2, y2, buffer);
    return buffer;
}

TEST(Image, CaptureAndPutGiveBackEveryIndexUnderAnyBackground) {
    Canvas c;
    Scribble(c.screen);
    c.g.SetBkColor(12);
    const Screen before = c.screen;
    const std::vector<std::uint8_t> image = Capture(c.g, 300, 200, 120, 50);  // corners swapped
    ASSERT_EQ(image, Capture(c.g, 120, 50, 300, 200));

    // The restore the program does: clear the rectangle, then put by XOR onto the zeros.
    c.g.SetViewPort(120, 50, 300, 200, true);
    c.g.ClearViewPort();
    c.g.SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
    c.g.PutImage(120, 50, image, PutOp::Xor);
    EXPECT_EQ(c.screen, before);

    // A copy put overwrites whatever is there.
    c.g.SetFillStyle(SolidFill, 7);
    c.g.Bar(100, 40, 320, 220);
    c.g.PutImage(120, 50, image, PutOp::Copy);
    EXPECT_EQ(Snapshot(c.screen, 120, 50, 300, 200), Snapshot(before, 120, 50, 300, 200));
}

TEST(Image, PixelsOffTheScreenCaptureAsZero) {
    Canvas c;
    c.g.SetFillStyle(SolidFill, 9);
    c.g.Bar(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    const std::vector<std::uint8_t> image = Capture(c.g, -2, -1, 1, 0);
    const std::vector<std::uint8_t> pixels(image.begin() + 4, image.end());
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 9, 9}));
    // Off the bottom-right corner, through a viewport.
    c.g.SetViewPort(630, 470, ScreenWidth - 1, ScreenHeight - 1, true);
    const std::vector<std::uint8_t> corner = Capture(c.g, 9, 9, 10, 10);
    EXPECT_EQ(std::vector<std::uint8_t>(corner.begin() + 4, corner.end()),
              (std::vector<std::uint8_t>{9, 0, 0, 0}));
}

TEST(Image, SizeOfTheWholeScreenAndBeyond) {
    Canvas c;
    const std::size_t whole = c.g.ImageSize(0, 0, ScreenWidth - 1, ScreenHeight - 1);
    EXPECT_GE(whole, std::size_t{ScreenWidth} * ScreenHeight);
    EXPECT_EQ(c.g.ImageSize(ScreenWidth - 1, ScreenHeight - 1, 0, 0), whole);
    EXPECT_LT(c.g.ImageSize(0, 0, 4, 4), whole);
    // Rectangles too wide for a capture have no buffer, and capturing them writes nothing.
    EXPECT_EQ(c.g.ImageSize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), 0u);
    std::vector<std::uint8_t> small(16, 0xAA);
    c.g.GetImage(INT_MIN, 0, INT_MAX, 0, small);
    c.g.GetImage(0, 0, 100, 100, small);  // a buffer smaller than the capture
    EXPECT_EQ(small, std::vector<std::uint8_t>(16, 0xAA));
}

TEST(Image, XorPutFollowsTheScreenEdgeRule) {
    // A 5x5 block of index 11, as the cursor sprite is, put twice at each place.
    Canvas source;
    source.g.SetFillStyle(SolidFill, 11);
    source.g.Bar(0, 0, 4, 4);
    const std::vector<std::uint8_t> block = Capture(source.g, 0, 0, 4, 4);
    const struct {
        const char* name;
        int x, y;
        int rowsDrawn;
    } rows[] = {
        {"top-left corner", 0, 0, 5},         {"right edge at 639", 635, 100, 5},
        {"right edge past 639", 636, 100, 0}, {"left of the screen", -1, 100, 0},
        {"above the screen", 100, -1, 0},     {"three rows fit", 100, 477, 3},
        {"one row fits", 100, 479, 1},        {"below the screen", 100, 480, 0},
        {"far off", INT_MAX, INT_MAX, 0},     {"far off, negative", INT_MIN, INT_MIN, 0},
        {"bottom-right corner", 635, 475, 5},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        Scribble(c.screen);
        const Screen before = c.screen;
        const std::uint64_t version = c.screen.Version;
        c.g.PutImage(row.x, row.y, block, PutOp::Xor);
        int changed = 0;
        for (int y = 0; y < ScreenHeight; ++y) {
            for (int x = 0; x < ScreenWidth; ++x) {
                if (c.screen.At(x, y) != before.At(x, y)) {
                    ASSERT_EQ(c.screen.At(x, y), before.At(x, y) ^ 11);
                    ++changed;
                }
            }
        }
        EXPECT_EQ(changed, 5 * row.rowsDrawn);
        if (row.rowsDrawn > 0) {
            EXPECT_NE(c.screen.At(row.x, row.y), before.At(row.x, row.y));
            EXPECT_GT(c.screen.Version, version);
        }
        c.g.PutImage(row.x, row.y, block, PutOp::Xor);
        EXPECT_EQ(c.screen, before);
    }
}

// Blocks as wide as the screen (the help panel's) are put as one run of rows: each row must
// still land on its own row, with rows below the screen or outside a clipping viewport left
// alone.
TEST(Image, WholeRowsPutRowForRow) {
    Canvas source;
    Scribble(source.screen);
    const std::vector<std::uint8_t> block = Capture(source.g, 0, 0, ScreenWidth - 1, 19);
    const struct {
        const char* name;
        int y;
        ViewPort view;
        int firstRow, lastRow;  // screen rows that change, or firstRow > lastRow
    } rows[] = {
        {"on the screen", 100, {0, 0, 639, 479, true}, 100, 119},
        {"cut off below", 470, {0, 0, 639, 479, true}, 470, 479},
        {"in a clipping viewport", 5, {0, 100, 639, 109, true}, 105, 109},
        {"starting above a clipping viewport", -5, {0, 100, 639, 109, true}, 100, 109},
        {"in a viewport that does not clip", 5, {0, 100, 639, 109, false}, 105, 124},
    };
    for (const auto& row : rows) {
        for (const PutOp op : {PutOp::Copy, PutOp::Xor}) {
            SCOPED_TRACE(::testing::Message() << row.name << (op == PutOp::Xor ? ", xor" : ""));
            Canvas c;
            Scribble(c.screen);
            for (int i = 0; i < 3; ++i) ++c.screen.Pixels[i * 7919 % c.screen.Pixels.size()];
            const Screen before = c.screen;
            c.g.SetViewPort(row.view.X1, row.view.Y1, row.view.X2, row.view.Y2, row.view.Clip);
            c.g.PutImage(0, row.y, block, op);
            const int top = row.y + row.view.Y1;
            for (int y = 0; y < ScreenHeight; ++y) {
                for (int x = 0; x < ScreenWidth; ++x) {
                    const bool put = y >= row.firstRow && y <= row.lastRow;
                    const std::uint8_t in = put ? source.screen.At(x, y - top) : 0;
                    const std::uint8_t want = !put               ? before.At(x, y)
                                              : op == PutOp::Xor ? before.At(x, y) ^ in
                                                                 : in;
                    ASSERT_EQ(c.screen.At(x, y), want) << "at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(Image, PutIsRelativeToTheViewportAndClippedToIt) {
    Canvas source;
    source.g.SetFillStyle(SolidFill, 5);
    source.g.Bar(0, 0, 3, 1);
    const std::vector<std::uint8_t> block = Capture(source.g, 0, 0, 3, 1);
    Canvas c;
    c.g.SetViewPort(10, 10, 12, 20, true);
    c.g.PutImage(0, 0, block, PutOp::Copy);
    EXPECT_EQ(Snapshot(c.screen, 9, 9, 14, 12),
              "......\n"
              ".555..\n"
              ".555..\n"
              "......\n");
}

TEST(Image, BuffersThatAreNotWholeCapturesDrawNothing) {
    Canvas source;
    source.g.SetFillStyle(SolidFill, 5);
    source.g.Bar(0, 0, 4, 4);
    const std::vector<std::uint8_t> good = Capture(source.g, 0, 0, 4, 4);
    const struct {
        const char* name;
        std::vector<std::uint8_t> buffer;
    } rows[] = {
        {"empty", {}},
        {"header only", {good.begin(), good.begin() + 4}},
        {"one byte short", {good.begin(), good.end() - 1}},
        {"one byte long",
         [&] {
             std::vector<std::uint8_t> b = good;
             b.push_back(5);
             return b;
         }()},
        {"zero width", {0, 0, 5, 0}},
        {"header claims more", {0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        Scribble(c.screen);
        const Screen before = c.screen;
        c.g.PutImage(10, 10, row.buffer, PutOp::Xor);
        c.g.PutImage(10, 10, row.buffer, PutOp::Copy);
        EXPECT_EQ(c.screen, before);
    }
}

TEST(Image, PutKeepsPixelsPaletteIndices) {
    Canvas c;
    const std::vector<std::uint8_t> junk = {2, 0, 1, 0, 0xFF, 0x1C};
    c.g.PutImage(0, 0, junk, PutOp::Copy);
    EXPECT_EQ(Snapshot(c.screen, 0, 0, 1, 0), "fc\n");
}

}  // namespace
