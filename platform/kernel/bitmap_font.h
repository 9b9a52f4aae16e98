// Font 0: the 8x8 bitmap face with all 256 code page 437 glyphs, built into the kernel (no
// file), magnified by the text size. Only the glyphs' set pixels are ink, so text is
// transparent over whatever lies beneath it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/kernel/graph_types.h"

constexpr int BitmapGlyphSize = 8;

using BitmapGlyph = std::array<std::uint8_t, BitmapGlyphSize>;

// The glyph of a byte: its rows top first, bit 7 of a row being its leftmost pixel.
const BitmapGlyph& BitmapGlyphOf(unsigned char code);

// Called by Graph::OutTextXY for font 0 and for a stroked face that could not be loaded: puts
// the blocks of `text` into `ink`, a batch at a time. Each glyph is an 8x8 cell of `magnify` x
// `magnify` blocks, the first cell's top-left corner at (x, y); direction 1 turns the text 90
// degrees counter-clockwise about (x, y), so it reads upwards from there. `magnify` is at
// least 1. Each run of set pixels in a glyph's row is one block; parts past int's range are
// left out.
void BitmapTextInk(int x, int y, std::string_view text, int magnify, int direction, InkSink& ink);
