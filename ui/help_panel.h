// The help panel: a yellow band across rows 0..150 with the title, the colour legend and a key
// summary. It is drawn over the picture, which waits under it in PanelImage while it is shown.
#pragma once

#include "core/paint_state.h"
#include "core/small_picture.h"

struct Screen;

// Draws the whole panel over rows 0..150 and marks it shown. Called at start-up and whenever
// the panel is shown again.
void DrawHelpPanel(PaintState& s);

// Hides the panel if it is shown (giving back the picture under it), shows it otherwise (saving
// the picture under it first). Called for `x`, Delete and by cursor movement.
void ToggleHelpPanel(PaintState& s);

// The drawing as it lies beneath the panel: `beneath`, a copy of the state's screen, gets back
// the picture the panel saved where the panel is shown (or nothing, where start-up drew it on
// a cleared screen). A screen whose panel is hidden is left as it is.
void PutBackBeneathPanel(const PaintState& s, Screen& beneath);
// The small picture of that drawing, so that drawings can be told apart by more than their
// lower part.
SmallPicture SmallPictureBeneathPanel(const PaintState& s, const Screen& screen);
