// Bands and corners. A band of width w is the 2*(w div 2) + 1 lines at offsets -h..+h across the
// direction of travel. Corner lines start half the previous band's width beyond the turning
// point, on the side away from the new direction, so the new band spans the whole old one.
#include "draw/stroke.h"

#include "draw/keys.h"
#include "platform/kernel/graph.h"

namespace {

// Every band is drawn in one-pixel lines; a wide band is many of them.
constexpr int ThinLine = 1;

// One line per offset i in -h..+h, from (x1 + i*ax, y1 + i*ay) to (x2 + i*ax, y2 + i*ay); the
// offset (ax, ay) is (0, 1) or (1, 0).
void Band(Graph& g, int h, int x1, int y1, int x2, int y2, int ax, int ay) {
    // Thin solid lines along one axis, side by side along the other, light exactly the
    // rectangle they span, so a straight band is one fill instead of up to 301 line calls. A
    // styled band stays line by line, as each line's pattern starts afresh at its own first
    // pixel; so does a diagonal one.
    const LineSettings line = g.GetLineSettings();
    const bool solid = line.Style == LineStyle::Solid && line.Thickness == ThinLine;
    const bool straight = (ax == 0 && y1 == y2) || (ay == 0 && x1 == x2);
    if (solid && straight) {
        g.SolidBar(x1 - h * ax, y1 - h * ay, x2 + h * ax, y2 + h * ay, g.GetColor());
        return;
    }
    for (int i = -h; i <= h; ++i) g.Line(x1 + i * ax, y1 + i * ay, x2 + i * ax, y2 + i * ay);
}

bool IsDiagonal(std::uint8_t key) {
    return key == keys::Home || key == keys::PgUp || key == keys::End || key == keys::PgDn;
}

}  // namespace

void DrawStroke(PaintState& s) {
    Graph& g = *s.Gfx;
    g.SetColor(s.DrawColor);
    g.SetLineStyle(static_cast<LineStyle>(s.LineStyle), s.LinePattern, ThinLine);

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
