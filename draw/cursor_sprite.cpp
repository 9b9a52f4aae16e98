// The cursor sprite is a capture of a square drawn once on the screen; its buffer is held until
// the program ends.
#include "draw/cursor_sprite.h"

#include <array>

#include "core/viewports.h"
#include "platform/kernel/graph.h"
#include "ui/saved_region.h"

namespace {
constexpr int HalfSize = 2;  // 5x5, centred on the cursor
}  // namespace

void MakeCursorSprite(PaintState& s) {
    Graph& g = *s.Gfx;
    g.SetColor(LightCyan);
    g.SetFillStyle(SolidFill, LightCyan);
    const std::array<Point, 4> square = {{{317, 198}, {321, 198}, {321, 202}, {317, 202}}};
    g.FillPoly(square);
    SaveRegion(s, 317, 198, 321, 202, s.CursorSprite);

    // Clearing the drawing area also removes the square (and clears row 150, the panel's
    // last row).
    UseDrawingArea(s);
    g.ClearViewPort();
    UseFullScreen(s);

    PlaceCursorSprite(s);
    PutCursorSprite(s);
}

void PlaceCursorSprite(PaintState& s) {
    s.SpriteX = s.CursorX - HalfSize;
    s.SpriteY = s.CursorY - HalfSize;
}

void PutCursorSprite(PaintState& s) {
    if (s.CursorSprite.Empty()) return;
    s.Gfx->PutImage(s.SpriteX, s.SpriteY, s.CursorSprite.Bytes(), PutOp::Xor);
}
