// The stroked faces (fonts 1..4): glyph outlines as strokes, read from the kernel's own font
// files in the driver directory and turned into one-pixel lines at a size's scale, which the
// kernel draws.
//
// A font file is text, one record a line; blank lines and lines starting with '#' are skipped:
//
//   keypaint-stroke-font 1
//   scale SX SY      pixels per 1000 units at size 4, across and down (1..10000)
//   top T            the unit row that lands on the text's top line (its y)
//   bottom B         the lowest unit row any glyph reaches, T < B
//   glyphs N         N glyph records follow, 1..256
//   CODE LEFT RIGHT [| X,Y X,Y ...]...
//
// A glyph record gives the byte it draws (0..255, each at most once), its left and right edges
// (the pen advances by RIGHT - LEFT) and its strokes, each a '|' and the points the pen joins.
// Every value lies within -128..128, a glyph has at most 1024 points, and every point lies
// within LEFT..RIGHT and T..B, so the ink of a text stays inside its TextWidth x TextHeight.
// tools/make_stroke_font.cpp writes these files from Hershey faces.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/kernel/graph_types.h"

// The text faces by number: the built-in bitmap face and the four stroked ones.
enum FontFace : int { BitmapFont = 0, SerifFont = 1, SmallFont = 2, SansFont = 3, GothicFont = 4 };

// File names of fonts 1..4 in the driver directory; index 0 is unused.
inline constexpr const char* StrokeFontFiles[5] = {nullptr, "triplex.jhf", "small.jhf", "sans.jhf",
                                                   "gothic.jhf"};

// The first line of every font file.
inline constexpr std::string_view StrokeFontMagic = "keypaint-stroke-font 1";

// Stroked sizes run 1..10; a larger size draws as 10 and a smaller one as 1.
inline constexpr int StrokeFontMaxSize = 10;

class StrokeFont {
  public:
    // Called by Graph::Open for each face. Null when the file is missing, unreadable, larger
    // than any font file, or malformed; then `problem`, when given, says which and where
    // ("is missing", "is not valid: line 7: a malformed or repeated glyph record").
    static std::unique_ptr<StrokeFont> Load(const std::string& path,
                                            std::string* problem = nullptr);
    // The parsing behind Load, for the file's bytes (any bytes: a malformed file gives null).
    static std::unique_ptr<StrokeFont> Parse(std::string_view data, std::string* problem = nullptr);
    virtual ~StrokeFont() = default;

    // Puts the lines of `text` with its top-left corner at (x, y) into `ink`, a batch at a
    // time, at size 1..10 (larger acts as 10), direction 0 or 1. Direction 1 turns the text
    // 90 degrees counter-clockwise about (x, y), so it reads upwards. A byte the face has no
    // glyph for has no ink and advances like a space. Lines with an end outside int's range
    // are left out.
    virtual void Ink(int x, int y, std::string_view text, int size, int direction,
                     InkSink& ink) const = 0;
    // The extent of the text along its direction and across it, in pixels, counting both
    // edge pixels: the ink of any text lies within these.
    virtual int Width(std::string_view text, int size) const = 0;
    virtual int Height(int size) const = 0;
};
