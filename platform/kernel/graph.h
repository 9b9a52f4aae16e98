// The graphics kernel: every drawing operation keypaint uses, over one Screen. Coordinates are
// relative to the current viewport and drawing is clipped to it (when clipping is on) and
// always to the screen, so nothing is ever written outside the buffer, whatever the values.
// The kernel's settings (colour, line, fill, text style, viewport) are this object's state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/device/screen.h"
#include "platform/kernel/graph_types.h"
#include "platform/kernel/ink_cache.h"

class Device;
class SpanFiller;
class StrokeFont;
class InkSink;

class Graph {
  public:
    // The kernel draws into `screen` and shows it on `device` (none: nothing is shown).
    Graph(Screen& screen, Device* device);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Reads the driver file "vga.drv" and the four stroked fonts from `driverDir` (empty: the
    // current directory), opens the device and sets the state after opening: full-screen
    // viewport with clipping, default palette, background 0, colour 15, solid fill in 15,
    // solid lines of thickness 1, font 0 size 1. Returns GraphOk or a negative GraphResult.
    // A driver file refused, and each font file replaced by the built-in face, is reported to
    // the device with the file and the reason.
    int Open(const std::string& driverDir);
    void Close();
    bool IsOpen() const { return open_; }

    int GetMaxColor() const { return ColourCount - 1; }
    int GetMaxX() const { return ScreenWidth - 1; }
    int GetMaxY() const { return ScreenHeight - 1; }

    // Colours given to the kernel outside 0..15 keep their low four bits (17 is 1, -1 is 15).
    void SetColor(int colour);
    int GetColor() const { return colour_; }
    // Every pixel of index 0, drawn already or later, shows palette colour `colour`.
    void SetBkColor(int colour);
    int GetBkColor() const;

    // Thickness is 1 or 3; a call with an unknown style or another thickness is ignored.
    void SetLineStyle(LineStyle style, unsigned pattern, int thickness);
    LineSettings GetLineSettings() const { return line_; }
    // A call with a pattern outside 0..11 is ignored.
    void SetFillStyle(int pattern, int colour);
    FillSettings GetFillSettings() const { return fill_; }
    // An unknown font or direction becomes 0; a size below 1 becomes 1.
    void SetTextStyle(int font, int direction, int size);
    TextSettings GetTextSettings() const { return text_; }

    // A rectangle that is empty or not wholly on the screen is ignored (the viewport stays).
    void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
    ViewPort GetViewPort() const { return view_; }
    void ClearViewPort();  // the viewport to index 0
    void ClearDevice();    // the whole screen to index 0; settings and viewport unchanged

    // One-pixel lines in the drawing colour and line settings, both ends included.
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int x1, int y1, int x2, int y2);
    // A rectangle in the fill settings, no outline; corners in any order.
    void Bar(int x1, int y1, int x2, int y2);
    // Closes the polygon, fills it in the fill settings and outlines it in the drawing colour
    // and line settings.
    void FillPoly(std::span<const Point> points);
    void PutPixel(int x, int y, int colour);
    int GetPixel(int x, int y) const;

    // Text with its top-left corner at (x, y), in the drawing colour and text style.
    void OutTextXY(int x, int y, std::string_view text);
    // The same in a face the caller holds rather than the text style's, at that size and
    // direction and in `colour` (the tests and the font fuzzer draw faces they have parsed).
    void OutTextXY(const StrokeFont& face, int x, int y, std::string_view text, int size,
                   int direction, int colour);
    int TextWidth(std::string_view text) const;
    int TextHeight(std::string_view text) const;

    // Byte count of a capture buffer for the rectangle (corners in any order); 0 for one wider
    // or taller than 65535 pixels, which cannot be captured.
    std::size_t ImageSize(int x1, int y1, int x2, int y2) const;
    // Captures the rectangle into `buffer`, which holds at least ImageSize bytes (a smaller
    // one is left alone); pixels off the screen capture as 0. The viewport does not clip it.
    void GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) const;
    // Puts a capture with its top-left corner at (x, y). Rows below the screen are cut off; a
    // block whose right edge would pass the screen's, or whose top-left lies left of or above
    // the screen, is not drawn at all (all in screen coordinates); what is drawn is clipped to
    // the viewport when clipping is on. A buffer that is not a whole capture draws nothing.
    void PutImage(int x, int y, std::span<const std::uint8_t> buffer, PutOp op);

    Screen& GetScreen() { return screen_; }
    const Screen& GetScreen() const { return screen_; }

    // A solid one-pixel line in `colour`, clipped like every other drawing, whatever the line
    // settings.
    void SolidLine(int x1, int y1, int x2, int y2, int colour);
    // The segments as SolidLine draws them, one after the other, in `colour`. The stroked fonts
    // hand over a text's strokes in batches: most texts lie wholly inside the clip, and then
    // the batch is checked once and its segments are drawn with no clipping at all.
    void SolidLines(std::span<const Segment> segments, int colour);
    // A filled rectangle in `colour`, corners in any order, clipped like every other drawing,
    // whatever the fill settings. DrawStroke draws each solid straight band with it (a band of
    // one-pixel lines side by side is exactly a rectangle, and one call costs less than a line
    // for each pixel of the band's width), and font 0 each run of a magnified glyph's row.
    void SolidBar(int x1, int y1, int x2, int y2, int colour);

  private:
    void ResetState();
    // A line for the user about a data file refused or replaced, through the device.
    void Report(const std::string& line);
    // Called once by every call that may have changed pixels, so a device redraws. The version
    // goes up by what the call costs, in units of about a line's work: one for a line or a
    // pixel, one for each segment of a run, one for each 1,024 pixels a fill or a put covers.
    // The history sums it as the program's work, the same on every machine.
    void Changed(std::uint64_t work = 1) { screen_.Version += work; }
    static std::uint64_t AreaWork(std::int64_t width, std::int64_t height) {
        return 1 + static_cast<std::uint64_t>(width * height) / PixelsPerWork;
    }
    static constexpr std::uint64_t PixelsPerWork = 1024;
    // Sets the viewport and the clip that Line's fast path reads.
    void SetView(const ViewPort& view);
    // Graph::Line for every line but a solid horizontal one, kept out of line so that the
    // fast path needs no stack frame.
    [[gnu::noinline]] void LineInSettings(int x1, int y1, int x2, int y2);
    // The row writer for the current fill settings, built again only when they change.
    const SpanFiller& Filler();

    Screen& screen_;
    Device* device_;
    bool open_ = false;
    int colour_ = 15;
    LineSettings line_;
    FillSettings fill_;
    TextSettings text_;
    ViewPort view_;
    // What Line's fast path needs, kept up to date by SetLineStyle and SetViewPort rather than
    // worked out on every call: whether lines are thin and solid, the pixel at the viewport's
    // (0, 0), and the pixels drawing may touch (the viewport when clipping is on, else the
    // screen) in viewport coordinates.
    bool thinSolidLines_ = true;
    std::uint8_t* origin_ = nullptr;
    int clipLeft_ = 0, clipTop_ = 0, clipRight_ = 0, clipBottom_ = 0;
    std::shared_ptr<const StrokeFont> fonts_[5];  // [1..4]; empty: falls back to font 0
    InkCache inkCache_;                           // the strokes of texts in fonts_ drawn before
    std::array<Rgb, ColourCount> palette_{};      // the driver's default palette
    std::unique_ptr<SpanFiller> filler_;
};
