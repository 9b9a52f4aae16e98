// The undo history kept up to date while drawing: a million-key session typed live through the
// journal, with the history written in the background as the window's waits write it, then
// killed (nothing written at its end) and resumed; and what one capture of that history costs
// the program's thread, which it pays between two keys. Native only: the page has no threads.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "core/history_file.h"
#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "shell/history_keeper.h"
#include "shell/program.h"
#include "shell/resume.h"

namespace {

constexpr int SessionKeys = 1000000;

// Runs the idle work as the window's waits do: as each key's wait begins and as its pause ends.
class WaitingDevice : public DeviceFilter {
  public:
    explicit WaitingDevice(Device& inner) : DeviceFilter(inner) {}
    void AddIdleWork(IdleWork* work) override { work_.push_back(work); }
    void RemoveIdleWork(IdleWork* work) override { std::erase(work_, work); }
    KeyUnit ReadUnit() override {
        RunIdle();
        const KeyUnit unit = DeviceFilter::ReadUnit();
        RunIdle();
        return unit;
    }

  private:
    void RunIdle() {
        for (IdleWork* work : work_) work->RunIdle();
    }
    std::vector<IdleWork*> work_;
};

// The session typed once, live, for every case: its journal, the cache the keeper left when the
// keys ran out, and the program as it was then (its history to capture).
struct KilledSession {
    BenchFolder folder;
    std::string journal = folder.Path() + "/session.keys";
    std::uint64_t units = 0;
    std::uint64_t keptUnits = 0;
    std::ostringstream errors;
    HeadlessDevice headless;
    WaitingDevice window{headless};
    JournalingDevice journaling{window, [this] { return OpenJournal(journal, errors); },
                                [this] { return headless.Now(); }};
    Session session{journaling, BenchDriverDir()};
    std::string problem;

    KilledSession() {
        headless.Add(ReadJournalText(DrawingJournal(SessionKeys)).Script.Steps);
        HistoryKeeper keeper(
            session, [this] { return journaling.WholeJournalPath(); }, WriteHistoryCache,
            [this] { return headless.Now(); });
        try {
            RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        } catch (const ScriptEnded&) {
        }
        keeper.Stop();  // the kill: whatever was under way is on the disk, nothing more
        keptUnits = keeper.KeptUnits();
        units = session.history().LandedUnits();
        if (keptUnits == 0) problem = "no history was written in the background";
        problem += errors.str();
    }
};

KilledSession& Killed() {
    static KilledSession killed;
    return killed;
}

// keypaint --resume of the killed session, up to where it waits for the first live key.
void BM_ResumeAfterBackgroundWrite1000000Keys(benchmark::State& state) {
    KilledSession& killed = Killed();
    if (!killed.problem.empty()) {
        state.SkipWithError(killed.problem.c_str());
        return;
    }
    std::uint64_t replayed = 0;
    for (auto _ : state) {
        ResumeScript script = LoadResumeScript(killed.journal, BenchDriverDir());
        if (!script.Error.empty()) {
            state.SkipWithError(script.Error.c_str());
            return;
        }
        replayed = script.ReplayedUnits;
        HeadlessDevice window;
        ReplayingDevice replaying(window, script.Tail);
        Session session(replaying, BenchDriverDir());
        session.history().Resume(std::move(script.History));
        try {
            RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        } catch (const ScriptEnded&) {
        }
        benchmark::DoNotOptimize(session.screen().Pixels.data());
    }
    state.counters["replayed_units"] = static_cast<double>(replayed);
    state.counters["journal_units"] = static_cast<double>(killed.units);
    state.SetLabel("1000000 keys, killed after a background write");
}
BENCHMARK(BM_ResumeAfterBackgroundWrite1000000Keys)->Unit(benchmark::kMillisecond);

// One capture of the million-key history for a background write: what a key typed during it
// would wait.
void BM_CaptureHistory1000000Keys(benchmark::State& state) {
    KilledSession& killed = Killed();
    if (!killed.problem.empty()) {
        state.SkipWithError(killed.problem.c_str());
        return;
    }
    for (auto _ : state) {
        HistoryRecord record = killed.session.history().Record();
        benchmark::DoNotOptimize(record.Keys.data());
        state.PauseTiming();  // dropping it is the writing thread's
        record = {};
        state.ResumeTiming();
    }
    state.counters["checkpoints"] = static_cast<double>(killed.session.history().CheckpointCount());
    state.SetLabel("1000000 keys");
}
BENCHMARK(BM_CaptureHistory1000000Keys)->Unit(benchmark::kMillisecond);

// Encoding and writing the million-key cache, on the writing thread: how long a write is under
// way.
void BM_WriteHistoryCache1000000Keys(benchmark::State& state) {
    KilledSession& killed = Killed();
    if (!killed.problem.empty()) {
        state.SkipWithError(killed.problem.c_str());
        return;
    }
    const HistoryRecord record = killed.session.history().Record();
    const std::string journal = killed.folder.Path() + "/write.keys";
    for (auto _ : state) {
        if (const std::string problem = WriteHistoryCache(journal, record); !problem.empty()) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    state.SetLabel("1000000 keys");
}
BENCHMARK(BM_WriteHistoryCache1000000Keys)->Unit(benchmark::kMillisecond);

}  // namespace
