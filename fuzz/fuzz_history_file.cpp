// libFuzzer target: the history kept beside a journal, as keypaint --resume reads it from the
// cache folder. The bytes are sealed as a file (its header and checksum), so the fuzzer reaches
// the reader itself; whatever it decodes is put back into a running program, checkpoint by
// checkpoint, and then resumed as a whole: none of it may crash, hang or write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "shell/program.h"
#include "shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<HistoryRecord> record = DecodeHistory(SealHistory(std::span(data, size)));
    if (!record) return 0;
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
    try {
        RunKeypaint(resumed, RunOptions{.IgnoreBreak = false});
    } catch (const ScriptEnded&) {
    }
    return 0;
}
