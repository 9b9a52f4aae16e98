// The three viewports the program clears through: the whole screen, the help panel's rows and
// the drawing area below it. Every routine that narrows the viewport sets the full screen back
// before it returns, so all other drawing uses absolute screen coordinates.
#pragma once

struct PaintState;

// Rows 0..150 belong to the help panel while it is shown.
constexpr int PanelTop = 0;
constexpr int PanelBottom = 150;

void UseFullScreen(PaintState& s);   // (0, 0)-(639, 479)
void UsePanelArea(PaintState& s);    // (0, 0)-(639, 150)
void UseDrawingArea(PaintState& s);  // (0, 150)-(639, 479)
