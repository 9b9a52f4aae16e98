// A kept session's room for keys: the journaling device takes none past what a resume opens
// again, whatever reads it (a key read, a key test, an undo), keeps the last places for the help
// window and the quit dialog, lets a close and its dialog through, and says how full the
// picture is with the journal's trouble.
#include "platform/journal/keystroke_budget.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device/device_filter.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "platform/script/key_script_writer.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

constexpr const char* WhatNext = "F3 opens another";

// The window under the journaling device: notes the trouble it is told, and gives a close of
// the window once its keys have run out, when told to.
class TitleDevice : public DeviceFilter {
  public:
    explicit TitleDevice(HeadlessDevice& inner) : DeviceFilter(inner), headless_(inner) {}
    void JournalTrouble(std::string_view problem) override { told.emplace_back(problem); }
    bool KeyWaiting() override { return DeviceFilter::KeyWaiting() || CloseNext(); }
    KeyUnit ReadUnit() override {
        if (CloseNext()) {
            closeAtEnd = false;
            return {.Close = true};
        }
        return DeviceFilter::ReadUnit();
    }

    std::vector<std::string> told;
    bool closeAtEnd = false;

  private:
    bool CloseNext() const { return closeAtEnd && headless_.BytesWaiting() == 0; }
    HeadlessDevice& headless_;
};

// A session going on from `before` keystrokes, its journal in a file of its own (or none).
struct RoomRun {
    TempFolder temp;
    std::string path = temp / "s.keys";
    std::ostringstream errors;
    HeadlessDevice headless;
    TitleDevice window{headless};
    std::unique_ptr<JournalingDevice> journaling;

    RoomRun(std::int64_t before, bool journal = true) {
        journaling = std::make_unique<JournalingDevice>(
            window,
            [this, journal]() -> std::unique_ptr<Journal> {
                return journal ? OpenJournal(path, errors) : nullptr;
            },
            [this] { return headless.Now(); });
        journaling->SetKeystrokeBudget(before, WhatNext);
        journaling->Open(*screen);
    }

    // The units the program reads until the keys run out, as script words.
    std::string ReadAll() {
        KeyScriptWriter writer;
        std::string read;
        try {
            for (;;) {
                const KeyUnit unit = journaling->ReadUnit();
                if (unit.Close)
                    read += "(close) ";
                else if (unit.Edit != HistoryEdit::NoEdit)
                    read += writer.HistoryKey(unit.Edit, 0);
                else
                    read += writer.Byte(unit.Byte, 0);
            }
        } catch (const ScriptEnded&) {
        }
        return read;
    }
    // The journal's words once the session has ended.
    std::string Journaled() {
        journaling.reset();
        const std::string text = ReadFile(path);
        return text.substr(text.find('\n') + 1);
    }

    std::unique_ptr<Screen> screen = std::make_unique<Screen>();
};

TEST(KeystrokeBudget, TheJournalNeverHoldsMoreThanAResumeOpens) {
    const std::string full = "This picture is full: it takes no more keys; F3 opens another";
    const struct {
        const char* name;
        std::int64_t before;
        ProgramPhase phase;
        const char* typed;
        const char* read;  // and journaled
        const char* lastTold;
    } rows[] = {
        {"the drawing stops at its room", DrawingKeystrokes - 3, ProgramPhase::Drawing,
         "a Down b c d", "a Down b ", full.c_str()},
        {"an extended key without room is dropped whole", DrawingKeystrokes - 1,
         ProgramPhase::Drawing, "a Down b", "a ", full.c_str()},
        {"undo and redo take room", DrawingKeystrokes - 2, ProgramPhase::Drawing,
         "Alt-Backspace Shift-Alt-Backspace Alt-Backspace r", "Alt-Backspace Shift-Alt-Backspace ",
         full.c_str()},
        {"the help window and the quit dialog have the last places", DrawingKeystrokes,
         ProgramPhase::QuitDialog, "n*12", "n n n n n n n n n n ", full.c_str()},
        {"nearly full says how many are left", DrawingKeystrokes - 10002, ProgramPhase::Drawing,
         "a b c", "a b c ", "9999 keys left before this picture is full"},
        {"the last one", DrawingKeystrokes - 2, ProgramPhase::Drawing, "a", "a ",
         "1 key left before this picture is full"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RoomRun run(row.before);
        run.journaling->PhaseChanged(row.phase);
        ASSERT_TRUE(run.headless.Type(row.typed));
        EXPECT_EQ(run.ReadAll(), row.read);
        ASSERT_FALSE(run.window.told.empty());
        EXPECT_EQ(run.window.told.back(), row.lastTold);
        const std::string journaled = run.Journaled();
        EXPECT_EQ(journaled, row.read);
        EXPECT_LE(row.before + KeystrokeCount(ParseKeyScript(journaled).Steps),
                  MaxReplayedKeystrokes);
    }
}

TEST(KeystrokeBudget, FarFromFullOrWithoutAJournalNothingStopsOrIsSaid) {
    RoomRun roomy(0);
    ASSERT_TRUE(roomy.headless.Type("a Down"));
    EXPECT_EQ(roomy.ReadAll(), "a Down ");
    EXPECT_TRUE(roomy.window.told.empty());

    // No journal can be kept, so nothing needs the room: the first key finds that out.
    RoomRun unkept(MaxReplayedKeystrokes, false);
    ASSERT_TRUE(unkept.headless.Type("a Down"));
    EXPECT_EQ(unkept.ReadAll(), "a Down ");
    ASSERT_FALSE(unkept.window.told.empty());
    EXPECT_EQ(unkept.window.told.back(), "no session journal is kept");
    // The same found by a key test, which must leave the key for the read.
    RoomRun tested(MaxReplayedKeystrokes, false);
    ASSERT_TRUE(tested.headless.Type("a"));
    EXPECT_TRUE(tested.journaling->KeyWaiting());
    EXPECT_EQ(tested.ReadAll(), "a ");
}

TEST(KeystrokeBudget, AKeyTestOfAFullPictureFindsNoKeyButACloseAndItsDialogGoThrough) {
    RoomRun run(DrawingKeystrokes);
    run.journaling->PhaseChanged(ProgramPhase::Drawing);
    // The pause keeps the headless device from ending at the test that finds no key.
    ASSERT_TRUE(run.headless.Type("a Alt-Backspace Down wait:100"));
    EXPECT_FALSE(run.journaling->KeyWaiting());  // dropped, never thrown as an undo
    EXPECT_EQ(run.headless.BytesWaiting(), 0u);
    run.headless.Sleep(100);

    ASSERT_TRUE(run.headless.Type("b wait:100"));
    run.window.closeAtEnd = true;
    EXPECT_TRUE(run.journaling->KeyWaiting());
    ASSERT_TRUE(run.headless.Type("y"));
    EXPECT_EQ(run.ReadAll(), "(close) y ");  // the dialog's answer, left out of the journal
    run.journaling->PhaseChanged(ProgramPhase::Drawing);

    // The key the help window finds waiting is read once it has closed, as the drawing's.
    run.journaling->PhaseChanged(ProgramPhase::HelpWindow);
    ASSERT_TRUE(run.headless.Type("Right"));
    EXPECT_TRUE(run.journaling->KeyWaiting());
    run.journaling->PhaseChanged(ProgramPhase::Drawing);
    ASSERT_TRUE(run.headless.Type("r"));
    EXPECT_EQ(run.ReadAll(), "Right ");
    const std::string journaled = run.Journaled();
    EXPECT_EQ(KeystrokeCount(ParseKeyScript(journaled).Steps), 1) << journaled;
    EXPECT_TRUE(journaled.ends_with("Right ")) << journaled;
}

}  // namespace
