// Bevelled frames and the dialog box built on them: a raised, filled box with a caption that
// remembers what it covers, and its pressed-in closing animation.
#pragma once

#include "core/paint_state.h"

// A frame of four filled quadrilaterals, each band reaching from the outer edge to 3 pixels
// inside it: top and left in `light`, right and bottom in `dark`. Leaves the line settings at
// solid, thickness 1, and the colour and fill settings at the left band's.
void DrawBevel(PaintState& s, int x1, int y1, int x2, int y2, int light, int dark, int pattern);

// Saves the box's pixels into `region`, fills it, raises it with a bevel and draws the caption.
// The line settings found on entry are set back; the text style is the caption's. False, with
// nothing drawn, when the box's pixels could not be saved.
bool OpenDialog(PaintState& s, const Box& box, int fillPattern, int fillColour, int light, int dark,
                SavedRegion& region, Caption caption);

// Shows the box pressed in for 500 ms, then raised again for 300 ms, then removes it and puts
// back what it covered. Ends with the drawing colour found on entry.
void PressDialog(PaintState& s, const Box& box, int light, int dark, int pattern,
                 SavedRegion& region, Caption caption);
