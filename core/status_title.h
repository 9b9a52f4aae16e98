// The words the window's title gives for the program's state: the pen's colour (or erase), the
// band's width and line style, the step, the pen, and the background when it is not black. It
// is plain text from the state record, so a device that shows it needs nothing of the program.
#pragma once

#include <string>
#include <string_view>

struct PaintState;

// The palette colour's name in lower-case English ("light blue", "dark grey"); "colour N" for
// an index outside 0..15.
std::string ColourName(int colour);

// "red · width 12 · dotted · step 5 · pen down", "erase · ..." in erase mode, and
// " · background blue" at the end when the background colour is not black.
std::string StatusTitle(const PaintState& s, int background);
