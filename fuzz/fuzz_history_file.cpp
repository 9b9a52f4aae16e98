// libFuzzer target: the history kept beside a journal, as keypaint --resume reads it from the
// cache folder. The bytes are sealed as a file (its header and checksum), so the fuzzer reaches
// the reader itself (the seeds in fuzz/corpus are such fields); whatever it decodes must be a
// record a history can hold, is put back into a running program, checkpoint by checkpoint, and
// then resumed as a whole within the history's memory budget: none of it may crash, hang or
// write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "shell/program.h"
#include "shell/startup.h"

namespace {
void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// What the reader promises of a record it gives.
void CheckRecord(const HistoryRecord& r) {
    Check(r.Landings.size() == r.Keys.size() + 1 && r.HelpPauses.size() == r.Keys.size() + 1);
    Check(r.Present <= r.Keys.size());
    std::size_t ahead = r.Keys.size() + 1;
    for (const std::size_t to : r.Redo) {
        Check(to > r.Present && to < ahead);
        ahead = to;
    }
    std::size_t before = 0;
    for (const Checkpoint& c : r.Checkpoints) {
        Check(c.Position > before && c.Position <= r.Keys.size());
        before = c.Position;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<HistoryRecord> record = DecodeHistory(SealHistory(std::span(data, size)));
    if (!record) return 0;
    CheckRecord(*record);
    // Every checkpoint into a session that is drawing, as an undo puts one back.
    static HeadlessDevice device;
    static Session session(device, KEYPAINT_BUILD_DIR);
    static const bool opened = [] {
        session.graph().Open(KEYPAINT_BUILD_DIR);
        AssignStartValues(session.state());
        return true;
    }();
    (void)opened;
    for (const Checkpoint& c : record->Checkpoints) RestoreCheckpoint(c, session);
    // And the whole record resumed, as the window would: its keys replayed from where it says.
    HeadlessDevice window;
    Session resumed(window, KEYPAINT_BUILD_DIR);
    resumed.history().Resume(std::move(*record));
    Check(resumed.history().CheckpointMemory() <= CheckpointMemoryBudget);
    try {
        RunKeypaint(resumed, RunOptions{.IgnoreBreak = false});
    } catch (const ScriptEnded&) {
    }
    return 0;
}
