// Text output: font 0 placed by its top-left corner, magnified, transparent and turned for
// direction 1; the stroked faces built from the Hershey data, placed, scaled and kept inside
// their TextWidth x TextHeight; the font file reader on good and bad files; and the fall-back
// to font 0 at size 1 for a face that is missing or malformed.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/driver_file.h"
#include "platform/kernel/stroke_font.h"
#include "tests/file_text.h"
#include "tests/platform/kernel/canvas.h"
#include "tests/platform/kernel/ink.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int TextColour = 14;

// ---------------------------------------------------------------------------------------------
// Font 0

TEST(BitmapText, CellsLandAtTheTopLeftCornerMagnified) {
    // Block characters fill a known part of their cell: 0xDB all of it, 0xDC the lower half,
    // 0xDD the left half, 0xDF the upper half.
    const struct {
        const char* name;
        const char* text;
        int size, direction, x, y;
        InkBox lit;
    } rows[] = {
        {"full block, size 1", "\xDB", 1, 0, 20, 30, {true, 20, 30, 27, 37}},
        {"full block, size 2", "\xDB", 2, 0, 20, 30, {true, 20, 30, 35, 45}},
        {"full block, size 3", "\xDB", 3, 0, 20, 30, {true, 20, 30, 43, 53}},
        {"two blocks, size 3", "\xDB\xDB", 3, 0, 100, 7, {true, 100, 7, 147, 30}},
        {"lower half, size 2", "\xDC", 2, 0, 100, 50, {true, 100, 58, 115, 65}},
        {"left half, size 3", "\xDD", 3, 0, 200, 100, {true, 200, 100, 211, 123}},
        {"upper half turned, size 1", "\xDF", 1, 1, 10, 20, {true, 10, 13, 13, 20}},
        {"two blocks turned, size 2", "\xDB\xDB", 2, 1, 50, 100, {true, 50, 69, 65, 100}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        c.g.SetColor(TextColour);
        c.g.SetTextStyle(0, row.direction, row.size);
        c.g.OutTextXY(row.x, row.y, row.text);
        EXPECT_EQ(InkOf(c.screen), row.lit);
        const int area = (row.lit.X2 - row.lit.X1 + 1) * (row.lit.Y2 - row.lit.Y1 + 1);
        EXPECT_EQ(static_cast<int>(LitPixels(c.screen).size()), area);  // filled, no holes
    }
}

TEST(BitmapText, DrawsTheGlyphsOfCodePage437) {
    Canvas c;
    c.g.SetColor(TextColour);
    c.g.OutTextXY(10, 10, "A\xE1");  // 0xE1 is the sharp s
    EXPECT_EQ(Snapshot(c.screen, 10, 10, 25, 17),
              "..eee....eeee...\n"
              ".ee.ee..ee..ee..\n"
              "ee...ee.ee..ee..\n"
              "eeeeeee.ee.ee...\n"
              "ee...ee.ee..ee..\n"
              "ee...ee.ee...ee.\n"
              "ee...ee.ee..ee..\n"
              "................\n");
}

TEST(BitmapText, IsTransparentAndLeavesEverythingElse) {
    Canvas blank;
    blank.g.SetColor(TextColour);
    blank.g.SetTextStyle(0, 0, 2);
    blank.g.OutTextXY(300, 200, "Ag\xB0");

    Canvas c;
    Scribble(c.screen);
    const Screen before = c.screen;
    c.g.SetColor(TextColour);
    c.g.SetTextStyle(0, 0, 2);
    c.g.OutTextXY(300, 200, "Ag\xB0");
    for (int y = 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const int expected = blank.screen.At(x, y) != 0 ? TextColour : before.At(x, y);
            ASSERT_EQ(c.screen.At(x, y), expected) << "at " << x << "," << y;
        }
    }
}

TEST(BitmapText, IsClippedToTheViewportAndSafeFarAway) {
    Canvas c;
    c.g.SetColor(TextColour);
    c.g.SetTextStyle(0, 0, 3);
    c.g.SetViewPort(100, 100, 140, 140, true);
    c.g.OutTextXY(30, 30, "\xDB\xDB");  // the cells start at (130, 130) on the screen
    EXPECT_EQ(InkOf(c.screen), (InkBox{true, 130, 130, 140, 140}));

    Canvas far;
    far.g.SetTextStyle(0, 1, 10);
    far.g.OutTextXY(INT_MAX - 5, INT_MIN + 3, "\xDB\xDB\xDB");
    far.g.SetTextStyle(0, 0, 10);
    far.g.OutTextXY(INT_MIN, INT_MAX, "\xDB\xDB\xDB");
    // Cells whose rows (columns, upwards) run past int's range, along the screen.
    far.g.OutTextXY(10, INT_MAX - 3, "\xDB\xDB\xDB");
    far.g.SetTextStyle(0, 1, 10);
    far.g.OutTextXY(INT_MAX - 3, 300, "\xDB\xDB\xDB");
    EXPECT_TRUE(LitPixels(far.screen).empty());
}

TEST(BitmapText, MeasuresItsCellsAndCapsTheSize) {
    Canvas c;
    c.g.SetTextStyle(0, 0, 3);
    EXPECT_EQ(c.g.TextWidth("abcd"), 96);
    EXPECT_EQ(c.g.TextHeight("abcd"), 24);

    // Sizes above 10 draw as 10.
    Canvas ten, huge;
    ten.g.SetTextStyle(0, 0, 10);
    huge.g.SetTextStyle(0, 0, 1000000);
    ten.g.OutTextXY(5, 5, "\x01");
    huge.g.OutTextXY(5, 5, "\x01");
    EXPECT_EQ(ten.screen, huge.screen);
    EXPECT_EQ(huge.g.TextWidth("ab"), 160);
}

// ---------------------------------------------------------------------------------------------
// The stroked faces made by the build

class BuiltFaces : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk); }

    // Draws on a cleared screen and returns the ink.
    InkBox Draw(int font, int size, int direction, int x, int y, std::string_view text) {
        g.ClearDevice();
        g.SetColor(TextColour);
        g.SetTextStyle(font, direction, size);
        g.OutTextXY(x, y, text);
        return InkOf(screen);
    }

    Screen screen;
    Graph g{screen, nullptr};
};

TEST_F(BuiltFaces, AllLoad) {
    for (int font = 1; font <= 4; ++font) {
        SCOPED_TRACE(StrokeFontFiles[font]);
        EXPECT_NE(StrokeFont::Load((fs::path(KEYPAINT_BUILD_DIR) / StrokeFontFiles[font]).string()),
                  nullptr);
    }
}

TEST_F(BuiltFaces, InkStartsAtTheCornerAndStaysInsideTheTextBox) {
    std::string all;
    for (int ch = 32; ch < 127; ++ch) all += static_cast<char>(ch);
    all += '\xE1';
    constexpr int X = 7, Y = 9;
    for (int font = 1; font <= 4; ++font) {
        for (const int size : {1, 4, 10}) {
            g.SetTextStyle(font, 0, size);
            // As many characters at a time as fit across the screen.
            for (std::size_t start = 0; start < all.size();) {
                std::size_t count = 1;
                while (start + count < all.size() &&
                       g.TextWidth(all.substr(start, count + 1)) < ScreenWidth - 2 * X) {
                    ++count;
                }
                const std::string text = all.substr(start, count);
                start += count;
                SCOPED_TRACE("font " + std::to_string(font) + " size " + std::to_string(size) +
                             ": " + text);
                const InkBox ink = Draw(font, size, 0, X, Y, text);
                if (text == " ") continue;
                const int width = g.TextWidth(text), height = g.TextHeight(text);
                EXPECT_TRUE(ink.Inside(X, Y, X + width - 1, Y + height - 1)) << ink;
            }
        }
    }
}

TEST_F(BuiltFaces, SizesScaleTheFace) {
    const std::string text = "HHHHHH";
    for (int font = 1; font <= 4; ++font) {
        SCOPED_TRACE("font " + std::to_string(font));
        InkBox ink[11];
        for (int size = 1; size <= 10; ++size) ink[size] = Draw(font, size, 0, 0, 0, text);
        for (int size = 2; size <= 10; ++size) {
            EXPECT_GE(ink[size].X2, ink[size - 1].X2) << "size " << size;
            EXPECT_GE(ink[size].Y2, ink[size - 1].Y2) << "size " << size;
        }
        // Size 4 is the face's own size; 7 is twice and 10 four times it, 1 three fifths.
        const int width4 = ink[4].X2 - ink[4].X1, height4 = ink[4].Y2 - ink[4].Y1;
        EXPECT_NEAR(ink[7].X2 - ink[7].X1, 2 * width4, 2);
        EXPECT_NEAR(ink[7].Y2 - ink[7].Y1, 2 * height4, 2);
        EXPECT_NEAR(ink[10].X2 - ink[10].X1, 4 * width4, 4);
        EXPECT_NEAR(ink[10].Y2 - ink[10].Y1, 4 * height4, 4);
        EXPECT_NEAR(ink[1].X2 - ink[1].X1, 0.6 * width4, 2);

        // Above 10 the text draws as at 10.
        Draw(font, 10, 0, 3, 3, "Wg");
        const Screen atTen = screen;
        for (const int size : {11, 400}) {
            Draw(font, size, 0, 3, 3, "Wg");
            EXPECT_EQ(screen, atTen) << "size " << size;
        }
    }
}

TEST_F(BuiltFaces, DirectionOneTurnsTheTextAboutItsCorner) {
    constexpr int X = 100, Y = 400;
    for (int font = 1; font <= 4; ++font) {
        SCOPED_TRACE("font " + std::to_string(font));
        const InkBox across = Draw(font, 4, 0, X, Y - 300, "Keys");
        const InkBox up = Draw(font, 4, 1, X, Y, "Keys");
        // Across the screen the text runs right from x and down from y - 300; turned, it runs
        // up from y and right from x.
        EXPECT_EQ(up, (InkBox{true, X + (across.Y1 - (Y - 300)), Y - (across.X2 - X),
                              X + (across.Y2 - (Y - 300)), Y - (across.X1 - X)}));
    }
}

TEST_F(BuiltFaces, SmallFaceHasTheSharpSAndACaret) {
    EXPECT_TRUE(Draw(2, 10, 0, 10, 10, "\xE1").Any);
    // The caret is a wedge above the line, not an arrow down to the baseline.
    const InkBox caret = Draw(2, 10, 0, 10, 10, "^");
    const InkBox capital = Draw(2, 10, 0, 10, 10, "H");
    EXPECT_LT(caret.Y2, capital.Y2 - (capital.Y2 - capital.Y1) / 3);
}

TEST_F(BuiltFaces, TextRunningPastIntsRangeDrawsNothingThere) {
    // Texts whose middle lies on int's limit, along the text or across it, while the other
    // coordinate is on the screen: a line with an end out of int's range is not drawn, so
    // nothing wraps round onto the screen.
    constexpr std::string_view Text = "WMW#@";
    for (int font = 1; font <= 4; ++font) {
        g.SetTextStyle(font, 0, 10);
        const int along = g.TextWidth(Text) / 2, across = g.TextHeight(Text) / 2;
        const struct {
            int direction, x, y;
        } places[] = {{0, 10, INT_MAX - across},
                      {0, INT_MAX - along, 100},
                      {1, INT_MAX - across, 300},
                      {1, 100, INT_MIN + along}};
        for (const auto& place : places) {
            SCOPED_TRACE(::testing::Message()
                         << "font " << font << ", direction " << place.direction << " at "
                         << place.x << "," << place.y);
            EXPECT_FALSE(Draw(font, 10, place.direction, place.x, place.y, Text).Any);
        }
    }
}

TEST_F(BuiltFaces, ByteWithoutAGlyphAdvancesLikeASpace) {
    g.SetTextStyle(3, 0, 4);
    EXPECT_EQ(g.TextWidth("a\x01"
                          "b"),
              g.TextWidth("a b"));
    Draw(3, 4, 0, 20, 20, "a b");
    const Screen spaced = screen;
    Draw(3, 4, 0, 20, 20,
         "a\x01"
         "b");
    EXPECT_EQ(screen, spaced);
}

// ---------------------------------------------------------------------------------------------
// The font file

// A face small enough to follow by hand: an L, a one-point dot, and a space.
constexpr std::string_view TinyFace =
    "keypaint-stroke-font 1\n"
    "# a comment, and a blank line\n"
    "\n"
    "scale 1000 1000\n"
    "top -2\n"
    "bottom 8\n"
    "glyphs 3\n"
    "32 0 4\n"
    "76 0 6 | 0,0 0,6 4,6\n"
    "46 0 4 | 1,6\n";

std::string Replace(std::string_view text, std::string_view from, std::string_view to) {
    std::string out(text);
    const std::size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

std::string WithCrLf(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

TEST(StrokeFontFile, PlacesPointsFromTheTopLineAndScalesBySize) {
    // Size 4 at scale 1: a point (gx, gy) of a glyph lands at (x + pen + gx - left, y + gy -
    // top), the pen moving by right - left.
    const char* const size4 =
        "...............\n"
        "...............\n"
        "e.........e....\n"
        "e.........e....\n"
        "e.........e....\n"
        "e.........e....\n"
        "e.........e....\n"
        "e.........e....\n"
        "eeeee..e..eeeee\n";
    const struct {
        const char* name;
        std::string file;
        int size;
        const char* picture;  // x 10..24, y 20..28
    } rows[] = {
        {"size 4", std::string(TinyFace), 4, size4},
        {"lines ending in CR LF", WithCrLf(TinyFace), 4, size4},
        // Half a pixel per unit: positions round half up (the dot's 3.5 to 4).
        {"scale one half", Replace(TinyFace, "scale 1000 1000", "scale 500 500"), 4,
         "...............\n"
         "e....e.........\n"
         "e....e.........\n"
         "e....e.........\n"
         "eee.eeee.......\n"
         "...............\n"
         "...............\n"
         "...............\n"
         "...............\n"},
        // Size 1 is three fifths of size 4.
        {"size 1", std::string(TinyFace), 1,
         "...............\n"
         "e.....e........\n"
         "e.....e........\n"
         "e.....e........\n"
         "e.....e........\n"
         "eee.e.eee......\n"
         "...............\n"
         "...............\n"
         "...............\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<StrokeFont> face = StrokeFont::Parse(row.file);
        ASSERT_NE(face, nullptr);
        Canvas c;
        c.g.OutTextXY(*face, 10, 20, "L.L", row.size, 0, TextColour);
        EXPECT_EQ(Snapshot(c.screen, 10, 20, 24, 28), row.picture);
        EXPECT_TRUE(InkOf(c.screen).Inside(10, 20, 24, 28));
    }
}

TEST(StrokeFontFile, LongTextsRepeatTheirGlyphExactly) {
    // A zigzag of seven lines, three pixels apart at size 4: 200 of them are several batches
    // of lines for the kernel, the first partly off the screen, and a batch ends inside a
    // glyph. Each glyph lands a whole number of pixels on from the last, so every one must
    // look the same.
    const std::unique_ptr<StrokeFont> face = StrokeFont::Parse(
        "keypaint-stroke-font 1\n"
        "scale 1000 1000\n"
        "top 0\n"
        "bottom 7\n"
        "glyphs 1\n"
        "90 0 3 | 0,0 2,1 0,2 2,3 0,4 2,5 0,6 2,7\n");
    ASSERT_NE(face, nullptr);
    constexpr int Glyphs = 200, Advance = 3, OffScreen = 15;
    const std::string text(Glyphs, 'Z');
    for (int direction : {0, 1}) {
        SCOPED_TRACE(direction == 0 ? "left to right" : "bottom to top");
        Canvas c;
        const int start = -OffScreen * Advance;
        if (direction == 0) {
            c.g.OutTextXY(*face, start, 100, text, 4, 0, TextColour);
        } else {
            c.g.OutTextXY(*face, 100, ScreenHeight - 1 - start, text, 4, 1, TextColour);
        }
        // Glyph i's cell, Advance pixels along the text and 8 across it.
        const auto cell = [&](int i) {
            const int along = start + i * Advance;
            return direction == 0 ? Snapshot(c.screen, along, 100, along + Advance - 1, 107)
                                  : Snapshot(c.screen, 100, ScreenHeight - along - Advance, 107,
                                             ScreenHeight - 1 - along);
        };
        const std::string first = cell(OffScreen);
        EXPECT_NE(first.find('e'), std::string::npos);
        // Left to right the text ends on the screen; upwards it runs off its top.
        const int screenEnd = (direction == 0 ? ScreenWidth : ScreenHeight) - 1;
        const int inkEnd = std::min(start + Glyphs * Advance - 1, screenEnd);
        for (int i = OffScreen; start + i * Advance + Advance - 1 <= screenEnd && i < Glyphs; ++i)
            ASSERT_EQ(cell(i), first) << "glyph " << i;
        const InkBox ink = InkOf(c.screen);
        EXPECT_EQ(direction == 0 ? ink.X2 : ScreenHeight - 1 - ink.Y1, inkEnd);
    }
}

TEST(StrokeFontFile, MeasuresTheBoxItsGlyphsCanFill) {
    const std::unique_ptr<StrokeFont> face = StrokeFont::Parse(TinyFace);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Width("L.L", 4), 17);  // pen 0..16, both edge pixels
    EXPECT_EQ(face->Height(4), 11);        // rows -2..8
    EXPECT_EQ(face->Width("L.L", 7), 33);  // twice size 4
    EXPECT_EQ(face->Height(7), 21);
}

TEST(StrokeFontFile, RefusesMalformedFiles) {
    const std::string tiny(TinyFace);
    std::string manyPoints = "76 0 6 |";
    for (int i = 0; i < 1025; ++i) manyPoints += " 0,0";
    const struct {
        const char* name;
        std::string file;
    } rows[] = {
        {"empty", ""},
        {"junk",
         "\x7f"
         "ELF\x02\x01\x01 not a font at all\n"},
        {"header only", "keypaint-stroke-font 1\n"},
        {"another version", Replace(tiny, "font 1", "font 2")},
        {"header out of order", Replace(tiny, "top -2\nbottom 8", "bottom 8\ntop -2")},
        {"scale 0", Replace(tiny, "scale 1000 1000", "scale 0 1000")},
        {"scale too large", Replace(tiny, "scale 1000 1000", "scale 1000 10001")},
        {"scale beyond any integer", Replace(tiny, "1000 1000", "1000 99999999999999999999999")},
        {"scale missing a value", Replace(tiny, "scale 1000 1000", "scale 1000")},
        {"scale with a value too many", Replace(tiny, "scale 1000 1000", "scale 1000 1000 7")},
        {"top not above bottom", Replace(tiny, "top -2", "top 8")},
        {"top beyond the limits", Replace(tiny, "top -2", "top -129")},
        {"no glyphs", Replace(tiny, "glyphs 3", "glyphs 0")},
        {"absurd glyph count", Replace(tiny, "glyphs 3", "glyphs 2147483648")},
        {"fewer records than announced", Replace(tiny, "glyphs 3", "glyphs 4")},
        {"more records than announced", Replace(tiny, "glyphs 3", "glyphs 2")},
        {"record cut short", Replace(tiny, "4,6\n", "4,")},
        {"point before any stroke", Replace(tiny, "76 0 6 | 0,0", "76 0 6 0,0")},
        {"stroke without points", Replace(tiny, "| 0,0", "| | 0,0")},
        {"stroke bar at the end", Replace(tiny, "4,6\n", "4,6 |\n")},
        {"byte beyond 255", Replace(tiny, "76 0 6", "256 0 6")},
        {"negative byte", Replace(tiny, "76 0 6", "-1 0 6")},
        {"byte twice", Replace(tiny, "46 0 4", "76 0 4")},
        {"left of right", Replace(tiny, "76 0 6", "76 6 0")},
        {"point left of the glyph", Replace(tiny, "| 0,0", "| -1,0")},
        {"point right of the glyph", Replace(tiny, "4,6", "7,6")},
        {"point above the top line", Replace(tiny, "| 0,0", "| 0,-3")},
        {"point below the bottom", Replace(tiny, "4,6", "4,9")},
        {"coordinate out of range", Replace(tiny, "32 0 4", "32 0 129")},
        {"point of three numbers", Replace(tiny, "4,6", "4,6,1")},
        {"point with junk", Replace(tiny, "4,6", "4,6x")},
        {"point without a comma", Replace(tiny, "4,6", "46")},
        {"plus sign", Replace(tiny, "4,6", "+4,6")},
        {"NUL in a record", Replace(tiny, "4,6",
                                    std::string("4,\0"
                                                "6",
                                                4))},
        {"glyph of too many points", Replace(tiny, "76 0 6 | 0,0 0,6 4,6", manyPoints)},
        {"larger than any font file", tiny + std::string((1 << 20) + 1, '#')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StrokeFont::Parse(row.file), nullptr);
    }
    EXPECT_NE(StrokeFont::Parse(tiny), nullptr);
}

TEST(StrokeFontFile, BuiltFileCutShortAnywhereIsRefused) {
    const std::string file = ReadFile(fs::path(KEYPAINT_BUILD_DIR) / StrokeFontFiles[2]);
    ASSERT_NE(StrokeFont::Parse(file), nullptr);
    // A cut inside the last record can leave a shorter record that still reads; anywhere
    // before it, a record is missing and the file must be refused.
    const std::size_t lastRecord = file.rfind('\n', file.size() - 2) + 1;
    for (std::size_t length = 0; length < lastRecord; ++length) {
        ASSERT_EQ(StrokeFont::Parse(std::string_view(file).substr(0, length)), nullptr)
            << "cut at byte " << length;
    }
}

// ---------------------------------------------------------------------------------------------
// Falling back to font 0

class FontFallback : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = folder_.Path();
        fs::copy_file(fs::path(KEYPAINT_BUILD_DIR) / DriverFileName, dir_ / DriverFileName);
    }
    TempFolder folder_;
    fs::path dir_;
};

// Draws with font `font` at size 7 and, on a second screen, with font 0 at size 1, both in
// `direction`, and says whether they came out the same.
::testing::AssertionResult DrawsAsFontZero(const fs::path& dir, int font, int direction) {
    constexpr std::string_view Text = "Fall back 0123";
    Screen a, b;
    Graph ga(a, nullptr), gb(b, nullptr);
    if (ga.Open(dir.string()) != GraphOk || gb.Open(dir.string()) != GraphOk) {
        return ::testing::AssertionFailure() << "the kernel did not open";
    }
    ga.SetTextStyle(font, direction, 7);
    gb.SetTextStyle(0, direction, 1);
    ga.OutTextXY(40, 300, Text);
    gb.OutTextXY(40, 300, Text);
    if (LitPixels(a).empty()) return ::testing::AssertionFailure() << "nothing drawn";
    if (!(a == b)) return ::testing::AssertionFailure() << "drawn unlike font 0 at size 1";
    if (ga.TextWidth(Text) != gb.TextWidth(Text) || ga.TextHeight(Text) != gb.TextHeight(Text)) {
        return ::testing::AssertionFailure() << "measured unlike font 0 at size 1";
    }
    return ::testing::AssertionSuccess();
}

TEST_F(FontFallback, MissingOrMalformedFaceDrawsAsFontZeroAtSizeOne) {
    const std::string good = ReadFile(fs::path(KEYPAINT_BUILD_DIR) / StrokeFontFiles[2]);
    const struct {
        const char* name;
        std::string contents;
        bool present;  // false: there is no file at all
    } rows[] = {
        {"missing", "", false},
        {"empty", "", true},
        {"junk", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", true},
        {"truncated record", good.substr(0, good.size() / 2), true},
        {"absurd numbers", Replace(good, "scale 310 220", "scale 2147483647 -2147483648"), true},
        {"absurd glyph count", Replace(good, "glyphs 97", "glyphs 4294967296"), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path file = dir_ / StrokeFontFiles[2];
        fs::remove(file);
        if (row.present) WriteFile(file, row.contents);
        EXPECT_TRUE(DrawsAsFontZero(dir_, 2, 0));
        EXPECT_TRUE(DrawsAsFontZero(dir_, 2, 1));
    }
}

TEST_F(FontFallback, DirectoryInPlaceOfTheFileIsNoFont) {
    fs::create_directories(dir_ / StrokeFontFiles[4]);
    EXPECT_TRUE(DrawsAsFontZero(dir_, 4, 0));
}

TEST_F(FontFallback, OnlyTheBadFaceFallsBack) {
    fs::copy_file(fs::path(KEYPAINT_BUILD_DIR) / StrokeFontFiles[1], dir_ / StrokeFontFiles[1]);
    WriteFile(dir_ / StrokeFontFiles[3], "keypaint-stroke-font 1\n");
    EXPECT_TRUE(DrawsAsFontZero(dir_, 3, 0));
    EXPECT_FALSE(DrawsAsFontZero(dir_, 1, 0));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Texts drawn again come from the kernel's ink cache; they must come out as a first drawing
// would, in any viewport and colour, and never with the strokes of a face that was replaced.

// `text` drawn once by a kernel fresh from `dir`, in the given viewport and colour.
Screen DrawnFresh(const fs::path& dir, int font, std::string_view text, int x, int y, int viewLeft,
                  int colour) {
    Screen screen;
    Graph g(screen, nullptr);
    EXPECT_EQ(g.Open(dir.string()), GraphOk);
    g.SetViewPort(viewLeft, 20, viewLeft + 200, 300, true);
    g.SetColor(colour);
    g.SetTextStyle(font, 0, 4);
    g.OutTextXY(x, y, text);
    return screen;
}

TEST_F(FontFallback, ATextDrawnAgainIsDrawnAsTheFirstTime) {
    const fs::path built = KEYPAINT_BUILD_DIR;
    fs::copy_file(built / StrokeFontFiles[2], dir_ / StrokeFontFiles[2]);
    Screen screen;
    Graph g(screen, nullptr);
    ASSERT_EQ(g.Open(built.string()), GraphOk);
    g.SetTextStyle(2, 0, 4);
    const struct {
        int viewLeft, colour;
    } draws[] = {{0, 14}, {0, 14}, {300, 4}, {430, 9}};  // again, then moved and clipped
    for (const auto& d : draws) {
        SCOPED_TRACE("viewport at " + std::to_string(d.viewLeft));
        std::fill(screen.Pixels.begin(), screen.Pixels.end(), 0);
        g.SetViewPort(d.viewLeft, 20, d.viewLeft + 200, 300, true);
        g.SetColor(d.colour);
        g.OutTextXY(150, 10, "Cached strokes");
        EXPECT_TRUE(screen ==
                    DrawnFresh(built, 2, "Cached strokes", 150, 10, d.viewLeft, d.colour));
    }

    // Font 2 loaded again from a folder where it is font 3's face: the new face's strokes.
    fs::copy_file(built / StrokeFontFiles[3], dir_ / StrokeFontFiles[2],
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(g.Open(dir_.string()), GraphOk);
    std::fill(screen.Pixels.begin(), screen.Pixels.end(), 0);
    g.SetViewPort(0, 20, 200, 300, true);
    g.SetColor(14);
    g.SetTextStyle(2, 0, 4);
    g.OutTextXY(150, 10, "Cached strokes");
    EXPECT_TRUE(screen == DrawnFresh(dir_, 2, "Cached strokes", 150, 10, 0, 14));
    EXPECT_FALSE(screen == DrawnFresh(built, 2, "Cached strokes", 150, 10, 0, 14));
}
