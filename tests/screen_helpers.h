// Ways for a test to look at a screen: part of it as text a reader can check by eye, counts
// and lists of pixels, a comparison outside a rectangle, and a busy picture to draw over.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/device/screen.h"

// The rectangle x1..x2, y1..y2 (screen coordinates, inclusive) as text, one line a row:
// '.' is index 0, hex digits 1-f are indices 1..15.
std::string Snapshot(const Screen& screen, int x1, int y1, int x2, int y2);

// The number of pixels of `colour` in a rectangle.
int CountColour(const Screen& screen, int x1, int y1, int x2, int y2, int colour);

using Pixel = std::pair<int, int>;

// Every pixel that is not index 0, row by row.
std::vector<Pixel> LitPixels(const Screen& screen);

// Fills the screen with a picture of every index, so a test sees any pixel that changes.
void Scribble(Screen& screen);

// True when every pixel outside x1..x2, y1..y2 is the same on both screens.
bool SameOutside(const Screen& a, const Screen& b, int x1, int y1, int x2, int y2);
