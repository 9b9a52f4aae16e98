// The seeds of the history file's fuzzer (fuzz/corpus/fuzz_history_file) are a file's fields,
// which the fuzzer seals with this version's header and checksum: they must still decode as
// this version writes them, or the fuzzer starts from inputs its reader refuses at once. Run with
// KEYPAINT_WRITE_FUZZ_SEEDS=1 to write them afresh after a change of the format.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "core/checkpoint.h"
#include "core/history_file.h"
#include "tests/headless.h"

namespace {

HistoryRecord RecordOf(const std::string& script) {
    return RunSession(script, [](History& h) { h.SetCheckpointSpacing(20); })
        ->session->history()
        .Record();
}

// The record with its last checkpoint's state changed, taken again at its place.
HistoryRecord WithLastCheckpoint(const std::string& script,
                                 const std::function<void(PaintState&)>& change) {
    auto run = RunSession(script, [](History& h) { h.SetCheckpointSpacing(20); });
    HistoryRecord record = run->session->history().Record();
    change(run->session->state());
    record.Checkpoints.back() = CheckpointTaker().Take(*run->session, record.Present);
    return record;
}

const char* Drawing =
    "Space Right*40 F5*3 Down*30 r r F4 Left*20 Alt-Backspace Alt-Backspace Shift-Alt-Backspace "
    "PgDn*10";

struct Seed {
    const char* name;
    std::function<HistoryRecord()> record;
    bool decodes;   // else the decoder's own bounds refuse it
    bool restores;  // every checkpoint's values in reach
};

const Seed Seeds[] = {
    {"drawing_with_undo", [] { return RecordOf(Drawing); }, true, true},
    {"help_window_and_erase",
     [] { return RecordOf("Space F1 wait:300 w F6 Right*30 F6 x x Down*20 F1 w Esc n Up*5"); },
     true, true},
    {"checkpoints_out_of_order",
     [] {
         HistoryRecord r = RecordOf(Drawing);
         std::reverse(r.Checkpoints.begin(), r.Checkpoints.end());
         return r;
     },
     false, true},
    {"step_out_of_reach",
     [] {
         return WithLastCheckpoint(
             Drawing, [](PaintState& s) { s.Step = std::numeric_limits<std::int64_t>::max(); });
     },
     true, false},
    {"help_box_inside_out",
     [] { return WithLastCheckpoint(Drawing, [](PaintState& s) { s.HelpBox.X1 = 600; }); }, true,
     false},
};

std::vector<std::uint8_t> FieldsOf(const HistoryRecord& record) {
    const std::vector<std::uint8_t> file = EncodeHistory(record);
    const std::size_t header = SealHistory({}).size() - 8;
    return {file.begin() + static_cast<long>(header), file.end() - 8};
}

TEST(HistoryFuzzSeeds, DecodeAsThisVersionWritesThem) {
    const std::filesystem::path folder =
        std::filesystem::path(KEYPAINT_SOURCE_DIR) / "fuzz/corpus/fuzz_history_file";
    const bool write = std::getenv("KEYPAINT_WRITE_FUZZ_SEEDS") != nullptr;
    for (const Seed& seed : Seeds) {
        SCOPED_TRACE(seed.name);
        const std::filesystem::path path = folder / seed.name;
        if (write) {
            const std::vector<std::uint8_t> fields = FieldsOf(seed.record());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(fields.data()),
                       static_cast<std::streamsize>(fields.size()));
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "no seed at " << path;
        const std::vector<std::uint8_t> fields{std::istreambuf_iterator<char>(in), {}};
        EXPECT_LE(fields.size(), 65536u) << "longer than the fuzzer takes";
        const auto record = DecodeHistory(SealHistory(fields));
        ASSERT_EQ(record.has_value(), seed.decodes)
            << "stale: run with KEYPAINT_WRITE_FUZZ_SEEDS=1 to write the seeds afresh";
        if (!record) continue;
        bool all = true;
        for (const Checkpoint& c : record->Checkpoints) {
            Headless into;
            all = RestoreCheckpoint(c, into.session) && all;
        }
        EXPECT_EQ(all, seed.restores);
    }
}

}  // namespace
