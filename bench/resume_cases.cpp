// keypaint --resume of a long session: reading the journal, running it headless to find where
// the session ended, and replaying it on the device that then hands over to the window, with and
// without the history kept for it. The window itself is left out; this is the time the picture
// takes to come back.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "bench/bench_session.h"
#include "core/history_file.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/replaying_device.h"
#include "shell/program.h"
#include "shell/resume.h"

namespace {

// Reads the journal (and the history kept for it, if any) and runs it as the window would, up
// to where the program waits for the first live key; returns the history then.
HistoryRecord ResumeOnce(benchmark::State& state, const std::string& path) {
    const std::string dataDir = BenchDriverDir();
    ResumeScript script = LoadResumeScript(path, dataDir);
    if (!script.Error.empty()) {
        state.SkipWithError(script.Error.c_str());
        return {};
    }
    HeadlessDevice window;  // where the replay hands over: no keys, so the run ends there
    ReplayingDevice replaying(window, script.Tail);
    Session session(replaying, dataDir);
    session.history().Resume(std::move(script.History));
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
    } catch (const ScriptEnded&) {
    }
    benchmark::DoNotOptimize(session.screen().Pixels.data());
    return session.history().Record();
}

// A journal keypaint has never seen: it is replayed whole.
void BM_Resume100000Keys(benchmark::State& state) {
    const BenchFolder folder;
    const std::string path = folder.Path() + "/session.keys";
    std::ofstream(path, std::ios::binary) << DrawingJournal(100000);
    for (auto _ : state) ResumeOnce(state, path);
    state.SetLabel("100000 keys, first resume");
}
BENCHMARK(BM_Resume100000Keys)->Unit(benchmark::kMillisecond);

// A journal keypaint wrote or resumed before, so its history is in the cache: the picture comes
// from the last checkpoint and the keys after it.
void BM_Resume1000000Keys(benchmark::State& state) {
    const BenchFolder folder;
    const std::string path = folder.Path() + "/session.keys";
    std::ofstream(path, std::ios::binary) << DrawingJournal(1000000);
    if (const std::string problem = SaveHistory(HistoryCachePath(path), ResumeOnce(state, path));
        !problem.empty())
        state.SkipWithError(problem.c_str());
    for (auto _ : state) ResumeOnce(state, path);
    state.SetLabel("1000000 keys, resumed before");
}
BENCHMARK(BM_Resume1000000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
