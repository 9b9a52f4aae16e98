// keypaint --resume of a long session: reading a 100,000-key journal, running it headless to
// find where the session ended, and replaying it on the device that then hands over to the
// window. The window itself is left out; this is the time the picture takes to come back.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "bench/bench_session.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"
#include "shell/resume.h"

namespace {

constexpr int SessionKeys = 100000;

// A session as a person draws: mostly runs of arrow keys, colours now and then, a width or a
// style changed, the pen lifted, a new background, the screen cleared once in a while.
std::string LongJournal() {
    static const char* const moves[] = {"Right", "Left", "Up", "Down", "Home", "PgDn"};
    static const char* const others[] = {"r",  "g",  "b",  "w", "Ctrl-r", "F4", "Shift-F4",
                                         "F5", "F7", "F2", "+", "-",      "x",  "Delete"};
    std::mt19937 random(100000);
    std::string script = "wait:1800 Space";
    int keys = 1;
    while (keys < SessionKeys) {
        const int run = 1 + static_cast<int>(random() % 40);
        const char* move = moves[random() % std::size(moves)];
        for (int i = 0; i < run && keys < SessionKeys; ++i, ++keys)
            script += std::string(" ") + move;
        if (random() % 4 == 0) script += " wait:" + std::to_string(100 + random() % 3000);
        for (int i = 0; i < 2 && keys < SessionKeys; ++i, ++keys)
            script += std::string(" ") + others[random() % std::size(others)];
    }
    return WriteKeyScript(ParseKeyScript(script).Steps);
}

void BM_Resume100000Keys(benchmark::State& state) {
    const std::string path = "/tmp/keypaint-bench-resume-" + std::to_string(::getpid()) + ".keys";
    std::ofstream(path, std::ios::binary) << LongJournal();
    const std::string dataDir = BenchDriverDir();
    for (auto _ : state) {
        const ResumeScript script = LoadResumeScript(path, dataDir);
        if (!script.Error.empty()) {
            state.SkipWithError(script.Error.c_str());
            break;
        }
        HeadlessDevice window;  // where the replay hands over: no keys, so the run ends there
        ReplayingDevice replaying(window, script.Steps);
        Session session(replaying, dataDir);
        try {
            RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        } catch (const ScriptEnded&) {
        }
        benchmark::DoNotOptimize(session.screen().Pixels.data());
    }
    std::remove(path.c_str());
    state.SetLabel(std::to_string(SessionKeys) + " keys");
}
BENCHMARK(BM_Resume100000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
