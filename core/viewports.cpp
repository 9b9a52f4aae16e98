// The viewport presets, all with clipping on.
#include "core/viewports.h"

#include "core/paint_state.h"
#include "platform/kernel/graph.h"

// The corners are inclusive, so these are the largest coordinates, not sizes.
void UseFullScreen(PaintState& s) {
    s.Gfx->SetViewPort(0, 0, s.Gfx->GetMaxX(), s.Gfx->GetMaxY(), true);
}

void UsePanelArea(PaintState& s) {
    s.Gfx->SetViewPort(0, PanelTop, s.Gfx->GetMaxX(), PanelBottom, true);
}

// Starts on row 150, which UsePanelArea also covers, so clearing either area wipes that row.
void UseDrawingArea(PaintState& s) {
    s.Gfx->SetViewPort(0, PanelBottom, s.Gfx->GetMaxX(), s.Gfx->GetMaxY(), true);
}
