// The kernel's raster primitives over the whole screen or the help panel's rows, each beside the
// plain memset or memcpy of the same bytes it is held against. The baselines write into the
// Screen's own pixel buffer, so both sides of a ratio touch the same memory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/bench_session.h"
#include "core/viewports.h"
#include "platform/kernel/graph.h"

namespace {

constexpr int Right = ScreenWidth - 1;
constexpr int Bottom = ScreenHeight - 1;
constexpr int BarColour = 14;
constexpr std::size_t ScreenBytes = std::size_t{ScreenWidth} * ScreenHeight;
constexpr std::size_t PanelBytes = std::size_t{ScreenWidth} * (PanelBottom - PanelTop + 1);

// A screen worth of something other than index 0, so a capture or an XOR put moves real data.
void FillWithStripes(Screen& screen) {
    for (std::size_t i = 0; i < ScreenBytes; ++i) {
        screen.Pixels[i] = static_cast<std::uint8_t>((i / 7) & 15);
    }
}

void BM_MemsetScreen(benchmark::State& state) {
    BenchSession b;
    std::uint8_t* pixels = b.screen->Pixels.data();
    for (auto _ : state) {
        std::memset(pixels, 0, ScreenBytes);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScreenBytes));
}
BENCHMARK(BM_MemsetScreen);

void BM_MemcpyPanel(benchmark::State& state) {
    BenchSession b;
    FillWithStripes(*b.screen);
    std::vector<std::uint8_t> copy(PanelBytes);
    const std::uint8_t* pixels = b.screen->Pixels.data();
    std::uint8_t* out = copy.data();
    for (auto _ : state) {
        std::memcpy(out, pixels, PanelBytes);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * PanelBytes));
}
BENCHMARK(BM_MemcpyPanel);

// The floor of a screen of vertical lines: the same 307,200 byte stores, a column at a time
// at a 640-byte stride, as a bare loop. The barrier after each column keeps the compiler from
// turning the loops round into row-wise stores (GCC's loop interchange at -O3) or dropping
// stores it can prove are overwritten, so it makes exactly the stores the kernel makes.
void BM_VerticalStoresScreen(benchmark::State& state) {
    BenchSession b;
    std::uint8_t* pixels = b.screen->Pixels.data();
    for (auto _ : state) {
        for (int x = 0; x < ScreenWidth; ++x) {
            std::uint8_t* p = pixels + x;
            for (int y = 0; y < ScreenHeight; ++y) p[std::size_t{ScreenWidth} * y] = BarColour;
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(pixels);
    }
}
BENCHMARK(BM_VerticalStoresScreen);

void BM_ClearDevice(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    for (auto _ : state) {
        b.gfx.ClearDevice();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearDevice);

void BarScreen(benchmark::State& state, int pattern) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    b.gfx.SetFillStyle(pattern, BarColour);
    for (auto _ : state) {
        b.gfx.Bar(0, 0, Right, Bottom);
        benchmark::ClobberMemory();
    }
}

void BM_BarScreen(benchmark::State& state) {
    BarScreen(state, SolidFill);
}
BENCHMARK(BM_BarScreen);

void BM_BarPattern9Screen(benchmark::State& state) {
    BarScreen(state, InterleaveFill);
}
BENCHMARK(BM_BarPattern9Screen);

void BM_HorizontalLinesScreen(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    for (auto _ : state) {
        for (int y = 0; y <= Bottom; ++y) b.gfx.Line(0, y, Right, y);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HorizontalLinesScreen);

void BM_VerticalLinesScreen(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    for (auto _ : state) {
        for (int x = 0; x <= Right; ++x) b.gfx.Line(x, 0, x, Bottom);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_VerticalLinesScreen);

void BM_GetImagePanel(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    FillWithStripes(*b.screen);
    std::vector<std::uint8_t> capture(b.gfx.ImageSize(0, PanelTop, Right, PanelBottom));
    for (auto _ : state) {
        b.gfx.GetImage(0, PanelTop, Right, PanelBottom, capture);
        benchmark::DoNotOptimize(capture.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GetImagePanel);

void BM_PutImageXorPanel(benchmark::State& state) {
    BenchSession b;
    if (!SkipUnlessOpen(state, b)) return;
    FillWithStripes(*b.screen);
    std::vector<std::uint8_t> capture(b.gfx.ImageSize(0, PanelTop, Right, PanelBottom));
    b.gfx.GetImage(0, PanelTop, Right, PanelBottom, capture);
    for (auto _ : state) {
        b.gfx.PutImage(0, PanelTop, capture, PutOp::Xor);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PutImageXorPanel);

}  // namespace
