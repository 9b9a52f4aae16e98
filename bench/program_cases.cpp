// The program's own work per key: one pass of the real key loop for a held arrow key at the
// widest line, and drawing the help panel. A pass is KeyLoop as the program runs it (remove the
// cursor, read the key, line attributes, movement and the stroke, the colour and command tables,
// put the cursor back, the end-of-pass read), ended by the device after its last read.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/bench_session.h"
#include "draw/cursor_sprite.h"
#include "draw/keys.h"
#include "shell/key_loop.h"
#include "ui/help_panel.h"

namespace {

constexpr int WidestLine = 300;
// An extended key is two bytes, then the end-of-pass read takes one more.
constexpr int ReadsPerPass = 3;
// Keys are queued this many passes at a time, with the clock stopped.
constexpr int PassesPerRefill = 4096;

void QueuePasses(BenchSession& b, std::uint8_t scanCode, int passes) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(passes) * ReadsPerPass);
    for (int i = 0; i < passes; ++i) bytes.insert(bytes.end(), {0x00, scanCode, 0x00});
    b.device.AddBytes(bytes);
}

void RunOnePass(BenchSession& b) {
    b.state.QuitRequested = false;
    KeyLoop(b.state);
}

// Passes from the cursor's start place, again and again. On a function of its own, which holds
// no object to destroy, so that WebAssembly calls the key loop as the page does, straight,
// rather than through JavaScript as a call that might throw under a cleanup.
[[gnu::noinline]] void TimePasses(benchmark::State& state, BenchSession& b, std::uint8_t scanCode,
                                  int startX, int startY) {
    PaintState& s = b.state;
    for (auto _ : state) {
        if (b.device.BytesWaiting() < ReadsPerPass) {
            state.PauseTiming();
            QueuePasses(b, scanCode, PassesPerRefill);
            state.ResumeTiming();
        }
        // Back to the same place each time, so a long run never reaches the screen's edge.
        s.CursorX = startX;
        s.CursorY = startY;
        RunOnePass(b);
    }
}

// The program as start-up leaves it (panel drawn, cursor made and shown at its start place),
// at the widest line, then one pass of `scanCode` timed again and again from the same cursor
// position. The first pass runs untimed, so the panel is where a held key keeps it: a wide
// horizontal band at the start row reaches into the panel and hides it; moving down leaves it
// shown.
void KeyPass(benchmark::State& state, std::uint8_t scanCode) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    PaintState& s = b.state;
    DrawHelpPanel(s);
    MakeCursorSprite(s);
    s.LineWidth = WidestLine;
    const int startX = s.CursorX;
    const int startY = s.CursorY;
    b.device.EndLoopEvery(ReadsPerPass, &s.QuitRequested);
    QueuePasses(b, scanCode, 1);
    RunOnePass(b);

    TimePasses(state, b, scanCode, startX, startY);

    if (s.CursorX + s.CursorY != startX + startY + 1) {
        state.SkipWithError("a pass did not move the cursor by one pixel");
    }
    state.SetLabel(s.PanelShown ? "panel shown" : "panel hidden");
}

void BM_KeyPassWide(benchmark::State& state) {
    KeyPass(state, keys::Right);
}
BENCHMARK(BM_KeyPassWide);

void BM_KeyPassWideVertical(benchmark::State& state) {
    KeyPass(state, keys::Down);
}
BENCHMARK(BM_KeyPassWideVertical);

void BM_DrawHelpPanel(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    for (auto _ : state) {
        DrawHelpPanel(b.state);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawHelpPanel);

}  // namespace
