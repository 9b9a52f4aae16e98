// Saved pictures opened as sessions: PNGs built here chunk by chunk (so that every broken or
// oversized form can be made), the window's own encoder's PNG, and a PNG opened into a new kept
// session as --resume PICTURE.png does.
#include "shell/picture_session.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/history_file.h"
#include "core/journal_units.h"
#include "platform/files/png_writer.h"
#include "platform/journal/picture_keys.h"
#include "platform/script/key_script_writer.h"
#include "shell/picture_resume.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* Drawing = "Space r r Right*40 Down*30 F7 Left*20 F5 F5 Up*12";

void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32(png, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32(png, static_cast<std::uint32_t>(
                   crc32(0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

Bytes Packed(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    Bytes out(size);
    compress(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
             static_cast<uLong>(text.size()));
    out.resize(size);
    return out;
}

// A zTXt chunk's data: the keyword, its NUL, the method and the packed bytes.
Bytes Ztxt(std::string_view keyword, const Bytes& packed) {
    Bytes data(keyword.begin(), keyword.end());
    data.push_back(0);
    data.push_back(0);
    data.insert(data.end(), packed.begin(), packed.end());
    return data;
}

// A truecolour PNG (8-bit RGB, no palette at all) of `screen` as shown, `width` by `height`
// (the screen's top left), with `extra` chunks before its pixels.
Bytes RgbPng(const Screen& screen, const std::vector<std::pair<const char*, Bytes>>& extra,
             int width = ScreenWidth, int height = ScreenHeight) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, static_cast<std::uint32_t>(width));
    Put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    for (const auto& [type, data] : extra) Chunk(png, type, data);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const Rgb c = screen.Shown(screen.At(x, y));
            raw += {char(c.R), char(c.G), char(c.B)};
        }
    }
    Chunk(png, "IDAT", Packed(raw));
    Chunk(png, "IEND", {});
    return png;
}

PictureSession Open(const Bytes& png) {
    return SessionOfPicture(ReadPng(png), "x.png", KEYPAINT_BUILD_DIR);
}

// 4,000,001 keystrokes, in repeat counts a script allows.
std::string OverTheCap() {
    std::string keys = "Space";
    for (int i = 0; i < 40; ++i) keys += " Right*100000";
    return keys;
}

std::string DrawingKeys() {
    return PictureKeys(ParseKeyScript(Drawing).Steps);
}

TEST(PictureSession, TheWindowsPngOpensOnItsKeysWithTheirHistory) {
    const auto run = RunSession(Drawing);
    const std::string keys = DrawingKeys();
    const PictureSession opened = Open(EncodePng(run->screen(), keys));
    ASSERT_EQ(opened.Error, "");
    EXPECT_EQ(opened.Keys, keys);
    EXPECT_EQ(UnitCount(opened.Steps), UnitCount(ParseKeyScript(Drawing).Steps));
    EXPECT_EQ(opened.History.JournalUnits, UnitCount(opened.Steps));
    EXPECT_EQ(opened.History.JournalHash, HashOfFirstUnits(opened.Steps, UnitCount(opened.Steps)));
}

// The colours as shown are compared, not the indices: a picture saved again in truecolour, with
// a background other than black, still opens; one pixel changed does not.
TEST(PictureSession, ThePixelsAreComparedAsShown) {
    const std::string script = std::string(Drawing) + " F2 F2 F2";
    const auto run = RunSession(script);
    ASSERT_NE(run->screen().Background, 0);
    const std::string keys = PictureKeys(ParseKeyScript(script).Steps);
    EXPECT_EQ(Open(RgbPng(run->screen(), {{"zTXt", Ztxt(PngKeysKeyword, Packed(keys))}})).Error,
              "");
    Screen touched = run->screen();
    touched.Row(400)[600] ^= 0x0F;
    EXPECT_EQ(Open(RgbPng(touched, {{"zTXt", Ztxt(PngKeysKeyword, Packed(keys))}})).Error,
              "the keys in 'x.png' do not give its picture: 1 pixels differ, the first at "
              "600,400; nothing is opened");
}

TEST(PictureSession, PngsThatOpenNothingSayWhy) {
    const auto run = RunSession(Drawing);
    const Screen& screen = run->screen();
    const Bytes keys = Packed(DrawingKeys());
    std::mt19937 random(7);
    Bytes noise(MaxPngKeysChunkBytes);
    for (std::uint8_t& b : noise) b = std::uint8_t(random());
    const Bytes bomb = Packed(std::string(MaxPngKeysTextBytes + 1, ' '));
    Bytes badCrc = RgbPng(screen, {{"zTXt", Ztxt(PngKeysKeyword, keys)}});
    badCrc[33 + 8 + 20] ^= 1;  // a byte of the keys' chunk, past IHDR and its own header
    Bytes cut = EncodePng(screen, DrawingKeys());
    cut.resize(cut.size() / 2);
    const struct {
        const char* name;
        Bytes png;
        std::string error;
    } cases[] = {
        {"no keys", EncodePng(screen),
         "'x.png' holds no drawing to go on with: keypaint saved no keys in it"},
        {"another program's text chunk only", RgbPng(screen, {{"zTXt", Ztxt("Comment", keys)}}),
         "'x.png' holds no drawing to go on with: keypaint saved no keys in it"},
        {"keys of another picture", EncodePng(screen, "Space r r Right*41"),
         "the keys in 'x.png' do not give its picture: 134 pixels differ, the first at 358,198; "
         "nothing is opened"},
        {"a keys chunk over its size", RgbPng(screen, {{"zTXt", Ztxt(PngKeysKeyword, noise)}}),
         "the keys in 'x.png' are refused: they take more than 4 MiB in it"},
        {"keys that unpack past the limit", RgbPng(screen, {{"zTXt", Ztxt(PngKeysKeyword, bomb)}}),
         "the keys in 'x.png' are refused: they unpack to more than 16 MiB"},
        {"keys over the keystroke cap", EncodePng(screen, OverTheCap()),
         "the keys in 'x.png' are refused: more than 4000000 keystrokes"},
        {"keys that are no script", EncodePng(screen, "Space Rihgt"),
         "the keys in 'x.png' are refused: unknown key word 'Rihgt' at line 1, column 7"},
        {"keys packed wrongly", RgbPng(screen, {{"zTXt", Ztxt(PngKeysKeyword, {1, 2, 3, 4})}}),
         "the keys in 'x.png' are refused: they cannot be unpacked: the chunk is broken"},
        {"a chunk whose CRC fails", badCrc,
         "cannot open 'x.png': it is a broken PNG: zTXt: CRC error"},
        {"a file cut short", cut, "cannot open 'x.png': it is a broken PNG: the file ends early"},
        {"another size", RgbPng(screen, {{"zTXt", Ztxt(PngKeysKeyword, keys)}}, 320, 200),
         "'x.png' is 320 by 200 pixels, not a picture of keypaint's"},
        {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0},
         "cannot open 'x.png': it is not a PNG picture"},
    };
    for (const auto& c : cases) {
        const PictureSession opened = Open(c.png);
        EXPECT_EQ(opened.Error, c.error) << c.name;
        EXPECT_TRUE(opened.Steps.empty()) << c.name;
    }
}

TEST(PictureSession, AFileLargerThanAPictureIsNotReadAtAll) {
    TempFolder temp;
    const std::string path = (temp / "big.png");
    std::ofstream(path).close();
    std::filesystem::resize_file(path, MaxPngFileBytes + 1);
    EXPECT_EQ(ReadPngFile(path).Error, "it is larger than 32 MiB");
}

// The cache folder is the test's own while it runs.
struct CacheHere {
    explicit CacheHere(const std::string& folder) {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) saved = old;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheHere() {
        saved ? ::setenv("XDG_CACHE_HOME", saved->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    }
    std::optional<std::string> saved;
};

TEST(PictureSession, APngOpensAsANewKeptSessionThatReplaysNothingTwice) {
    TempFolder temp;
    const CacheHere cache((temp / "cache"));
    const auto run = RunSession(Drawing);
    const std::string png = (temp / "drawing.png");
    ASSERT_TRUE(WritePng(png, run->screen(), DrawingKeys()));
    const std::string sessions = (temp / "sessions");
    std::tm now{};
    now.tm_year = 126;
    now.tm_mday = 25;
    OpenedPicture opened = OpenPicture(png, sessions, KEYPAINT_BUILD_DIR, now);
    ASSERT_EQ(opened.Journal.Error, "");
    EXPECT_EQ(opened.Path, sessions + "/2026-01-25-000000.keys");
    EXPECT_GE(opened.Journal.Fd, 0);
    // The check's history was kept, so the opening replayed none of the keys again.
    EXPECT_EQ(opened.Journal.Script.ReplayedUnits, 0u);
    EXPECT_EQ(UnitCount(opened.Journal.Script.Steps), UnitCount(ParseKeyScript(Drawing).Steps));
    EXPECT_EQ(ReadFile(opened.Path),
              "# keypaint session started 2026-01-25 00:00:00\n" + DrawingKeys());
    ::close(opened.Journal.Fd);
    // The next one that second gets the next name; a PNG without keys makes no session.
    OpenedPicture again = OpenPicture(png, sessions, KEYPAINT_BUILD_DIR, now);
    EXPECT_EQ(again.Path, sessions + "/2026-01-25-000000-2.keys");
    ::close(again.Journal.Fd);
    ASSERT_TRUE(WritePng((temp / "plain.png"), run->screen()));
    EXPECT_EQ(OpenPicture((temp / "plain.png"), sessions, KEYPAINT_BUILD_DIR, now).Journal.Error,
              "'" + (temp / "plain.png") +
                  "' holds no drawing to go on with: keypaint saved no keys in it");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sessions),
                            std::filesystem::directory_iterator()),
              2);
}

// F12's keys: the journal's steps written again without its comments, a cut last word left out,
// and nothing for a journal that is no script.
TEST(PictureSession, TheKeysOfAJournalAreItsStepsWrittenAgain) {
    const std::string steps = "Space r r wait:1200 Right*3 Undo Esc n";
    EXPECT_EQ(PictureKeys("# keypaint session started 2026-12-25 10:08:03\n" + steps + " F1"),
              WriteKeyScript(ParseKeyScript(steps).Steps));
    EXPECT_EQ(PictureKeys("# keypaint session started 2026-12-25 10:08:03\nSpace Rihgt x\n"), "");
    EXPECT_EQ(PictureKeys(OverTheCap()), "");
}

}  // namespace
