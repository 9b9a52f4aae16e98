// The line style and width keys. Raising the style also raises a small step to 3, so the gaps
// of a dotted or dashed band show between moves; lowering it leaves the step alone.
#include "core/beep.h"
#include "draw/keys.h"
#include "draw/stroke.h"
#include "platform/kernel/graph.h"

namespace {
constexpr int MaxLineStyle = 3;
constexpr int MinLineWidth = 2;
constexpr int MaxLineWidth = 300;
constexpr int StyledMinStep = 3;
}  // namespace

void AdjustLineAttributes(PaintState& s) {
    switch (s.Key) {
        case keys::F4:
            if (s.LineStyle < MaxLineStyle) {
                ++s.LineStyle;
                if (s.Step < StyledMinStep) s.Step = StyledMinStep;
            } else {
                Beep(s);
            }
            break;
        case keys::ShiftF4:
            if (s.LineStyle > 0)
                --s.LineStyle;
            else
                Beep(s);
            break;
        case keys::F5:
            if (s.LineWidth < MaxLineWidth)
                ++s.LineWidth;
            else
                Beep(s);
            break;
        case keys::ShiftF5:
            if (s.LineWidth > MinLineWidth)
                --s.LineWidth;
            else
                Beep(s);
            break;
        default:
            break;
    }
    s.Gfx->SetLineStyle(static_cast<LineStyle>(s.LineStyle), s.LinePattern, 1);
}
