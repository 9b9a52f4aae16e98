// Undo and redo at the end of a long session: one iteration is one Alt-Backspace or one
// Shift-Alt-Backspace, from the moment the program reads it to the moment it waits for the next
// key, with the picture and the state of the keys it leaves — what a person waits for. The
// session's own keys run untimed first; the timed loop is driven from inside the device, since
// the program only ever asks it for the next key.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_session.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/script/key_script.h"
#include "shell/program.h"

namespace {

// Hands the program undos, then as many redos, and so on, each time it has taken every key it
// has, for as long as the benchmark wants iterations; notes the slowest.
class EditingDevice : public HeadlessDevice {
  public:
    struct Done {};

    explicit EditingDevice(benchmark::State& state) : state_(state) {}

    KeyUnit ReadUnit() override {
        if (BytesWaiting() == 0) NextEdit();
        return HeadlessDevice::ReadUnit();
    }

    double SlowestMs() const { return slowest_.count() * 1e3; }

  private:
    void NextEdit() {
        const auto now = Clock::now();
        // As a range-for does it: begin and end once (end starts the clock), then ++ and !=.
        if (!iteration_) {
            iteration_.emplace(state_.begin());
            end_.emplace(state_.end());
        } else {
            ++*iteration_;
            slowest_ = std::max(slowest_, std::chrono::duration<double>(now - typed_));
        }
        if (!(*iteration_ != *end_)) throw Done{};
        Type((edits_++ / EditsInARow) % 2 == 0 ? "Alt-Backspace" : "Shift-Alt-Backspace");
        typed_ = Clock::now();
    }

    using Clock = std::chrono::steady_clock;
    static constexpr int EditsInARow = 32;

    benchmark::State& state_;
    std::optional<decltype(std::declval<benchmark::State&>().begin())> iteration_, end_;
    int edits_ = 0;
    Clock::time_point typed_;
    std::chrono::duration<double> slowest_{0};
};

void UndoAt(benchmark::State& state, int keys) {
    EditingDevice device(state);
    Session session(device, BenchDriverDir());
    // Without its pauses, so the device has keys waiting until the session's last.
    std::vector<ScriptStep> steps = ParseKeyScript(DrawingJournal(keys)).Steps;
    std::erase_if(steps, [](const ScriptStep& step) { return step.IsWait(); });
    device.Add(steps);
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
    } catch (const EditingDevice::Done&) {
    }
    const History& history = session.history();
    state.counters["slowest_ms"] = device.SlowestMs();
    state.counters["checkpoints"] = static_cast<double>(history.CheckpointCount());
    state.counters["MiB"] = static_cast<double>(history.CheckpointMemory()) / (1 << 20);
    state.SetLabel(std::to_string(keys) + " keys");
}

// Ten rounds of 32 undos and 32 redos. A fixed count, since the first undos after the session
// cost more than those that come back to the same places: every run, native or WebAssembly,
// then times the same mix.
constexpr int EditsTimed = 640;

void BM_Undo100000Keys(benchmark::State& state) {
    UndoAt(state, 100000);
}
BENCHMARK(BM_Undo100000Keys)->Unit(benchmark::kMillisecond)->Iterations(EditsTimed);

void BM_Undo1000000Keys(benchmark::State& state) {
    UndoAt(state, 1000000);
}
BENCHMARK(BM_Undo1000000Keys)->Unit(benchmark::kMillisecond)->Iterations(EditsTimed);

}  // namespace
