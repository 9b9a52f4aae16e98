// The kernel object: opening with the driver file (and failing without a valid one), the state
// after opening, the settings and what they do with values out of range, viewports, clearing,
// single pixels, and the version that tells a device to redraw.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/kernel/driver_file.h"
#include "tests/file_text.h"
#include "tests/platform/kernel/canvas.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A device that records what the kernel tells it.
class RecordingDevice : public Device {
  public:
    // The answer Open gives; a test sets it to false to play a device that cannot be opened.
    bool available = true;
    // The background starts at -1, which is no colour index, so a later 12 can only have come
    // through BackgroundSet.
    int opens = 0, closes = 0, lastBackground = -1;
    bool Open(const Screen&) override {
        // Counted before the answer is given, so a refused open raises the count too.
        ++opens;
        return available;
    }
    void Close() override { ++closes; }
    bool KeyWaiting() override { return false; }
    KeyUnit ReadUnit() override { return {}; }
    void Sleep(int) override {}
    void Tone(int) override {}
    void Print(std::string_view) override {}
    void BackgroundSet(int colour) override { lastBackground = colour; }
};

// A fresh folder of the test's own, removed afterwards.
class DriverDir : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = folder_.Path(); }
    // Writes under the name the kernel looks for, so Open(Dir()) finds exactly these bytes.
    void WriteDriver(const std::string& bytes) const { WriteFile(dir_ / DriverFileName, bytes); }
    std::string Dir() const { return dir_.string(); }

  private:
    TempFolder folder_;
    fs::path dir_;
};

// The driver file in the build folder, used both as the valid case and as the text the malformed
// cases are cut from.
std::string RealDriverText() {
    return ReadFile(fs::path(KEYPAINT_BUILD_DIR) / DriverFileName);
}

TEST_F(DriverDir, MissingDriverFileIsFileNotFound) {
    Canvas c;
    // Nothing has been written to the folder yet, so the folder exists but the file does not; the
    // next call tries a folder that is missing itself.
    EXPECT_EQ(c.g.Open(Dir()), GraphFileNotFound);
    EXPECT_EQ(c.g.Open(Dir() + "/no-such-folder"), GraphFileNotFound);
    fs::create_directory(fs::path(Dir()) / DriverFileName);  // a folder where the file should be
    EXPECT_EQ(c.g.Open(Dir()), GraphFileNotFound);
    EXPECT_FALSE(c.g.IsOpen());
}

TEST_F(DriverDir, MalformedDriverFilesAreInvalid) {
    const std::string real = RealDriverText();
    ASSERT_FALSE(real.empty());
    // Swaps only the first match of `from`. If the driver text no longer holds it, the expectation
    // fails and names it; otherwise the row would quietly test an unchanged, valid file.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = real;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // Each row spoils one thing in a file that is otherwise valid. The two rows with zero bytes
    // pass a length, 8 and 10, because a string built from a bare literal stops at the first zero.
    // The junk literal is split after \x7f because the E of ELF would be read as another hex
    // digit. The last row pads with '#', the comment sign, so that its size is what is wrong with
    // it.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty", ""},
        {"wrong magic", replaced("keypaint-driver 1", "keypaint-driver 2")},
        {"magic not first", "\n" + real},
        {"other width", replaced("mode 640 480 16", "mode 320 480 16")},
        {"other colour count", replaced("mode 640 480 16", "mode 640 480 256")},
        {"colour not hex", replaced("0xAA5500", "0xAA55G0")},
        {"colour too long", replaced("0xAA5500", "0xAA55000")},
        {"colour without 0x", replaced("0xAA5500", "AA5500")},
        {"fifteen colours", replaced("0xAA5500", "")},
        {"seventeen colours", replaced("0xAA5500", "0xAA5500 0xAA5500")},
        {"no end", replaced("\nend", "\n")},
        {"words after the end", real + "more\n"},
        {"truncated", real.substr(0, real.size() / 2)},
        {"a NUL byte", replaced("palette", std::string("pal\0ette", 8))},
        {"binary junk", std::string("\x7f"
                                    "ELF\x02\x01\x01\x00\xff\xfe",
                                    10)},
        {"over 64 KiB", real + std::string(DriverFileMaxBytes, '#')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteDriver(row.bytes);
        // A new kernel for each row, so that IsOpen cannot carry over from the row before.
        Canvas c;
        EXPECT_EQ(c.g.Open(Dir()), GraphInvalidDriver);
        EXPECT_FALSE(c.g.IsOpen());
    }
}

TEST_F(DriverDir, CommentsAndLineEndsDoNotMatter) {
    std::string crlf;
    for (char ch : RealDriverText()) {
        // Puts a carriage return before each line feed, so "a\n" becomes "a\r\n".
        if (ch == '\n') crlf += '\r';
        crlf += ch;
    }
    WriteDriver(crlf + "# a last comment without a line end");
    Canvas c;
    EXPECT_EQ(c.g.Open(Dir()), GraphOk);
}

TEST(GraphOpen, RealDriverGivesTheDefaultPaletteAndTheStateAfterOpening) {
    Canvas c;
    // Everything changed first, so the open has to set it back.
    c.g.SetColor(3);
    c.g.SetBkColor(5);
    c.g.SetLineStyle(LineStyle::Dashed, 0, 3);
    c.g.SetFillStyle(InterleaveFill, 4);
    c.g.SetTextStyle(2, 1, 7);
    c.g.SetViewPort(10, 10, 20, 20, false);
    // Lights some pixels, so that finding none after the open shows that the open cleared the
    // screen.
    Scribble(c.screen);
    const std::uint64_t version = c.screen.Version;

    // An assertion, since everything checked below depends on a successful open.
    ASSERT_EQ(c.g.Open(KEYPAINT_BUILD_DIR), GraphOk);
    EXPECT_TRUE(c.g.IsOpen());
    EXPECT_GT(c.screen.Version, version);
    EXPECT_EQ(c.g.GetMaxColor(), 15);
    EXPECT_EQ(c.g.GetMaxX(), 639);
    EXPECT_EQ(c.g.GetMaxY(), 479);
    EXPECT_EQ(c.g.GetViewPort(), (ViewPort{0, 0, 639, 479, true}));
    EXPECT_EQ(c.g.GetBkColor(), 0);
    EXPECT_EQ(c.g.GetColor(), 15);
    EXPECT_EQ(c.g.GetFillSettings(), (FillSettings{SolidFill, 15}));
    EXPECT_EQ(c.g.GetLineSettings(), (LineSettings{LineStyle::Solid, 0, 1}));
    EXPECT_EQ(c.g.GetTextSettings(), (TextSettings{0, 0, 1}));
    EXPECT_TRUE(LitPixels(c.screen).empty());
    const Rgb vga[ColourCount] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    // A canvas starts with a black palette, so these colours must have come from the driver file.
    // Entry 6, 0xAA5500, is the one the malformed cases alter.
    for (int i = 0; i < ColourCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.screen.Palette[i], vga[i]);
    }
}

TEST(GraphOpen, TheDeviceIsOpenedAndClosed) {
    Screen screen;
    RecordingDevice device;
    {
        // The kernel lives in an inner block so that its destructor has run before the final
        // counts, while the device outlives it.
        Graph g(screen, &device);
        device.available = false;
        // The driver file is valid here, so the refusal comes from the device alone. This attempt
        // adds to opens but not to closes.
        EXPECT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphNotDetected);
        EXPECT_FALSE(g.IsOpen());
        device.available = true;
        EXPECT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk);
        EXPECT_TRUE(g.IsOpen());
        EXPECT_EQ(device.closes, 0);
        g.Close();
        EXPECT_FALSE(g.IsOpen());
        EXPECT_EQ(device.closes, 1);
        // Opened again and left open on purpose: the end of the block has to close it.
        EXPECT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk);
    }
    // Three attempts: the refused one, the first success and the reopening. The two closes are the
    // explicit one and the one at destruction.
    EXPECT_EQ(device.opens, 3);
    EXPECT_EQ(device.closes, 2);  // the kernel closes what it opened when it goes
}

TEST(GraphSettings, BackgroundShowsThroughIndexZero) {
    Screen screen;
    RecordingDevice device;
    Graph g(screen, &device);
    ASSERT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk);
    const std::uint64_t version = screen.Version;
    g.SetBkColor(12);
    EXPECT_EQ(g.GetBkColor(), 12);
    EXPECT_EQ(device.lastBackground, 12);
    EXPECT_GT(screen.Version, version);
    EXPECT_EQ(g.GetPixel(0, 0), 0);  // reads still give the index
    // Only the colour shown for index 0 changes: it borrows palette entry 12, while the pixels and
    // entry 12 itself stay as they were.
    EXPECT_EQ(screen.Shown(0), screen.Palette[12]);
    EXPECT_EQ(screen.Shown(12), screen.Palette[12]);
}

TEST(GraphSettings, OutOfRangeValuesKeepTheStateSound) {
    Canvas c;
    // 17 is 0x11, whose low four bits are 1. In the same way -1 has all bits set and gives 15, 19
    // gives 3, 20 gives 4 and 0x1E gives 14.
    c.g.SetColor(17);
    EXPECT_EQ(c.g.GetColor(), 1);  // colours keep their low four bits
    c.g.SetColor(-1);
    EXPECT_EQ(c.g.GetColor(), 15);
    c.g.SetBkColor(16 + 3);
    EXPECT_EQ(c.g.GetBkColor(), 3);
    c.g.SetFillStyle(InterleaveFill, 20);
    EXPECT_EQ(c.g.GetFillSettings(), (FillSettings{InterleaveFill, 4}));
    c.g.PutPixel(0, 0, 0x1E);
    EXPECT_EQ(c.g.GetPixel(0, 0), 14);

    // Settings the kernel has no meaning for are ignored.
    c.g.SetFillStyle(12, 3);
    c.g.SetFillStyle(-1, 3);
    // A refused pattern takes its colour down with it: the fill is still colour 4, not 3.
    EXPECT_EQ(c.g.GetFillSettings(), (FillSettings{InterleaveFill, 4}));
    // A valid style first, to have something to keep. The next two calls are refused whole, one
    // for an unknown style and one for a last argument of 2, where 1 and 3 are accepted.
    c.g.SetLineStyle(LineStyle::Dotted, 0, 1);
    c.g.SetLineStyle(static_cast<LineStyle>(5), 0, 1);
    c.g.SetLineStyle(LineStyle::Dashed, 0, 2);
    EXPECT_EQ(c.g.GetLineSettings(), (LineSettings{LineStyle::Dotted, 0, 1}));
    c.g.SetLineStyle(LineStyle::User, 0x1234, 3);
    EXPECT_EQ(c.g.GetLineSettings(), (LineSettings{LineStyle::User, 0x1234, 3}));

    c.g.SetTextStyle(3, 1, 4);
    EXPECT_EQ(c.g.GetTextSettings(), (TextSettings{3, 1, 4}));
    // Text settings differ from fill and line settings: values out of range fall back to 0, 0 and
    // 1 instead of leaving the old ones. The 3, 1, 4 set before makes the two outcomes
    // distinguishable.
    c.g.SetTextStyle(9, 2, 0);
    EXPECT_EQ(c.g.GetTextSettings(), (TextSettings{0, 0, 1}));
}

TEST(GraphViewPort, DrawingIsRelativeAndClippedToIt) {
    Canvas c;
    Scribble(c.screen);
    const Screen before = c.screen;
    // The viewport is 100 by 100, so its own coordinates run from 0 to 99 and its (0, 0) is screen
    // pixel (100, 50).
    c.g.SetViewPort(100, 50, 199, 149, true);
    c.g.PutPixel(0, 0, 4);
    EXPECT_EQ(c.screen.At(100, 50), 4);
    EXPECT_EQ(c.g.GetPixel(0, 0), 4);
    EXPECT_EQ(c.g.GetPixel(-1, -1), before.At(99, 49));  // reading is not clipped
    // -101 plus the viewport's left edge of 100 is screen column -1.
    EXPECT_EQ(c.g.GetPixel(-101, 0), 0);                 // off the screen reads 0

    // -1 and 100 are the first columns outside on either side, where an error of one in the
    // clipping would show.
    c.g.PutPixel(-1, 5, 4);
    c.g.PutPixel(100, 5, 4);
    c.g.Line(-500, -300, 800, 700);
    // Adding the viewport's offset to INT_MAX, or subtracting these two ends, does not fit in an
    // int, so this checks that extreme ends still give a correct line. It lands on screen row 20 +
    // 50 = 70, which the check at (150, 70) reads; none of the later shapes covers that row.
    c.g.Line(INT_MIN, 20, INT_MAX, 20);
    c.g.Rectangle(-10, -10, 110, 110);
    c.g.SetFillStyle(InterleaveFill, 6);
    c.g.Bar(-50, 30, 500, 40);
    const Point poly[] = {{-100, 60}, {300, 60}, {50, 400}};
    c.g.FillPoly(poly);
    c.g.SolidLine(-20, 90, 220, 90, 2);
    EXPECT_TRUE(SameOutside(c.screen, before, 100, 50, 199, 149));
    EXPECT_EQ(c.screen.At(150, 70), 15);  // the line ran through the viewport

    c.g.ClearViewPort();
    // A new screen is all index 0, so equal snapshots mean the viewport was cleared completely.
    EXPECT_EQ(Snapshot(c.screen, 100, 50, 199, 149), Snapshot(Screen{}, 100, 50, 199, 149));
    EXPECT_TRUE(SameOutside(c.screen, before, 100, 50, 199, 149));
    EXPECT_EQ(c.g.GetViewPort(), (ViewPort{100, 50, 199, 149, true}));
    EXPECT_EQ(c.g.GetFillSettings(), (FillSettings{InterleaveFill, 6}));
}

TEST(GraphViewPort, WithoutClippingDrawingStillStopsAtTheScreen) {
    Canvas c;
    c.g.SetViewPort(600, 400, 609, 409, false);
    c.g.SetFillStyle(SolidFill, 7);
    // The left top corner lands at 600 - 5 = 595 and 400 - 5 = 395, outside the viewport but on
    // the screen. The other corner would overflow an int once the offset is added, so it has to be
    // limited to 639, 479.
    c.g.Bar(-5, -5, INT_MAX, INT_MAX);
    EXPECT_EQ(c.screen.At(595, 395), 7);
    EXPECT_EQ(c.screen.At(639, 479), 7);
    EXPECT_EQ(c.screen.At(594, 395), 0);
    // Columns 595 to 639 are 45 and rows 395 to 479 are 85, so nothing else may be lit.
    EXPECT_EQ(LitPixels(c.screen).size(), 45u * 85u);
}

TEST(GraphViewPort, InvalidRectanglesAreIgnored) {
    const struct {
        const char* name;
        int x1, y1, x2, y2;
    } rows[] = {
        {"left past right", 20, 10, 19, 30},
        {"top below bottom", 10, 30, 20, 29},
        {"left of the screen", -1, 0, 20, 20},
        {"above the screen", 0, -1, 20, 20},
        {"past the right edge", 0, 0, 640, 20},
        {"past the bottom", 0, 0, 20, 480},
        {"far off", INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        // A valid viewport to keep. It does not clip while the refused call asks for clipping, so
        // taking over just the flag would fail too.
        c.g.SetViewPort(5, 6, 7, 8, false);
        c.g.SetViewPort(row.x1, row.y1, row.x2, row.y2, true);
        EXPECT_EQ(c.g.GetViewPort(), (ViewPort{5, 6, 7, 8, false}));
    }
    Canvas one;
    one.g.SetViewPort(639, 479, 639, 479, true);  // a single pixel is a viewport
    EXPECT_EQ(one.g.GetViewPort(), (ViewPort{639, 479, 639, 479, true}));
}

TEST(GraphClear, ClearDeviceClearsEverythingAndKeepsTheSettings) {
    Canvas c;
    Scribble(c.screen);
    c.g.SetViewPort(10, 10, 20, 20, true);
    c.g.SetFillStyle(InterleaveFill, 3);
    c.g.ClearDevice();
    // The viewport covers only a small square, so an empty screen shows that ClearDevice ignores
    // it.
    EXPECT_TRUE(LitPixels(c.screen).empty());
    EXPECT_EQ(c.g.GetViewPort(), (ViewPort{10, 10, 20, 20, true}));
    EXPECT_EQ(c.g.GetFillSettings(), (FillSettings{InterleaveFill, 3}));
}

TEST(GraphVersion, EveryDrawingCallTellsTheDevice) {
    Canvas source;
    // Captured from a separate canvas, before the rows that refer to it; the put row holds it by
    // reference, so it must stay alive through the loop.
    std::vector<std::uint8_t> image(source.g.ImageSize(0, 0, 1, 1));
    source.g.GetImage(0, 0, 1, 1, image);
    const Point triangle[] = {{1, 1}, {9, 1}, {5, 8}};
    const struct {
        const char* name;
        std::function<void(Graph&)> draw;
    } rows[] = {
        {"line", [](Graph& g) { g.Line(1, 1, 9, 9); }},
        {"solid line", [](Graph& g) { g.SolidLine(1, 1, 9, 9, 3); }},
        {"solid lines",
         [](Graph& g) {
             g.SolidLines(std::vector<Segment>{{1, 1, 9, 9}}, 3);
         }},
        {"solid bar", [](Graph& g) { g.SolidBar(1, 1, 9, 9, 3); }},
        {"rectangle", [](Graph& g) { g.Rectangle(1, 1, 9, 9); }},
        {"bar", [](Graph& g) { g.Bar(1, 1, 9, 9); }},
        {"polygon", [&](Graph& g) { g.FillPoly(triangle); }},
        {"pixel", [](Graph& g) { g.PutPixel(1, 1, 2); }},
        {"put", [&](Graph& g) { g.PutImage(1, 1, image, PutOp::Copy); }},
        {"clear viewport", [](Graph& g) { g.ClearViewPort(); }},
        {"clear device", [](Graph& g) { g.ClearDevice(); }},
        {"background", [](Graph& g) { g.SetBkColor(2); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Canvas c;
        const std::uint64_t version = c.screen.Version;
        // The canvas is blank, so the clears and the put of a blank image change no pixel, yet the
        // version must still rise.
        row.draw(c.g);
        EXPECT_GT(c.screen.Version, version);
    }
}

}  // namespace
