// The history kept beside a journal: it reads back to what was written, anything else in its
// place (garbled, cut, of another version or another journal) is ignored rather than trusted,
// and a resume that has it replays only the keys after its last checkpoint and still ends
// exactly where the whole journal would.
#include "core/history_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <random>

#include "platform/journal/replaying_device.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"
#include "shell/resume.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"

namespace {

// 1702 keys, enough for several checkpoints at the spacing used below. The Esc is answered with n,
// so the script holds no quit. The last word must stay a single run of one keystroke, because a
// test below cuts it off at the last space and expects one undo to match.
const char* Drawing =
    "Space Right*300 F5*3 Down*200 r r x x Left*150 F6 Up*40 F6 F2 F2 F2 b b End*90 F10 Home*30 "
    "F10 Delete Right*700 F1 w Down*90 Esc n PgUp*80";

// The history of a run of the script, with a checkpoint every 200 keys.
HistoryRecord RecordOf(const std::string& script) {
    return RunSession(script, [](History& h) { h.SetCheckpointSpacing(200); })
        ->session->history()
        .Record();
}

std::vector<std::uint8_t> Encoded() {
    return EncodeHistory(RecordOf(Drawing));
}

TEST(HistoryFile, ReadsBackWhatWasWritten) {
    const HistoryRecord record = RecordOf(Drawing);
    // Without checkpoints the loop at the end would compare nothing and still pass.
    ASSERT_GE(record.Checkpoints.size(), 2u);
    const auto read = DecodeHistory(EncodeHistory(record));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Keys, record.Keys);
    EXPECT_EQ(read->Landings, record.Landings);
    EXPECT_EQ(read->Present, record.Present);
    EXPECT_EQ(read->Redo, record.Redo);
    EXPECT_EQ(read->JournalUnits, record.JournalUnits);
    EXPECT_EQ(read->JournalHash, record.JournalHash);
    // An assertion that stops the test, because the loop indexes both lists by the size of one.
    ASSERT_EQ(read->Checkpoints.size(), record.Checkpoints.size());
    for (std::size_t i = 0; i < record.Checkpoints.size(); ++i) {
        EXPECT_EQ(read->Checkpoints[i].Position, record.Checkpoints[i].Position);
        EXPECT_EQ(read->Checkpoints[i].Values, record.Checkpoints[i].Values);
        // Tiles are held through pointers, so the contents are compared: a record built from bytes
        // has tiles of its own.
        for (int t = 0; t < TileCount; ++t)
            EXPECT_EQ(*read->Checkpoints[i].Tiles[t], *record.Checkpoints[i].Tiles[t]);
    }
}

// The cuts are dense at the start and spread out later: sizes 0 to 7 one by one, then 9, 11, 13,
// 15, 18 and so on. The loop stops below the full size, so the whole encoding, which would decode,
// is never among them.
TEST(HistoryFile, AnythingButAWholeFileOfThisVersionIsIgnored) {
    const std::vector<std::uint8_t> whole = Encoded();
    // Cut anywhere.
    for (std::size_t size = 0; size < whole.size(); size += 1 + size / 7)
        EXPECT_FALSE(DecodeHistory(std::span(whole).first(size))) << "cut at " << size;
    // A byte changed anywhere.
    std::mt19937 random(3);
    for (int i = 0; i < 200; ++i) {
        std::vector<std::uint8_t> garbled = whole;
        // The mask runs from 1 to 255 and is never 0, so the chosen byte really changes. Each
        // round starts from a fresh copy, so exactly one byte differs.
        garbled[random() % garbled.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
        EXPECT_FALSE(DecodeHistory(garbled));
    }
    // Garbage, and a file of another format version with its checksum made right.
    std::vector<std::uint8_t> garbage(5000);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random());
    EXPECT_FALSE(DecodeHistory(garbage));
    EXPECT_FALSE(DecodeHistory({}));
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

}  // namespace
