// The kernel's value types: line, fill and text settings, viewports, points, segments and
// results. Everything under the kernel (the raster core, the faces) and everything above it
// takes these without taking the kernel itself.
#pragma once

#include <span>

#include "platform/device/screen.h"

enum class LineStyle : int { Solid = 0, Dotted = 1, Center = 2, Dashed = 3, User = 4 };

struct LineSettings {
    LineStyle Style = LineStyle::Solid;
    unsigned Pattern = 0;  // the user pattern, carried for LineStyle::User
    int Thickness = 1;
    friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// Fill patterns by number; keypaint uses SolidFill and InterleaveFill.
enum FillPattern : int {
    EmptyFill = 0,
    SolidFill = 1,
    LineFill = 2,
    LtSlashFill = 3,
    SlashFill = 4,
    BkSlashFill = 5,
    LtBkSlashFill = 6,
    HatchFill = 7,
    XHatchFill = 8,
    InterleaveFill = 9,
    WideDotFill = 10,
    CloseDotFill = 11,
};

struct FillSettings {
    int Pattern = SolidFill;
    int Colour = 15;
    friend bool operator==(const FillSettings&, const FillSettings&) = default;
};

struct TextSettings {
    int Font = 0;       // 0 bitmap 8x8; 1 triple-stroke serif, 2 small, 3 sans-serif, 4 gothic
    int Direction = 0;  // 0 left to right, 1 bottom to top
    int Size = 1;
    friend bool operator==(const TextSettings&, const TextSettings&) = default;
};

struct ViewPort {
    int X1 = 0, Y1 = 0, X2 = ScreenWidth - 1, Y2 = ScreenHeight - 1;
    bool Clip = true;
    friend bool operator==(const ViewPort&, const ViewPort&) = default;
};

struct Point {
    int X = 0, Y = 0;
};

// A line from (X1, Y1) to (X2, Y2), both ends included. No default values, so that a batch of
// them is not cleared before it is filled.
struct Segment {
    int X1, Y1, X2, Y2;
};

// Results of Open.
enum GraphResult : int {
    GraphOk = 0,
    GraphNotDetected = -2,    // no display to show the picture on
    GraphFileNotFound = -3,   // the driver file is missing
    GraphInvalidDriver = -4,  // the driver file is not a valid driver
};

enum class PutOp { Copy, Xor };

// A filled rectangle given by two opposite corners, both included.
struct Block {
    int X1, Y1, X2, Y2;
};

// Where a face puts the ink of a text, a batch at a time: one-pixel lines (the stroked faces)
// or filled blocks (the bitmap face). The kernel draws them; a face never draws.
class InkSink {
  public:
    virtual void Lines(std::span<const Segment> lines) = 0;
    virtual void Blocks(std::span<const Block> blocks) = 0;

  protected:
    ~InkSink() = default;
};
