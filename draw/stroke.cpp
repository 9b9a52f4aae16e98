// Bands and corners. A band of width w is the 2*(w div 2) + 1 lines at offsets -h..+h across the
// direction of travel. Corner lines start half the previous band's width beyond the turning
// point, on the side away from the new direction, so the new band spans the whole old one.
#include "draw/stroke.h"

#include "draw/keys.h"
#include "platform/graph.h"

namespace {

// One line per offset i in -h..+h, from (x1 + i*ax, y1 + i*ay) to (x2 + i*ax, y2 + i*ay).
void Band(Graph& g, int h, int x1, int y1, int x2, int y2, int ax, int ay) {
    for (int i = -h; i <= h; ++i) g.Line(x1 + i * ax, y1 + i * ay, x2 + i * ax, y2 + i * ay);
}

bool IsDiagonal(std::uint8_t key) {
    return key == keys::Home || key == keys::PgUp || key == keys::End || key == keys::PgDn;
}

}  // namespace

void DrawStroke(PaintState& s) {
    Graph& g = *s.Gfx;
    g.SetColor(s.DrawColor);
    g.SetLineStyle(static_cast<LineStyle>(s.LineStyle), s.LinePattern, 1);

    if (s.PenDown) {
        const int h = s.LineWidth / 2;
        const int j = s.LastWidth / 2;
        const int key = s.Key;
        if (key == keys::Left || key == keys::Right) {
            if (s.LastOrientation == Orientation::Vertical) {
                const int cornerX = key == keys::Left ? s.PrevX + j : s.PrevX - j;
                Band(g, h, cornerX, s.PrevY, s.CursorX, s.CursorY, 0, 1);
            }
            Band(g, h, s.PrevX, s.PrevY, s.CursorX, s.CursorY, 0, 1);
            s.LastOrientation = Orientation::Horizontal;
            s.LastWidth = s.LineWidth;
        } else if (key == keys::Up || key == keys::Down) {
            if (s.LastOrientation == Orientation::Horizontal) {
                const int cornerY = key == keys::Up ? s.PrevY + j : s.PrevY - j;
                Band(g, h, s.PrevX, cornerY, s.CursorX, s.CursorY, 1, 0);
            }
            Band(g, h, s.PrevX, s.PrevY, s.CursorX, s.CursorY, 1, 0);
            s.LastOrientation = Orientation::Vertical;
            s.LastWidth = s.LineWidth;
        } else if (IsDiagonal(s.Key)) {
            // A diagonal band keeps the shape of the last straight one: shifted sideways after
            // a vertical stroke, up and down after a horizontal one.
            if (s.LastOrientation == Orientation::Vertical)
                Band(g, h, s.PrevX, s.PrevY, s.CursorX, s.CursorY, 1, 0);
            else if (s.LastOrientation == Orientation::Horizontal)
                Band(g, h, s.PrevX, s.PrevY, s.CursorX, s.CursorY, 0, 1);
            s.LastWidth = s.LineWidth;
        }
    }
    s.StrokeDone = true;
}
