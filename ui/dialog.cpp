// Bevels and dialog boxes. The order of the four bevel bands matters: each later band's outline
// overwrites the diagonal edge it shares with an earlier one, so the top-right diagonal comes
// out dark and the bottom-left one light.
#include "ui/dialog.h"

#include <array>

#include "platform/device/console.h"
#include "platform/kernel/graph.h"
#include "ui/saved_region.h"

namespace {

constexpr int BevelDepth = 3;   // each band covers the edge and 3 pixels inside it
constexpr int InsideInset = 4;  // the inside of a frame starts 4 pixels in
constexpr int PressedMs = 500;
constexpr int ReleasedMs = 300;

void Quad(PaintState& s, int colour, int pattern, std::array<Point, 4> corners) {
    s.Gfx->SetColor(colour);
    s.Gfx->SetFillStyle(pattern, colour);
    s.Gfx->FillPoly(corners);
}

void DrawCaption(PaintState& s, const Caption& caption, int dx, int dy) {
    s.Gfx->SetColor(caption.Color);
    s.Gfx->SetTextStyle(caption.Font, caption.Direction, caption.CharSize);
    s.Gfx->OutTextXY(caption.X + dx, caption.Y + dy, caption.Text);
}

void FillInside(PaintState& s, const Box& box, int pattern, int inner) {
    s.Gfx->SetColor(inner);
    s.Gfx->SetFillStyle(pattern, inner);
    s.Gfx->Bar(box.X1 + InsideInset, box.Y1 + InsideInset, box.X2 - InsideInset,
               box.Y2 - InsideInset);
}

}  // namespace

void DrawBevel(PaintState& s, int x1, int y1, int x2, int y2, int light, int dark, int pattern) {
    constexpr int d = BevelDepth;
    s.Gfx->SetLineStyle(LineStyle::Solid, 0, 1);
    Quad(s, light, pattern, {{{x1, y1}, {x2, y1}, {x2 - d, y1 + d}, {x1 + d, y1 + d}}});
    Quad(s, dark, pattern, {{{x2, y1}, {x2, y2}, {x2 - d, y2 - d}, {x2 - d, y1 + d}}});
    Quad(s, dark, pattern, {{{x1 + d, y2 - d}, {x2 - d, y2 - d}, {x2, y2}, {x1, y2}}});
    Quad(s, light, pattern, {{{x1, y1}, {x1 + d, y1 + d}, {x1 + d, y2 - d}, {x1, y2}}});
}

bool OpenDialog(PaintState& s, const Box& box, int fillPattern, int fillColour, int light, int dark,
                SavedRegion& region, Caption caption) {
    const LineSettings before = s.Gfx->GetLineSettings();
    s.Gfx->SetLineStyle(LineStyle::Solid, 0, 1);
    const bool saved =
        SaveAndFillRegion(s, box.X1, box.Y1, box.X2, box.Y2, fillPattern, fillColour, region);
    if (saved) DrawBevel(s, box.X1, box.Y1, box.X2, box.Y2, light, dark, fillPattern);
    s.Gfx->SetLineStyle(before.Style, before.Pattern, before.Thickness);
    if (saved) DrawCaption(s, caption, 0, 0);
    return saved;
}

void PressDialog(PaintState& s, const Box& box, int light, int dark, int pattern,
                 SavedRegion& region, Caption caption) {
    const int entryColour = s.Gfx->GetColor();
    const int inner = s.Gfx->GetPixel(box.X1 + InsideInset, box.Y1 + InsideInset);

    // Pressed in: the bevel's shades swap and the caption moves one pixel down and right.
    DrawBevel(s, box.X1, box.Y1, box.X2, box.Y2, dark, light, pattern);
    FillInside(s, box, pattern, inner);
    DrawCaption(s, caption, 1, 1);
    s.Con->Delay(PressedMs);

    // Released: raised again, with the caption back in its own colour and place.
    DrawBevel(s, box.X1, box.Y1, box.X2, box.Y2, light, dark, pattern);
    FillInside(s, box, pattern, inner);
    DrawCaption(s, caption, 0, 0);
    s.Con->Delay(ReleasedMs);

    s.Gfx->SetViewPort(box.X1, box.Y1, box.X2, box.Y2, true);
    s.Gfx->ClearViewPort();
    RestoreRegion(s, box.X1, box.Y1, box.X2, box.Y2, region);
    s.Gfx->SetColor(entryColour);
}
