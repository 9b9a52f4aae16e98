// The beep goes through the console, so the window plays it and a test's clock measures it.
#include "core/beep.h"

#include "core/paint_state.h"
#include "platform/device/console.h"

namespace {
constexpr int BeepHertz = 800;
constexpr int BeepMs = 20;
}  // namespace

void Beep(PaintState& s) {
    s.Con->Sound(BeepHertz);
    s.Con->Delay(BeepMs);
    s.Con->NoSound();
}
