// Movement and panel avoidance. Step has no upper limit, so the distance that fits is worked out
// directly, and every test that adds Step to a coordinate is done in 64 bits, where no sum wraps.
#include "draw/cursor_movement.h"

#include <algorithm>
#include <cstdint>

#include "core/viewports.h"
#include "draw/keys.h"
#include "draw/stroke.h"
#include "ui/help_panel.h"

namespace {

struct Direction {
    int Dx, Dy;
};

bool MovementDirection(std::uint8_t key, Direction& d) {
    switch (key) {
        case keys::Left:
            d = {-1, 0};
            return true;
        case keys::Right:
            d = {1, 0};
            return true;
        case keys::Up:
            d = {0, -1};
            return true;
        case keys::Down:
            d = {0, 1};
            return true;
        case keys::Home:
            d = {-1, -1};
            return true;
        case keys::PgUp:
            d = {1, -1};
            return true;
        case keys::End:
            d = {-1, 1};
            return true;
        case keys::PgDn:
            d = {1, 1};
            return true;
        default:
            return false;
    }
}

// The largest distance along one axis that keeps the coordinate strictly inside (min, max).
std::int64_t Room(int position, int direction, int min, int max) {
    if (direction < 0) return std::int64_t{position} - min - 1;
    if (direction > 0) return std::int64_t{max} - position - 1;
    return INT64_MAX;
}

// Moves by the largest d in 0..Step that fits both axes, so a diagonal stays at 45 degrees and
// stops as soon as either axis reaches its limit.
void Move(PaintState& s, Direction d) {
    const std::int64_t room =
        std::min(Room(s.CursorX, d.Dx, s.MinX, s.MaxX), Room(s.CursorY, d.Dy, s.MinY, s.MaxY));
    const int distance =
        static_cast<int>(std::clamp<std::int64_t>(room, 0, std::max<std::int64_t>(s.Step, 0)));
    s.CursorX += d.Dx * distance;
    s.CursorY += d.Dy * distance;
}

// True when a band of the current width at the cursor's row would reach into the panel.
bool BandReachesPanel(const PaintState& s) {
    return s.CursorY - s.LineWidth / 2 < PanelBottom;
}

}  // namespace

void MoveCursor(PaintState& s) {
    s.PrevX = s.CursorX;
    s.PrevY = s.CursorY;

    Direction d;
    if (MovementDirection(s.Key, d)) {
        const std::int64_t headedUp = std::int64_t{s.PrevY} - s.Step;
        const std::int64_t headedDown = std::int64_t{s.PrevY} + s.Step;
        switch (s.Key) {
            case keys::Left:
            case keys::Right:
                Move(s, d);
                if (s.PanelShown && BandReachesPanel(s)) ToggleHelpPanel(s);
                break;  // the stroke is drawn below
            case keys::Up:
                Move(s, d);
                // Hide before drawing, so the stroke lands in the picture, not on the panel.
                if (headedUp < PanelBottom && s.PanelShown) ToggleHelpPanel(s);
                DrawStroke(s);
                break;
            case keys::Down:
                Move(s, d);
                // Draw before showing, so a stroke reaching into rows 0..150 is saved under
                // the panel.
                DrawStroke(s);
                if (headedDown > PanelBottom && !s.PanelShown) ToggleHelpPanel(s);
                break;
            case keys::Home:
            case keys::PgUp:
                Move(s, d);
                if (headedUp < PanelBottom && s.CursorY < PanelBottom && s.PanelShown)
                    ToggleHelpPanel(s);
                DrawStroke(s);
                break;
            default:  // End, PgDn
                if (s.PanelShown && BandReachesPanel(s)) ToggleHelpPanel(s);
                Move(s, d);
                DrawStroke(s);
                if (headedDown > PanelBottom && s.CursorY > PanelBottom && !s.PanelShown)
                    ToggleHelpPanel(s);
                break;
        }
    }

    if (!s.StrokeDone) DrawStroke(s);
    s.StrokeDone = false;
}
