// The gamepad as keystrokes: presses, holds and the stick over time against the words a key
// script would write for what the pad types, and when.
#include "platform/device/gamepad_keys.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "core/paint_state.h"
#include "core/status_title.h"
#include "platform/device/screen.h"
#include "platform/script/key_script.h"
#include "platform/script/key_script_writer.h"

namespace {

// Undo and redo are asked for first and named by their edit. Any other keystroke is turned into
// the bytes the program would read and named from those, so a row compares what arrives, not which
// key the mapper chose.
std::string Word(const PadKeystroke& k) {
    const HistoryEdit edit = HistoryEditFor(k.key, k.mods);
    if (edit != HistoryEdit::NoEdit) return std::string(HistoryEditWord(edit));
    return KeystrokeWord(KeystrokeBytes(k.key, k.mods));
}

// The names are the scripts' own short forms and match exactly. An unknown name gives nullopt,
// which Apply reports as a test failure.
std::optional<PadButton> ButtonNamed(std::string_view name) {
    constexpr std::pair<std::string_view, PadButton> names[] = {
        {"A", PadButton::A},
        {"B", PadButton::B},
        {"X", PadButton::X},
        {"Y", PadButton::Y},
        {"Back", PadButton::Back},
        {"Guide", PadButton::Guide},
        {"Start", PadButton::Start},
        {"LS", PadButton::LeftStick},
        {"RS", PadButton::RightStick},
        {"LB", PadButton::LeftShoulder},
        {"RB", PadButton::RightShoulder},
        {"Up", PadButton::DpadUp},
        {"Down", PadButton::DpadDown},
        {"Left", PadButton::DpadLeft},
        {"Right", PadButton::DpadRight},
    };
    for (const auto& [n, b] : names)
        if (n == name) return b;
    return std::nullopt;
}

// One event of Play's scripts.
void Apply(const std::string& event, PadState& state, PadContext& context, GamepadKeys& pad) {
    if (event[0] == '+' || event[0] == '-') {
        const auto button = ButtonNamed(event.substr(1));
        if (!button) ADD_FAILURE() << "no button " << event;
        // The failure above does not stop the test, so an unknown button must be skipped here:
        // there is no value to index the state with.
        if (button) state[*button] = event[0] == '+';
    } else if (event.starts_with("stick=")) {
        const std::size_t comma = event.find(',');
        // For "stick=0.7,-0.7" the comma is at 9, so X is the three characters from 6 and Y is
        // everything from 10. std::stof also reads "nan", which the row about a stick reporting
        // nonsense relies on.
        state.LeftX = std::stof(event.substr(6, comma - 6));
        state.LeftY = std::stof(event.substr(comma + 1));
    } else if (event.starts_with("lt=")) {
        state.LeftTrigger = std::stof(event.substr(3));
    } else if (event.starts_with("rt=")) {
        state.RightTrigger = std::stof(event.substr(3));
    } else if (event == "colour=erase") {
        // This exact match has to stand before the "colour=" prefix below, where std::stoi would
        // throw on "erase".
        context.Colour.reset();
    } else if (event.starts_with("colour=")) {
        context.Colour = std::stoi(event.substr(7));
    } else if (event == "waiting" || event == "read") {
        context.KeysWaiting = event == "waiting";
    } else if (event == "release") {
        // Only the mapper is told. The buttons in the state stay down, so the Update that follows
        // sees a key still held and must not type it again.
        pad.Release();
    } else if (event == "quit" || event == "draw") {
        pad.PhaseChanged(event == "quit" ? ProgramPhase::QuitDialog : ProgramPhase::Drawing);
    } else {
        ADD_FAILURE() << "no event " << event;
    }
}

// Plays a little script of what happens to the pad and says what it typed, as "word@ms".
// Each token is `MS:EVENT&EVENT...` or `MS` alone; at every token the device calls Update once,
// having called it at each repeat the mapper asked for before then, as the device's waits do
// (`MS!` is a call that comes late, with none before it). Events:
// +NAME / -NAME press and let go of a button, stick=X,Y and lt=V / rt=V set the analogue
// controls, colour=N (or colour=erase) is the status's pen colour, waiting / read say whether
// queued keys are still unread, release is a lost focus, quit and draw the phase.
std::string Play(std::string_view script) {
    // A new mapper, state and context for each script, so no row depends on the one before it.
    GamepadKeys pad;
    pad.PhaseChanged(ProgramPhase::Drawing);
    PadState state;
    PadContext context;
    // Rows that name no colour run with 15, not with erase mode's empty colour.
    context.Colour = 15;
    std::ostringstream typed;
    // The time written is the one handed to Update, so a repeat is stamped with the moment it was
    // due and not with the token that came after it.
    const auto record = [&](const PadKeystrokes& keys, std::int64_t at) {
        for (const PadKeystroke& k : keys)
            typed << (typed.tellp() > 0 ? " " : "") << Word(k) << '@' << at;
    };
    std::istringstream tokens{std::string(script)};
    std::string token;
    while (tokens >> token) {
        const std::size_t colon = token.find(':');
        const std::string time = token.substr(0, colon);
        // std::stoll stops at the first character that is no digit, so "1200!" gives 1200.
        const std::int64_t at = std::stoll(time);
        // Repeats due before this token are played with the old state, as its events have not been
        // applied yet. In "0:+Right 600:-Right" that gives 500, 533, 566 and 599; the next, 632,
        // is not before 600 and ends the loop. A repeat due exactly at the token is left to the
        // Update below, and a negative due time means none is wanted.
        if (!time.ends_with('!'))
            for (std::int64_t due = pad.NextDueMs(); due >= 0 && due < at; due = pad.NextDueMs())
                record(pad.Update(state, due, context), due);
        // A token without a colon has no events and only moves the time on to one more Update.
        std::istringstream events{colon == std::string::npos ? "" : token.substr(colon + 1)};
        for (std::string event; std::getline(events, event, '&');)
            Apply(event, state, context, pad);
        // One Update after all the token's events: "+Up&+Right" is seen as a diagonal and types
        // PgUp alone. Events that must be seen one after the other go in separate tokens, which
        // may have the same time.
        record(pad.Update(state, at, context), at);
    }
    return typed.str();
}

struct Row {
    const char* what;
    const char* script;
    const char* typed;
};

// N is deduced from the array, so a test can add rows without keeping a count. EXPECT_EQ lets the
// remaining rows run after a mismatch, and the trace names the row that failed.
template <std::size_t N>
void Check(const Row (&rows)[N]) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Play(row.script), row.typed);
    }
}

// The trigger rows pin two thresholds. From rest 0.4 types nothing and 0.6 does, but once pulled,
// 0.45 does not count as let go, so 0.55 is no second pull; falling to 0.1 is what makes 0.7 a new
// one.
TEST(GamepadKeys, ButtonsTypeTheirKeysOncePerPress) {
    const Row rows[] = {
        {"A is the pen, typed on the press only", "0:+A 100:-A 200", "F7@0"},
        {"B takes back, X puts back", "0:+B 10:-B 20:+X 30:-X",
         "Alt-Backspace@0 Shift-Alt-Backspace@20"},
        {"Y the next style, Back help", "0:+Y 10:+Back", "F4@0 F1@10"},
        {"Start types ESC twice, which always opens the dialog", "0:+Start", "Esc@0 Esc@0"},
        {"a held button never repeats", "0:+A 5000", "F7@0"},
        {"two buttons at once each give theirs", "0:+A&+Y", "F7@0 F4@0"},
        {"pressed again after letting go", "0:+A 10:-A 20:+A", "F7@0 F7@20"},
        {"the triggers are narrower and wider past half way",
         "0:lt=0.4 10:lt=0.6 20:lt=1 30:lt=0 40:rt=0.9", "Shift-F5@10 F5@40"},
        {"a trigger wavering about the threshold is one pull",
         "0:rt=0.6 10:rt=0.45 20:rt=0.55 30:rt=0.1 40:rt=0.7", "F5@0 F5@40"},
        {"the guide and the stick buttons type nothing", "0:+Guide 10:+LS 20:+RS", ""},
    };
    Check(rows);
}

// Both the dead zone and the borders between directions depend on where the stick was. A push of
// 0.45 from rest is nothing, yet 0.4 after 0.6 still holds Right, and 0.3 lets go. Likewise
// 0.85,-0.52, about 31 degrees up, stays Right although the even border is at 22.5, while
// 0.75,-0.66, about 41 degrees, becomes PgUp.
TEST(GamepadKeys, DpadAndStickAreEightDirections) {
    const Row rows[] = {
        {"the d-pad's four", "0:+Up 1:-Up 2:+Down 3:-Down 4:+Left 5:-Left 6:+Right 7:-Right",
         "Up@0 Down@2 Left@4 Right@6"},
        {"two arrows of the d-pad are a diagonal",
         "0:+Up&+Right 1:-Up&-Right 2:+Up&+Left 3:-Up&-Left 4:+Down&+Left 5:-Down&-Left "
         "6:+Down&+Right",
         "PgUp@0 Home@2 End@4 PgDn@6"},
        {"opposite arrows cancel", "0:+Left&+Right 10:-Right", "Left@10"},
        {"the stick's eight, y downwards",
         "0:stick=1,0 1:stick=0.7,-0.7 2:stick=0,-1 3:stick=-0.7,-0.7 4:stick=-1,0 "
         "5:stick=-0.7,0.7 6:stick=0,1 7:stick=0.7,0.7",
         "Right@0 PgUp@1 Up@2 Home@3 Left@4 End@5 Down@6 PgDn@7"},
        {"inside the dead zone the stick is at rest",
         "0:stick=0.3,0.3 10:stick=-0.45,0 20:stick=0,0", ""},
        {"the stick on, then back past its dead zone and out again",
         "0:stick=0.6,0 10:stick=0.4,0 20:stick=0.6,0 30:stick=0.3,0 40:stick=0.6,0",
         "Right@0 Right@40"},
        {"a thumb on the line between two directions settles on one",
         "0:stick=0.92,-0.38 10:stick=0.9,-0.43 20:stick=0.92,-0.38 30:stick=0.85,-0.52",
         "Right@0"},
        {"pushed well into the next eighth, it changes", "0:stick=1,0 10:stick=0.75,-0.66",
         "Right@0 PgUp@10"},
        {"the d-pad wins over the stick while pressed", "0:stick=1,0 10:+Up 20:-Up",
         "Right@0 Up@10 Right@20"},
        {"a stick that reports nonsense is at rest", "0:stick=nan,nan 10:stick=5,0", "Right@10"},
    };
    Check(rows);
}

// While keys are waiting the repeat clock runs on without typing: from 500 in steps of 33 the
// first time after the read at 700 is 731. After a late call the next repeat counts from that
// call, so 1200 is followed by 1233 and not by a burst.
TEST(GamepadKeys, HeldDirectionsRepeatAsAHeldKeyDoes) {
    const Row rows[] = {
        {"half a second, then every 33 ms until let go", "0:+Right 600:-Right 1000",
         "Right@0 Right@500 Right@533 Right@566 Right@599"},
        {"a new direction starts its own delay", "0:+Right 300:-Right 300:+Down 820",
         "Right@0 Down@300 Down@800"},
        {"the stick repeats too", "0:stick=0,1 540:stick=0,0 2000", "Down@0 Down@500 Down@533"},
        {"a program still busy with keys gets no repeats until it has read them",
         "0:+Up 400:waiting 700:read 740", "Up@0 Up@731"},
        {"a late call types one repeat, not the ones it missed", "0:+Left 1200! 1240",
         "Left@0 Left@1200 Left@1233"},
        {"a lost focus stops the repeat at once, and the held key is not typed again",
         "0:+Up 510:release 2000 2100:-Up 2200:+Up", "Up@0 Up@500 Up@2200"},
    };
    Check(rows);
}

// The letter n is both a colour's key and the answer no, so a shoulder button that typed here
// could answer the dialog. A direction still down when drawing resumes is typed at once and starts
// a new delay: 200, then 700 and 733. A release during the dialog cancels that until the direction
// is pressed again.
TEST(GamepadKeys, QuitDialogIsAnsweredByAAndB) {
    const Row rows[] = {
        {"A answers yes", "0:+Start 10:quit 20:+A", "Esc@0 Esc@0 y@20"},
        {"B answers no, and the pad draws again after", "0:quit 10:+B 20:draw 30:+A", "n@10 F7@30"},
        {"nothing else types while it asks: no colour's y or n, no arrow, no trigger",
         "0:quit 0:colour=13 10:+RB 20:+LB 30:+Up 40:rt=1 50:+X 60:+Start 70:+Y", ""},
        {"a direction held into the dialog stops repeating", "0:+Right 100:quit 2000", "Right@0"},
        {"a direction held as the dialog closes goes on, as a held key would",
         "0:quit 10:+Down 200:draw 750", "Down@200 Down@700 Down@733"},
        {"but not one held since the keyboard was lost", "0:+Down 10:quit 20:release 200:draw 750",
         "Down@0"},
    };
    Check(rows);
}

// The cycle runs 1 to 15 and leaves out 0. In the last row the status still says 4 at the second
// press because the first is unread, so the mapper steps from the 5 it has already typed to 6,
// giving n and not p again. Once the keys are read, the status's colour counts again.
TEST(GamepadKeys, ShouldersStepThroughThePenColours) {
    const Row rows[] = {
        {"next and previous, each typed twice", "0:colour=4 0:+RB 10:colour=5 10:-RB 20:+LB 30:-LB",
         "p@0 p@0 r@20 r@20"},
        {"the bright colours are Ctrl and a letter", "0:colour=8 0:+RB", "Ctrl-b@0 Ctrl-b@0"},
        {"past white comes blue, before blue white", "0:colour=15 0:+RB 10:-RB 10:colour=1 20:+LB",
         "b@0 b@0 w@20 w@20"},
        {"from black (never a pen colour by its keys) the next is blue", "0:colour=0 0:+RB",
         "b@0 b@0"},
        {"in erase mode colour keys do nothing, so the pad types none",
         "0:colour=erase 0:+RB 10:+LB", ""},
        {"a second press before the program has read the first goes on from the first",
         "0:colour=4 0:waiting 0:+RB 10:-RB 20:+RB 30:-RB 40:read 40:colour=6 50:+RB",
         "p@0 p@0 n@20 n@20 l@50 l@50"},
    };
    Check(rows);
}

// The title is written by one function and read back by the other, so a change to its wording that
// the pad cannot read fails here.
TEST(GamepadKeys, ColourFromStatusReadsWhatTheTitleSays) {
    for (int colour = 0; colour < ColourCount; ++colour) {
        SCOPED_TRACE(colour);
        PaintState s;
        s.DrawColor = colour;
        // An empty optional equals no number, so a title that could not be read fails too.
        EXPECT_EQ(ColourFromStatus(StatusTitle(s, 3)), colour);
    }
    PaintState erasing;
    erasing.EraseMode = true;
    // A real colour is set along with erase mode, to show that erasing wins and the 4 is not
    // reported.
    erasing.DrawColor = 4;
    EXPECT_EQ(ColourFromStatus(StatusTitle(erasing, 0)), std::nullopt);
    EXPECT_EQ(ColourFromStatus(""), std::nullopt);
    // The colour's name alone is enough, without the rest of a title.
    EXPECT_EQ(ColourFromStatus("red"), 4);
}

}  // namespace
