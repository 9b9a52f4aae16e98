// The history kept beside a journal: it reads back to what was written, anything else in its
// place (garbled, cut, of another version or another journal) is ignored rather than trusted,
// and a resume that has it replays only the keys after its last checkpoint and still ends
// exactly where the whole journal would.
#include "core/history_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "core/checkpoint.h"
#include "platform/journal/replaying_device.h"
#include "platform/kernel/graph.h"
#include "platform/script/key_script_writer.h"
#include "shell/key_loop.h"
#include "shell/program.h"
#include "shell/resume.h"
#include "tests/headless.h"
#include "tests/same_program.h"
#include "tests/temp_folder.h"

namespace {

const char* Drawing =
    "Space Right*300 F5*3 Down*200 r r x x Left*150 F6 Up*40 F6 F2 F2 F2 b b End*90 F10 Home*30 "
    "F10 Delete Right*700 F1 wait:300 w Down*90 Esc n PgUp*80";

// The history of a run of the script, with a checkpoint every 200 keys.
HistoryRecord RecordOf(const std::string& script) {
    return RunSession(script, [](History& h) { h.SetCheckpointSpacing(200); })
        ->session->history()
        .Record();
}

std::vector<std::uint8_t> Encoded() {
    return EncodeHistory(RecordOf(Drawing));
}

// Little-endian fields, written by hand.
struct Fields {
    Fields& U8(std::uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    Fields& U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    std::vector<std::uint8_t> bytes;
};

// Checkpoints made from `first`, each sharing its blocks or, with `own` > 0, with tiles of its
// own of `own` bytes: how many of them a budget of `cost` holds (CheckpointCost and BlockCost),
// and a record of `count` of them, one at each key.
std::size_t CheckpointsWithin(const Checkpoint& first, std::size_t cost, std::size_t own) {
    std::vector<const void*> blocks;
    for (const PackedBytes& p : first.Tiles) blocks.push_back(p.get());
    for (const PackedBytes& p : first.Regions)
        if (p) blocks.push_back(p.get());
    std::sort(blocks.begin(), blocks.end());
    blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
    std::size_t shared = 0;
    for (const void* b : blocks)
        shared += BlockCost(static_cast<const std::vector<std::uint8_t>*>(b)->size());
    if (own > 0) shared = 0;
    const std::size_t each = CheckpointCost(first) + (own == 0 ? 0 : TileCount * BlockCost(own));
    return (cost - shared) / each;
}

void WithCheckpoints(HistoryRecord& r, std::size_t count, std::size_t own) {
    const Checkpoint first = r.Checkpoints.front();
    r.Keys.assign(count, ' ');
    r.Landings.assign(count + 1, true);
    r.HelpPauses.assign(count + 1, false);
    r.Present = count;
    r.Redo.clear();
    r.Checkpoints.clear();
    for (std::size_t i = 0; i < count; ++i) {
        Checkpoint c = first;
        c.Position = i + 1;
        if (own > 0) {
            c.Regions = {};
            for (PackedBytes& p : c.Tiles)
                p = std::make_shared<const std::vector<std::uint8_t>>(own, std::uint8_t{0x80});
        }
        r.Checkpoints.push_back(std::move(c));
    }
}

TEST(HistoryFile, ReadsBackWhatWasWritten) {
    const HistoryRecord record = RecordOf(Drawing);
    ASSERT_GE(record.Checkpoints.size(), 2u);
    const auto read = DecodeHistory(EncodeHistory(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Keys, record.Keys);
    EXPECT_EQ(read->Landings, record.Landings);
    EXPECT_EQ(read->HelpPauses, record.HelpPauses);
    EXPECT_NE(std::find(record.HelpPauses.begin(), record.HelpPauses.end(), true),
              record.HelpPauses.end())
        << "the help window waited";
    EXPECT_EQ(read->Present, record.Present);
    EXPECT_EQ(read->Redo, record.Redo);
    EXPECT_EQ(read->JournalUnits, record.JournalUnits);
    EXPECT_EQ(read->JournalHash, record.JournalHash);
    ASSERT_EQ(read->Checkpoints.size(), record.Checkpoints.size());
    for (std::size_t i = 0; i < record.Checkpoints.size(); ++i) {
        EXPECT_EQ(read->Checkpoints[i].Position, record.Checkpoints[i].Position);
        EXPECT_EQ(read->Checkpoints[i].Values, record.Checkpoints[i].Values);
        for (int t = 0; t < TileCount; ++t)
            EXPECT_EQ(*read->Checkpoints[i].Tiles[t], *record.Checkpoints[i].Tiles[t]);
    }
    const HistoryRecord redos = RecordOf(std::string(Drawing) + " Alt-Backspace*3");
    ASSERT_EQ(redos.Redo.size(), 3u);
    const auto withRedos = DecodeHistory(EncodeHistory(redos));
    ASSERT_TRUE(withRedos);
    EXPECT_EQ(withRedos->Redo, redos.Redo);
    EXPECT_EQ(withRedos->Present, redos.Present);
}

TEST(HistoryFile, AnythingButAWholeFileOfThisVersionIsIgnored) {
    const std::vector<std::uint8_t> whole = Encoded();
    // Cut anywhere.
    for (std::size_t size = 0; size < whole.size(); size += 1 + size / 7)
        EXPECT_FALSE(DecodeHistory(std::span(whole).first(size))) << "cut at " << size;
    // A byte changed anywhere.
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> garbled = whole;
        garbled[random() % garbled.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        EXPECT_FALSE(DecodeHistory(garbled));
    }
    // Garbage, with and without its checksum made right.
    std::vector<std::uint8_t> garbage(5000);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    EXPECT_FALSE(DecodeHistory(garbage));
    EXPECT_FALSE(DecodeHistory(SealHistory(garbage)));
    EXPECT_FALSE(DecodeHistory({}));
}

// Files whose checksum holds but whose record no history could have: each is refused as a
// whole, before anything of the size it claims is made.
TEST(HistoryFile, ARecordNoHistoryCouldHoldIsRefusedThoughItsChecksumHolds) {
    const HistoryRecord real = RecordOf(std::string(Drawing) + " Alt-Backspace*3");
    ASSERT_GE(real.Checkpoints.size(), 3u);
    ASSERT_EQ(real.Redo.size(), 3u);
    struct Row {
        const char* name;
        std::function<void(HistoryRecord&)> change;
        bool kept = false;
    };
    const std::size_t within = CheckpointsWithin(real.Checkpoints[0], CheckpointMemoryBudget, 0);
    const std::size_t smallWithin =
        CheckpointsWithin(real.Checkpoints[0], CheckpointMemoryBudget, 3);
    const auto block = [](std::size_t size) {
        return std::make_shared<const std::vector<std::uint8_t>>(size, std::uint8_t{0x80});
    };
    const Row rows[] = {
        {"as it was", [](HistoryRecord&) {}, true},
        {"checkpoints in falling order",
         [](HistoryRecord& r) { std::reverse(r.Checkpoints.begin(), r.Checkpoints.end()); }},
        {"two checkpoints at one place",
         [](HistoryRecord& r) { r.Checkpoints[1].Position = r.Checkpoints[0].Position; }},
        {"a checkpoint before the first key",
         [](HistoryRecord& r) { r.Checkpoints[0].Position = 0; }},
        {"a checkpoint beyond the keys",
         [](HistoryRecord& r) { r.Checkpoints.back().Position = r.Keys.size() + 1; }},
        {"the present beyond the keys", [](HistoryRecord& r) { r.Present = r.Keys.size() + 1; }},
        {"redos in the wrong order", [](HistoryRecord& r) { std::swap(r.Redo[0], r.Redo[2]); }},
        {"a redo twice", [](HistoryRecord& r) { r.Redo[1] = r.Redo[0]; }},
        {"a redo to the present", [](HistoryRecord& r) { r.Redo.back() = r.Present; }},
        {"a redo beyond the keys", [](HistoryRecord& r) { r.Redo[0] = r.Keys.size() + 1; }},
        {"a landing short", [](HistoryRecord& r) { r.Landings.pop_back(); }},
        {"a help window's pause short", [](HistoryRecord& r) { r.HelpPauses.pop_back(); }},
        {"an empty block", [&](HistoryRecord& r) { r.Checkpoints[0].Tiles[5] = block(0); }},
        {"a block larger than a region packs to",
         [&](HistoryRecord& r) { r.Checkpoints[0].Regions[1] = block(320'000); }},
        {"values longer than any state's",
         [](HistoryRecord& r) { r.Checkpoints[0].Values.resize(2000); }},
        // Checkpoints that share everything but their record: each costs little in the file
        // and thousands of bytes in memory.
        {"checkpoints just within the budget",
         [&](HistoryRecord& r) { WithCheckpoints(r, within, 0); }, true},
        {"one checkpoint more", [&](HistoryRecord& r) { WithCheckpoints(r, within + 1, 0); }},
        // Blocks of a few bytes, each its own: they cost more in memory than in the file.
        {"small blocks just within the budget",
         [&](HistoryRecord& r) { WithCheckpoints(r, smallWithin, 3); }, true},
        {"small blocks past the budget",
         [&](HistoryRecord& r) { WithCheckpoints(r, smallWithin + 1, 3); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HistoryRecord changed = real;
        row.change(changed);
        const auto read = DecodeHistory(EncodeHistory(changed));
        EXPECT_EQ(read.has_value(), row.kept);
    }
}

// What EncodeHistory never writes: a block no checkpoint names. Fields written by hand, the
// smallest record there is (the splash's key, no checkpoint), with `blocks` after its redos.
TEST(HistoryFile, ABlockNoCheckpointNamesIsRefused) {
    const auto fields = [](int blocks) {
        Fields f;
        f.U64(2).U64(FirstUnitHash).U64(1).U8(' ').U8(0);
        f.U64(2).U64(1).U8(0b10);  // landings
        f.U64(2).U64(1).U8(0);     // help windows' pauses
        f.U64(1).U64(0);           // present, no redos
        f.U64(static_cast<std::uint64_t>(blocks));
        for (int i = 0; i < blocks; ++i) f.U64(2).U8(0x81).U8(0);
        f.U64(0);  // checkpoints
        return SealHistory(f.bytes);
    };
    EXPECT_TRUE(DecodeHistory(fields(0)));
    EXPECT_FALSE(DecodeHistory(fields(1)));
    EXPECT_FALSE(DecodeHistory(fields(1000)));
}

TEST(Resume, KeepsTheHistorysMemoryBudgetAndTheCheckpointsInOrder) {
    const HistoryRecord real = RecordOf(Drawing);
    HistoryRecord big = real;
    WithCheckpoints(big, CheckpointsWithin(real.Checkpoints[0], CheckpointMemoryBudget / 4 * 5, 3),
                    3);
    Headless over;
    over.session.history().Resume(std::move(big));
    EXPECT_LE(over.session.history().CheckpointMemory(), CheckpointMemoryBudget);
    EXPECT_GT(over.session.history().CheckpointCount(), 10u);

    HistoryRecord falling = real;
    std::reverse(falling.Checkpoints.begin(), falling.Checkpoints.end());
    Headless other;
    other.session.history().Resume(std::move(falling));
    EXPECT_EQ(other.session.history().CheckpointCount(), 1u) << "only the first in order";
}

TEST(Resume, WithItsHistoryReplaysOnlyTheKeysAfterItsLastCheckpointAndUndoesOn) {
    const std::string journal = WriteKeyScript(ParseKeyScript(Drawing).Steps);
    // Passed by copy to ReadResumeScript, so it can still be compared with what comes back.
    const HistoryRecord kept = RecordOf(Drawing);
    ResumeScript script = ReadResumeScript(journal, "drawing.keys", KEYPAINT_BUILD_DIR, kept);
    ASSERT_EQ(script.Error, "");
    EXPECT_FALSE(script.Shortened);
    EXPECT_EQ(UnitCount(script.Tail), 0u) << "the history stands for the whole journal";
    EXPECT_EQ(script.History.Present, kept.Present);

    ScriptRun run;
    ReplayingDevice replaying(run.device, script.Tail);
    Session resumed(replaying, KEYPAINT_BUILD_DIR);
    resumed.history().Resume(std::move(script.History));
    // With an empty tail this is the first key the resumed program reads. A run of one keystroke
    // is one undo step, so it takes back all 80 PgUp presses, which it can do only if the history
    // came across.
    run.device.Type("Alt-Backspace");
    // The device throws once its keys run out. The session was built outside the call, so its
    // picture and state can still be inspected.
    EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
    // The last step of the earlier session, PgUp*80, is taken back.
    auto expected = RunSession(std::string(Drawing).substr(0, std::string(Drawing).rfind(' ')));
    EXPECT_TRUE(resumed.screen() == expected->screen());
    EXPECT_EQ(resumed.state().CursorX, expected->session->state().CursorX);
    EXPECT_EQ(resumed.state().CursorY, expected->session->state().CursorY);
}

// A help window left up a while blinks, which leaves the kernel's line style solid: a resume
// of the journal, with its history or without, opens exactly where the paused run was.
TEST(Resume, OpensWhereAPausedHelpWindowLeftTheProgram) {
    const std::string typed = "Space F4 Right*5 F1 wait:500 w";
    const std::string journal = WriteKeyScript(ParseKeyScript(typed).Steps);
    auto straight = RunSession(typed);
    for (const bool withHistory : {false, true}) {
        SCOPED_TRACE(withHistory ? "with its history" : "from the journal alone");
        std::optional<HistoryRecord> kept;
        if (withHistory) kept = RecordOf(typed);
        ResumeScript script = ReadResumeScript(journal, "paused.keys", KEYPAINT_BUILD_DIR, kept);
        ASSERT_EQ(script.Error, "");
        ScriptRun run;
        ReplayingDevice replaying(run.device, script.Tail);
        Session resumed(replaying, KEYPAINT_BUILD_DIR);
        resumed.history().Resume(std::move(script.History));
        EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
        ExpectSameProgram(resumed, *straight->session, "resumed");
    }
}

TEST(Resume, AHistoryOfOtherKeysIsIgnoredAndTheJournalReplayedWhole) {
    const std::string journal = WriteKeyScript(ParseKeyScript(Drawing).Steps);
    // These 504 keys match the start of the journal except for Left in place of Right, so the
    // history is no longer than the journal and only its contents show that it belongs elsewhere.
    const HistoryRecord other = RecordOf("Space Left*300 F5*3 Down*200");
    ResumeScript script = ReadResumeScript(journal, "drawing.keys", KEYPAINT_BUILD_DIR, other);
    ASSERT_EQ(script.Error, "");
    ScriptRun run;
    ReplayingDevice replaying(run.device, script.Tail);
    Session resumed(replaying, KEYPAINT_BUILD_DIR);
    // Handed over before the program runs, as in a real resume. Had the other history been
    // accepted, the line would have gone left and the pictures would differ.
    resumed.history().Resume(std::move(script.History));
    EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
    auto straight = RunSession(Drawing);
    EXPECT_TRUE(resumed.screen() == straight->screen());
}

// The history is recorded with the quit in it, so it reaches past the shortened script and has to
// be brought back to a point before the Esc. The earlier Esc n stays, since the program went on
// after it.
TEST(Resume, AQuitIsLeftOutAndTheHistoryStopsBeforeIt) {
    const std::string typed = std::string(Drawing) + " Esc y";
    const HistoryRecord kept = RecordOf(typed);
    const std::string journal = WriteKeyScript(ParseKeyScript(typed).Steps);
    ResumeScript script = ReadResumeScript(journal, "quit.keys", KEYPAINT_BUILD_DIR, kept);
    EXPECT_TRUE(script.Shortened);
    // Both sides go through the writer, so differences in spelling or grouping of the same keys do
    // not count.
    EXPECT_EQ(WriteKeyScript(script.Steps), WriteKeyScript(ParseKeyScript(Drawing).Steps));
    EXPECT_EQ(UnitCount(script.Tail), 0u);
}

TEST(HistoryFile, IsKeptPrivateWhateverTheUmask) {
    TempFolder temp;
    ::setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
    // With no umask, the file and folder get whatever mode the code asks for, so a loose one would
    // show. The checks made before it is restored are EXPECTs, which do not return early and leave
    // it at 0.
    const mode_t before = ::umask(0);
    const std::string path = HistoryCachePath(temp / "session.keys");
    EXPECT_EQ(SaveHistory(path, RecordOf("Space Right*3")), "");
    EXPECT_EQ(SaveHistory(path, RecordOf("Space Right*4")), "") << "written again";
    ::umask(before);
    ::unsetenv("XDG_CACHE_HOME");
    struct stat file {
    }, folder{};
    ASSERT_EQ(::stat(path.c_str(), &file), 0);
    ASSERT_EQ(::stat((temp / "keypaint").c_str(), &folder), 0);
    // The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);
    const auto read = LoadHistory(path);
    ASSERT_TRUE(read);
    // Space and four Rights make 5; the first save would give 4, so this shows that the second
    // replaced it.
    EXPECT_EQ(read->Keys.size(), 5u);
}

// A cache another user could have written is not read, whoever wrote it: the history is then
// rebuilt from the journal, and the next save writes a fresh file the loader takes again, except
// in a folder that is someone else's, where nothing is saved.
TEST(HistoryFile, ACacheOthersCouldWriteIsNotRead) {
    struct Row {
        const char* name;
        std::function<int(const std::string& folder, const std::string& file)> spoil;
        bool freshOneLoads = true;
        bool asRoot = false;  // needs to hand a file to another user
    };
    constexpr uid_t Nobody = 65534;
    const Row rows[] = {
        {"the file writable by its group",
         [](const std::string&, const std::string& file) { return ::chmod(file.c_str(), 0620); }},
        {"the file writable by anyone",
         [](const std::string&, const std::string& file) { return ::chmod(file.c_str(), 0602); }},
        {"the folder writable by its group",
         [](const std::string& folder, const std::string&) {
             return ::chmod(folder.c_str(), 0770);
         }},
        {"the folder writable by anyone",
         [](const std::string& folder, const std::string&) {
             return ::chmod(folder.c_str(), 0703);
         }},
        {"a link in the file's place",
         [](const std::string& folder, const std::string& file) {
             const std::string real = folder + "/elsewhere";
             return ::rename(file.c_str(), real.c_str()) || ::symlink(real.c_str(), file.c_str());
         }},
        {"the file another user's",
         [=](const std::string&, const std::string& file) {
             return ::chown(file.c_str(), Nobody, Nobody);
         },
         true, true},
        {"the folder another user's",
         [=](const std::string& folder, const std::string&) {
             return ::chown(folder.c_str(), Nobody, Nobody);
         },
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.asRoot && ::geteuid() != 0) continue;  // only root can give a file away
        TempFolder temp;
        ::setenv("XDG_CACHE_HOME", temp.Path().c_str(), 1);
        const std::string path = HistoryCachePath(temp / "session.keys");
        ::unsetenv("XDG_CACHE_HOME");
        const std::string folder = temp / "keypaint";
        ASSERT_EQ(SaveHistory(path, RecordOf("Space Right*3")), "");
        ASSERT_TRUE(LoadHistory(path));
        ASSERT_EQ(row.spoil(folder, path), 0) << std::strerror(errno);
        EXPECT_FALSE(LoadHistory(path));
        const std::string saved = SaveHistory(path, RecordOf("Space Right*4"));
        EXPECT_EQ(saved.empty(), row.freshOneLoads) << saved;
        const auto read = LoadHistory(path);
        EXPECT_EQ(read.has_value(), row.freshOneLoads);
        if (read) {
            EXPECT_EQ(read->Keys.size(), 5u) << "the fresh one";
        }
    }
}

// Values a file may hold that no keys reach: a checkpoint of them is refused whole, and leaves
// the program as it was. The checkpoints stand for ten keys.
TEST(Checkpoints, AValueNoKeysReachIsRefusedAndChangesNothing) {
    constexpr std::size_t Keys = 10;
    // The kernel's last values, counted from the end: the viewport's corners, its clip and the
    // background close the list.
    const auto fromEnd = [](int n, std::int64_t value) {
        return [=](std::vector<std::uint8_t>& values) {
            std::memcpy(values.data() + values.size() - 8 * static_cast<std::size_t>(n), &value, 8);
        };
    };
    const auto noValue = [](std::vector<std::uint8_t>&) {};
    struct Row {
        const char* name;
        std::function<void(Headless&)> change;
        std::function<void(std::vector<std::uint8_t>&)> values;
        bool kept = false;
    };
    const Row rows[] = {
        {"as it is", [](Headless&) {}, noValue, true},
        {"the largest step ten keys make", [](Headless& h) { h.state.Step = 3 + 4 * Keys; },
         noValue, true},
        {"a step beyond it", [](Headless& h) { h.state.Step = 4 + 4 * Keys; }, noValue},
        {"the largest step there is", [](Headless& h) { h.state.Step = INT64_MAX; }, noValue},
        {"the cursor on its limit", [](Headless& h) { h.state.CursorX = h.state.MinX; }, noValue},
        {"the cursor's limits crossed",
         [](Headless& h) {
             h.state.MinX = 400;
             h.state.MaxX = 300;
             h.state.CursorX = 350;
         },
         noValue},
        {"a screen of another size", [](Headless& h) { h.state.ScreenMaxX = 799; }, noValue},
        {"a help window turned inside out", [](Headless& h) { h.state.HelpBox.X1 = 600; }, noValue},
        {"a width of a million", [](Headless& h) { h.state.LineWidth = 1'000'000; }, noValue},
        {"a caption off the screen", [](Headless& h) { h.state.DialogCaption.X = 5000; }, noValue},
        {"thick lines", [](Headless& h) { h.gfx.SetLineStyle(LineStyle::Solid, 0, 3); }, noValue},
        {"the viewport's columns crossed", [](Headless&) {},
         [&](std::vector<std::uint8_t>& v) {
             fromEnd(6, 500)(v);
             fromEnd(4, 100)(v);
         }},
        {"the viewport's rows crossed", [](Headless&) {},
         [&](std::vector<std::uint8_t>& v) {
             fromEnd(5, 400)(v);
             fromEnd(3, 100)(v);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Headless from;
        from.state.Waiting = LoopRead::PassKey;  // as in a key read of the key loop
        row.change(from);
        Checkpoint c = CheckpointTaker().Take(from.session, Keys);
        row.values(c.Values);
        Headless into;
        into.gfx.SetViewPort(10, 20, 30, 40, true);
        into.state.Step = 7;
        const auto before = into.snapshot();
        EXPECT_EQ(RestoreCheckpoint(c, into.session), row.kept);
        if (row.kept) continue;
        EXPECT_TRUE(into.screen() == *before);
        EXPECT_EQ(into.state.Step, 7);
        EXPECT_TRUE(into.gfx.GetViewPort() == (ViewPort{10, 20, 30, 40, true}));
    }
}

// The largest step a checkpoint can bring back (that of a checkpoint after 2^40 keys), raised
// again and moved with: the cursor stops at its limits, and no sum on the way wraps (which the
// sanitizers' build checks).
TEST(Checkpoints, TheLargestStepACheckpointHoldsIsSafeToMoveWith) {
    constexpr std::size_t Keys = std::size_t{1} << 40;
    Headless from;
    from.state.Waiting = LoopRead::PassKey;
    from.state.Step = 3 + 4 * static_cast<std::int64_t>(Keys);
    Headless into;
    ASSERT_TRUE(RestoreCheckpoint(CheckpointTaker().Take(from.session, Keys), into.session));
    into.type("+ + = = Down PgDn + + Right + + Up Home");
    EXPECT_FALSE(into.run(KeyLoop));
    const PaintState& s = into.state;
    EXPECT_GT(s.Step, 4 * static_cast<std::int64_t>(Keys));
    EXPECT_EQ(s.CursorX, s.MaxX - 1);
    EXPECT_EQ(s.CursorY, s.MinY + 1);
}

}  // namespace
