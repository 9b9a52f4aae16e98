// A moment of a long session's history, as F8 and the page's slider show it: the picture after
// any number of its keys, from the nearest checkpoint at or before it and the keys after it.
// One iteration is one moment, the next a prime number of keys on, so the moments fall all
// over the spans between checkpoints; the slowest is what a person dragging the slider waits.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/script/key_script.h"
#include "shell/history_moments.h"
#include "shell/program.h"

namespace {

void BM_Moment100000Keys(benchmark::State& state) {
    HeadlessDevice device;
    Session session(device, BenchDriverDir());
    std::vector<ScriptStep> steps = ParseKeyScript(DrawingJournal(100000)).Steps;
    std::erase_if(steps, [](const ScriptStep& step) { return step.IsWait(); });
    device.Add(steps);
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
    } catch (const ScriptEnded&) {
    }
    const HistoryMoments moments(session.history().Record(), BenchDriverDir());
    auto screen = std::make_unique<Screen>();
    std::size_t at = 0;
    std::chrono::duration<double> slowest{0};
    for (auto _ : state) {
        at = (at + 7919) % (moments.Last() + 1);
        const auto start = std::chrono::steady_clock::now();
        if (!moments.Show(at, *screen)) state.SkipWithError("the moment could not be shown");
        slowest = std::max(slowest,
                           std::chrono::duration<double>(std::chrono::steady_clock::now() - start));
        benchmark::DoNotOptimize(screen->Pixels.data());
    }
    state.counters["slowest_ms"] = slowest.count() * 1e3;
    state.SetLabel(std::to_string(moments.Last()) + " keys");
}
BENCHMARK(BM_Moment100000Keys)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
