// Saved regions over the kernel's capture and XOR put. Putting a capture by XOR onto a cleared
// rectangle copies it, which is how a window gives back the picture it covered.
#include "ui/saved_region.h"

#include <new>

#include "core/viewports.h"
#include "platform/kernel/graph.h"

bool SaveRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region) {
    const std::size_t size = s.Gfx->ImageSize(x1, y1, x2, y2);
    region.Buffer.reset(new (std::nothrow) std::uint8_t[size]);
    if (!region.Buffer) {
        region.Size = 0;
        return false;
    }
    region.Size = size;
    s.Gfx->GetImage(x1, y1, x2, y2, region.Bytes());
    return true;
}

void RestoreRegion(PaintState& s, int x1, int y1, int x2, int y2, SavedRegion& region) {
    s.Gfx->SetViewPort(x1, y1, x2, y2, true);
    s.Gfx->ClearViewPort();
    UseFullScreen(s);
    if (!region.Empty()) s.Gfx->PutImage(x1, y1, region.Bytes(), PutOp::Xor);
    region.Buffer.reset();
    region.Size = 0;
}

bool SaveAndFillRegion(PaintState& s, int x1, int y1, int x2, int y2, int pattern, int colour,
                       SavedRegion& region) {
    if (!SaveRegion(s, x1, y1, x2, y2, region)) return false;
    const FillSettings before = s.Gfx->GetFillSettings();
    s.Gfx->SetFillStyle(pattern, colour);
    s.Gfx->Bar(x1, y1, x2, y2);
    s.Gfx->SetFillStyle(before.Pattern, before.Colour);
    return true;
}
