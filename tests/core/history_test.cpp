// Undo and redo against the keys they leave: after them the program must be exactly where those
// keys alone put it — the picture, every value of the state record, the kernel's settings, the
// regions put aside and the read the key loop waits in. Checkpoints are checked the same way:
// putting one back and typing on must give what one straight run gives.
#include "core/history.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/journal/replaying_device.h"
#include "platform/kernel/graph.h"
#include "platform/script/key_script.h"
#include "shell/program.h"
#include "tests/headless.h"
#include "tests/same_program.h"

namespace {

int Beeps(const ScriptRun& run) {
    int beeps = 0;
    for (const ToneEvent& tone : run.device.Tones()) beeps += tone.Hertz == 800;
    return beeps;
}

struct UndoCase {
    const char* kind;
    const char* typed;   // with undos and redos
    const char* leaves;  // the keys they leave
    int extraBeeps = 0;  // beeps of an undo or redo with nothing to do
};

// The first key ends the splash and is never taken back.
const UndoCase UndoCases[] = {
    {"moves with the pen down", "Space Right*5 Down*3 Alt-Backspace", "Space Right*5"},
    {"moves with the pen up", "Space F7 Right*5 Alt-Backspace Down", "Space F7 Down"},
    {"a colour", "Space r r g g Alt-Backspace Right", "Space r r Right"},
    {"widths", "Space F5*4 Right Alt-Backspace Alt-Backspace Right", "Space Right"},
    {"styles", "Space F4 F4 Right Alt-Backspace Alt-Backspace Down", "Space Down"},
    {"into erase mode", "Space Right F6 Left Alt-Backspace Alt-Backspace", "Space Right"},
    {"out of erase mode", "Space F6 F5 Right F6 Alt-Backspace Down", "Space F6 F5 Right Down"},
    {"F2 and its place in the sequence", "Space F2 F2 F2 Alt-Backspace F2", "Space F2"},
    {"Delete", "Space Right*10 x x Delete Alt-Backspace", "Space Right*10 x x"},
    {"the panel", "Space Down*60 x x Right Alt-Backspace Alt-Backspace", "Space Down*60"},
    {"F10", "Space F10 Right Alt-Backspace Alt-Backspace", "Space"},
    {"Backspace", "Space Right*3 Backspace Backspace Alt-Backspace", "Space Right*3"},
    {"the step keys", "Space = = + + Right - - Alt-Backspace Alt-Backspace Right",
     "Space = = + + Right"},
    {"F1 and the key that closed it", "Space Right F1 w Alt-Backspace", "Space Right"},
    {"F1 closed by a move", "Space Right F1 Down Alt-Backspace", "Space Right"},
    {"ESC and the N that answered", "Space Right Esc x n Alt-Backspace", "Space Right"},
    {"a key the end of a pass threw away", "Space r Alt-Backspace g", "Space g"},
    {"nothing to take back", "Space Alt-Backspace", "Space", 1},
    {"back to the first key after the splash", "Space r r Right Alt-Backspace*3 Down", "Space Down",
     1},
    {"ignored while the help window is up", "Space F1 Alt-Backspace w", "Space F1 w"},
    {"redo", "Space Right*3 Down*2 Alt-Backspace Alt-Backspace Shift-Alt-Backspace",
     "Space Right*3"},
    {"redo, spelt the other way", "Space Right*3 Alt-Backspace Alt-Shift-Backspace Left",
     "Space Right*3 Left"},
    {"redo after a new key", "Space Right*3 Alt-Backspace Down Shift-Alt-Backspace", "Space Down",
     1},
    {"redo of a help window", "Space Right F1 w Alt-Backspace Shift-Alt-Backspace Down",
     "Space Right F1 w Down"},
    // A help window left up a while blinks its markers, which leaves the kernel's line style
    // solid; one closed at once leaves it as it was.
    {"a step after a help window that blinked", "Space F4 Right F1 wait:500 w Right Alt-Backspace",
     "Space F4 Right F1 wait:500 w"},
    {"a step after a help window closed at once", "Space F4 Right F1 w Right Alt-Backspace",
     "Space F4 Right F1 w"},
    {"a help window that blinked, and its redo",
     "Space F4 Right F1 wait:500 w Alt-Backspace Shift-Alt-Backspace",
     "Space F4 Right F1 wait:500 w"},
    {"back over a help window that blinked", "Space F4 Right F1 wait:500 w Down*3 Alt-Backspace",
     "Space F4 Right F1 wait:500 w"},
    {"pauses between drawing keys", "Space F4 wait:300 Right wait:900 Down*2 wait:50 Alt-Backspace",
     "Space F4 Right"},
};

TEST(Undo, EachKindOfStepIsTakenBackWhole) {
    for (const UndoCase& c : UndoCases) {
        auto typed = RunSession(c.typed);
        auto leaves = RunSession(c.leaves);
        ASSERT_TRUE(typed->ended && leaves->ended) << c.kind;
        ExpectSameProgram(*typed->session, *leaves->session, c.kind);
        EXPECT_EQ(Beeps(*typed), Beeps(*leaves) + c.extraBeeps) << c.kind;
    }
}

// The keys a run of keystrokes, undos and redos leaves, worked out without the program: a step
// is the last run of one keystroke, and an undo goes back to the last place before it where the
// key loop waits while drawing — everywhere but right after F1, which leaves the help window up.
struct KeyModel {
    std::vector<std::string> keys;
    std::size_t present = 0;
    std::vector<std::size_t> redo;

    bool Landing(std::size_t p) const {
        return p >= 1 && keys[p - 1] != "F1" && !keys[p - 1].starts_with("F1 ");
    }

    void Type(const std::string& word) {
        if (word == "Alt-Backspace")
            Undo();
        else if (word == "Shift-Alt-Backspace")
            Redo();
        else {
            if (present < keys.size()) {
                keys.resize(present);
                redo.clear();
            }
            keys.push_back(word);
            ++present;
        }
    }
    void Undo() {
        if (!Landing(present)) return;
        std::size_t start = present - 1;
        while (start > 1 && keys[start - 1] == keys[present - 1]) --start;
        for (std::size_t at = start; present >= 2 && at >= 1; --at) {
            if (Landing(at)) {
                redo.push_back(present);
                present = at;
                return;
            }
        }
    }
    void Redo() {
        if (!Landing(present) || redo.empty()) return;
        present = redo.back();
        redo.pop_back();
    }
    std::string Left() const {
        std::string script;
        for (std::size_t i = 0; i < present; ++i) script += keys[i] + " ";
        return script;
    }
};

// Hears the undos and redos the device is told of, in order: "u" and "r".
class EditsHeard : public DeviceFilter {
  public:
    using DeviceFilter::DeviceFilter;
    void Edited(HistoryEdit edit) override { heard += edit == HistoryEdit::Undo ? 'u' : 'r'; }
    std::string heard;
};

struct EditsCase {
    const char* kind;
    const char* replayed;  // a resumed session's keys, before the typed ones
    const char* typed;
    const char* heard;
};

const EditsCase EditsCases[] = {
    {"an undo and its redo", "", "Space Right*3 Alt-Backspace Shift-Alt-Backspace", "ur"},
    {"nothing to take back", "", "Space Alt-Backspace", ""},
    {"nothing to put back", "", "Space Right Shift-Alt-Backspace", ""},
    {"back to the first key, and no further", "", "Space Right Alt-Backspace Alt-Backspace", "u"},
    {"ignored in the help window", "", "Space F1 Alt-Backspace w", ""},
    {"ignored in the quit dialog", "", "Space Esc Alt-Backspace n", ""},
    {"a resumed session's own are not told", "Space Right*3 Alt-Backspace Down", "Alt-Backspace",
     "u"},
};

TEST(Undo, TellsTheDeviceOfEachUndoAndRedoThatMoves) {
    for (const EditsCase& c : EditsCases) {
        HeadlessDevice device;
        ASSERT_TRUE(device.Type(c.typed)) << c.kind;
        EditsHeard ears(device);
        ReplayingDevice replaying(ears, ParseKeyScript(c.replayed).Steps);
        Session session(replaying, KEYPAINT_BUILD_DIR);
        EXPECT_THROW(RunKeypaint(session), ScriptEnded) << c.kind;
        EXPECT_EQ(ears.heard, c.heard) << c.kind;
    }
}

TEST(Undo, RandomSessionsLeaveTheKeysAModelOfStepsSays) {
    const char* words[] = {"Right", "Left", "Down",     "PgUp",      "Home", "r",  "g",
                           "w",     "F4",   "Shift-F4", "F5",        "F6",   "F7", "F2",
                           "F10",   "x",    "Delete",   "Backspace", "=",    "+",  "-",
                           "_",     "F1",   "Space",    "Alt-Minus"};
    std::mt19937 random(17);
    for (int session = 0; session < 40; ++session) {
        // Every other session leaves each help window up long enough for its markers to blink.
        const bool pauses = session % 2 == 1;
        KeyModel model;
        std::string typed;
        const auto type = [&](const std::string& word) {
            typed += word + " ";
            model.Type(word);
        };
        type("Space");
        for (int op = 0; op < 50; ++op) {
            const unsigned roll = random() % 10;
            if (roll < 2) {
                type("Alt-Backspace");
            } else if (roll < 3) {
                type("Shift-Alt-Backspace");
            } else {
                std::string word = words[random() % std::size(words)];
                if (pauses && word == "F1") word += " wait:300";
                for (unsigned n = 1 + random() % 3; n > 0; --n) type(word);
            }
        }
        // A help window left open takes the next key: close it, as a person would.
        type("w");
        auto left = RunSession(model.Left());
        auto run = RunSession(typed);
        ExpectSameProgram(*run->session, *left->session, typed);
        // With a checkpoint at every landing, undos put back checkpoints taken after other
        // undos, which share tiles with what those put back.
        auto dense = RunSession(typed, [](History& h) { h.SetCheckpointSpacing(1); });
        ExpectSameProgram(*dense->session, *left->session, "at every landing: " + typed);
    }
}

// A long session with the panel hidden and shown, both pens, erase mode and the cursor hidden
// and shown, so its checkpoints hold every region and value there is; with `pauses`, each help
// window is left up long enough to blink.
std::string LongSession(unsigned seed, int keys, bool pauses = false) {
    const char* words[] = {"Right", "Down", "Left", "Up",  "End",    "F5",       "Shift-F5",
                           "F4",    "F6",   "F7",   "F10", "x",      "r",        "b",
                           "=",     "F2",   "-",    "F1",  "Delete", "Backspace"};
    std::mt19937 random(seed);
    std::string script = "Space ";
    for (int i = 0; i < keys; ++i) {
        const std::string word = words[random() % std::size(words)];
        script += word + (pauses && word == "F1" ? " wait:300 " : " ");
    }
    return script + "w";
}

TEST(Checkpoints, EachOnePutBackAndTypedOnGivesWhatOneStraightRunGives) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::string script = LongSession(seed, 1600, seed == 3);
        auto straight = RunSession(script, [](History& h) { h.SetCheckpointSpacing(200); });
        ASSERT_TRUE(straight->ended);
        const HistoryRecord record = straight->session->history().Record();
        ASSERT_GE(record.Checkpoints.size(), 3u);
        for (const Checkpoint& c : record.Checkpoints) {
            Headless fresh;
            EXPECT_TRUE(RestoreCheckpoint(c, fresh.session))
                << "every value a running program holds is in reach: " << c.Position;
            HistoryRecord one = record;
            one.Checkpoints = {c};
            auto resumed = RunSession("", [&](History& h) { h.Resume(std::move(one)); });
            EXPECT_TRUE(resumed->ended);
            ExpectSameProgram(*resumed->session, *straight->session,
                              "from the checkpoint at " + std::to_string(c.Position));
        }
    }
}

// Checkpoints come by the program's work, counted by the drawing calls: screens cleared again
// and again get some long before the keys alone would, light keys none, and pauses between the
// keys (a person's, or a slow machine's) move none of them, not even where a help window blinks
// its markers for as long as it is left up.
TEST(Checkpoints, ComeByTheWorkDoneWhateverThePausesBetweenKeys) {
    const auto positions = [](const std::string& keys) {
        auto run = RunSession("Space " + keys);
        EXPECT_TRUE(run->ended);
        std::vector<std::size_t> at;
        for (const Checkpoint& c : run->session->history().Record().Checkpoints)
            at.push_back(c.Position);
        return at;
    };
    const auto repeated = [](int times, const std::function<std::string(int)>& keys) {
        std::string script;
        for (int i = 0; i < times; ++i) script += keys(i) + " ";
        return script;
    };
    struct Row {
        const char* name;
        std::string keys, paused;
    };
    const Row rows[] = {
        {"screens cleared", "Delete*1000",
         repeated(1000, [](int i) { return "Delete wait:" + std::to_string(i % 7 * 40); })},
        {"help windows between strokes",
         repeated(300, [](int) { return std::string("F1 w Right*20"); }),
         repeated(
             300,
             [](int i) { return "F1 wait:" + std::to_string(200 + i % 5 * 300) + " w Right*20"; })},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<std::size_t> straight = positions(row.keys);
        EXPECT_GE(straight.size(), 3u);
        EXPECT_EQ(positions(row.paused), straight);
    }
    EXPECT_EQ(positions("F7 Right*1000").size(), 1u);  // the pen up: the cursor alone moves
}

TEST(Checkpoints, PackedBytesUnpackToThemselvesAndNothingElse) {
    const std::vector<std::vector<std::uint8_t>> rows = {
        {},
        {7},
        {1, 2, 3},
        std::vector<std::uint8_t>(300, 4),
        {5, 5, 6, 7, 7, 7, 8},
        [] {
            std::vector<std::uint8_t> v;
            for (int i = 0; i < 1000; ++i) v.push_back(static_cast<std::uint8_t>(i * 7 % 5));
            return v;
        }(),
    };
    for (const auto& bytes : rows) {
        const std::vector<std::uint8_t> packed = PackBytes(bytes);
        std::vector<std::uint8_t> out(bytes.size());
        EXPECT_TRUE(UnpackBytes(packed, out));
        EXPECT_EQ(out, bytes);
        std::vector<std::uint8_t> longer(bytes.size() + 1);
        EXPECT_FALSE(UnpackBytes(packed, longer)) << "packed bytes give more than they hold";
        if (!packed.empty()) {
            std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 1);
            EXPECT_FALSE(UnpackBytes(cut, out)) << "a cut run still unpacks";
        }
    }
}

TEST(Undo, GoesOnAcrossAResumeOfTheSameKeys) {
    // The first run's history, given to a second run of the same keys, keeps its undo and its
    // redo: the second run takes back the first one's steps.
    auto first = RunSession("Space Right*4 Down*2 Alt-Backspace");
    HistoryRecord record = first->session->history().Record();
    auto second =
        RunSession("Alt-Backspace Left", [&](History& h) { h.Resume(std::move(record)); });
    EXPECT_TRUE(second->ended);
    auto leaves = RunSession("Space Left");
    ExpectSameProgram(*second->session, *leaves->session, "undo after a resume");
}

}  // namespace
