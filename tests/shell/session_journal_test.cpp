// The session journal from end to end on the headless device: random sessions journaled and
// replayed give the same screen and state; a quit dialog opened by closing the window and
// answered N leaves no trace a replay would miss; the close button's phases; and resuming,
// which replays silently and leaves out the ESC Y a session ended with.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "core/session.h"
#include "platform/device/close_button.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/kernel/graph.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"
#include "shell/resume.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"

namespace {

std::vector<std::uint8_t> BytesOf(const std::vector<ScriptStep>& steps) {
    std::vector<std::uint8_t> bytes;
    for (const ScriptStep& step : steps)
        for (int n = 0; n < step.Repeat; ++n)
            bytes.insert(bytes.end(), step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// What the program reads from the steps, one unit at a time: each byte as often as its step
// repeats, and the undos and redos in their places among them.
std::vector<JournalUnit> UnitsOf(const std::vector<ScriptStep>& steps) {
    std::vector<JournalUnit> units;
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) continue;
        for (int n = 0; n < step.Repeat; ++n) {
            if (step.IsEdit()) units.push_back(EditUnit(step.Edit));
            units.insert(units.end(), step.Bytes.begin(), step.Bytes.end());
        }
    }
    return units;
}

// Everything of a run a later key could depend on, in words a failure can show.
std::string Describe(Session& session) {
    const PaintState& s = session.state();
    const Graph& g = session.graph();
    std::ostringstream out;
    out << "cursor " << s.CursorX << "," << s.CursorY << " prev " << s.PrevX << "," << s.PrevY
        << " step " << s.Step << " colour " << s.DrawColor << " width " << s.LineWidth << " style "
        << s.LineStyle << " pen " << s.PenDown << " erase " << s.EraseMode << " saved "
        << s.SavedPenDown << "," << s.SavedWidth << "," << s.SavedColor << " cursor shown "
        << s.CursorVisible << " panel " << s.PanelShown << "," << s.PanelSaved << " orientation "
        << static_cast<int>(s.LastOrientation) << " last width " << s.LastWidth << " stroke "
        << s.StrokeDone << " key " << int{s.Key} << " quit " << s.QuitRequested << " sprite "
        << s.SpriteX << "," << s.SpriteY << " seed " << s.RandomSeed << " dialog " << s.DialogBox.X1
        << "," << s.DialogCaption.Text << " background " << g.GetBkColor() << " kernel colour "
        << g.GetColor() << " line " << static_cast<int>(g.GetLineSettings().Style) << ","
        << g.GetLineSettings().Thickness << " fill " << g.GetFillSettings().Pattern << ","
        << g.GetFillSettings().Colour << " text " << g.GetTextSettings().Font << ","
        << g.GetTextSettings().Size << " view " << g.GetViewPort().X1 << "," << g.GetViewPort().Y1
        << "," << g.GetViewPort().X2 << "," << g.GetViewPort().Y2;
    return out.str();
}

// The headless device with the window's close button pressed at one key read while drawing,
// as the window's device does it: the read gives the close instead of a byte.
class ClosingDevice : public DeviceFilter {
  public:
    ClosingDevice(HeadlessDevice& inner, int closeAtRead)
        : DeviceFilter(inner), closeAt_(closeAtRead) {}

    KeyUnit ReadUnit() override {
        if (reads_ == closeAt_ && phase_ == ProgramPhase::Drawing) {
            closeAt_ = -1;
            return {.Close = true};
        }
        ++reads_;
        return DeviceFilter::ReadUnit();
    }
    void PhaseChanged(ProgramPhase phase) override { phase_ = phase; }

  private:
    int closeAt_;
    int reads_ = 0;
    ProgramPhase phase_ = ProgramPhase::Starting;
};

// A session typed at the program through a journaling device, the journal in a file.
struct JournaledRun {
    TempFolder temp;
    std::string path = temp / "session.keys";
    HeadlessDevice headless;
    std::unique_ptr<ClosingDevice> closing;
    std::unique_ptr<JournalingDevice> journaling;
    std::unique_ptr<Session> session;
    std::ostringstream errors;
    int exitCode = -1;

    JournaledRun(std::string_view script, int closeAtRead = -1) {
        EXPECT_TRUE(headless.Type(script)) << script;
        closing = std::make_unique<ClosingDevice>(headless, closeAtRead);
        journaling = std::make_unique<JournalingDevice>(
            *closing, [this] { return OpenJournal(path, errors); },
            [this] { return headless.Now(); });
        session = std::make_unique<Session>(*journaling, KEYPAINT_BUILD_DIR);
        try {
            exitCode = RunKeypaint(*session);
        } catch (const ScriptEnded&) {
        }
    }
    std::string journal() const { return ReadFile(path); }
    // The journal without the line it starts with.
    std::string words() const {
        const std::string text = journal();
        return text.starts_with("#") ? text.substr(text.find('\n') + 1) : text;
    }
};

std::string RandomSession(std::mt19937& random, int words) {
    // No y: after an ESC that asks, it would end the session early.
    static const char* const vocabulary[] = {
        "r",        "g",         "b",         "w",      "Ctrl-r",    "Right", "Left",     "Up",
        "Down",     "Home",      "End",       "PgUp",   "PgDn",      "F4",    "Shift-F4", "F5",
        "Shift-F5", "F6",        "F7",        "F10",    "F2",        "x",     "+",        "-",
        "=",        "_",         "Alt-Minus", "Delete", "Backspace", "F1",    "Esc",      "n",
        "Kp6",      "Shift-Tab", "Ctrl-Left", "0xE1",
    };
    std::uniform_int_distribution<std::size_t> pick(0, std::size(vocabulary) - 1);
    std::uniform_int_distribution<int> run(1, 6);
    std::uniform_int_distribution<int> pause(0, 9);
    std::string script = "wait:1500 Space";
    for (int i = 0; i < words; ++i) {
        if (pause(random) == 0) script += " wait:" + std::to_string(100 + 10 * pause(random) * 37);
        const char* word = vocabulary[pick(random)];
        for (int n = run(random) == 1 ? run(random) * 3 : 1; n > 0; --n)
            script += std::string(" ") + word;
    }
    return script;
}

TEST(SessionJournal, RandomSessionsReplayToTheSameScreenAndState) {
    std::mt19937 random(20261224);
    for (int session = 0; session < 12; ++session) {
        const std::string script = RandomSession(random, 150);
        SCOPED_TRACE(script);
        JournaledRun recorded(script);
        const std::string journal = recorded.journal();
        ASSERT_TRUE(ParseKeyScript(journal).Ok) << journal;
        auto replayed = RunSession(journal);
        EXPECT_TRUE(replayed->screen() == recorded.session->screen()) << journal;
        EXPECT_EQ(Describe(*replayed->session), Describe(*recorded.session)) << journal;
        EXPECT_EQ(recorded.errors.str(), "");
    }
}

TEST(SessionJournal, StartsAtTheFirstKeyTheProgramReads) {
    const struct {
        const char* typed;
        const char* journal;  // nullptr: no file
    } rows[] = {
        {"", nullptr},                            // ended at the splash
        {"wait:1500", nullptr},                   // the same, later
        {"wait:1500 Space", "wait:1500 Space "},  // the splash's key is the key loop's first
        {"wait:1500 Space wait:300 Shift-F4 r", "wait:1500 Space wait:300 Shift-F4 r "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        JournaledRun run(row.typed);
        EXPECT_EQ(std::filesystem::exists(run.path), row.journal != nullptr);
        if (row.journal != nullptr) {
            EXPECT_EQ(run.words(), row.journal);
        }
    }
}

TEST(SessionJournal, KeepsThePausesAndTheRuns) {
    JournaledRun recorded("wait:2500 Space r r Right Right Right wait:730 F1 wait:400 Esc n");
    // The help window looks for a key every 160 ms: the ESC typed after 400 ms is seen at 480.
    EXPECT_EQ(recorded.words(),
              "wait:2500 Space r r Right Right Right wait:730 F1 wait:480 Esc n\n");
}

TEST(SessionJournal, AQuitDialogOpenedByClosingAndAnsweredNLeavesNoTrace) {
    // Closes at each key read of a session in turn: reads at the start of a pass and at its
    // end, after an extended key's 0, in erase mode, with the panel hidden.
    const std::string script = "Space r r Right Right F6 F6 Down Down x x Shift-F4 Shift-F4 Up";
    for (int at = 1; at < 16; ++at) {
        SCOPED_TRACE("closed at read " + std::to_string(at));
        JournaledRun plain(script);
        // The same keys with the dialog's answer, n, put in where the close comes.
        const std::vector<std::uint8_t> bytes = BytesOf(ParseKeyScript(script).Steps);
        if (at > static_cast<int>(bytes.size())) break;
        std::string withAnswer;
        for (int i = 0; i < static_cast<int>(bytes.size()); ++i) {
            if (i == at) withAnswer += "n ";
            withAnswer += "0x" + std::string(1, "0123456789ABCDEF"[bytes[i] >> 4]) +
                          std::string(1, "0123456789ABCDEF"[bytes[i] & 15]) + " ";
        }
        if (at == static_cast<int>(bytes.size())) withAnswer += "n";
        JournaledRun closed(withAnswer, at);
        EXPECT_EQ(closed.exitCode, -1);  // still running when the keys ran out
        EXPECT_TRUE(closed.session->screen() == plain.session->screen());
        EXPECT_EQ(Describe(*closed.session), Describe(*plain.session));
        auto replayed = RunSession(closed.journal());
        EXPECT_TRUE(replayed->screen() == plain.session->screen());
        EXPECT_EQ(Describe(*replayed->session), Describe(*plain.session));
    }
}

TEST(SessionJournal, TheTimeInAQuitDialogOpenedByClosingIsAPauseBeforeTheNextKey) {
    // Closed at the read of Right, answered N after 2 s: the journal waits there instead.
    JournaledRun closed("wait:1500 Space r r wait:2000 n Right", 3);
    const std::string journal = closed.journal();
    const auto wait = journal.rfind("wait:");
    ASSERT_NE(wait, std::string::npos) << journal;
    EXPECT_GE(std::stoi(journal.substr(wait + 5)), 2000) << journal;
    EXPECT_EQ(journal.substr(journal.find(' ', wait)), " Right ") << journal;
}

TEST(SessionJournal, YInAQuitDialogOpenedByClosingEndsTheProgram) {
    JournaledRun closed("Space r r Right y Right", 4);
    EXPECT_EQ(closed.exitCode, 0);
    auto replayed = RunSession(closed.journal());
    EXPECT_TRUE(replayed->ended);  // the journal has no quit in it
}

TEST(CloseButton, DoesWhatFitsWhereTheProgramIs) {
    std::deque<std::uint8_t> bytes;
    {
        CloseButton starting;  // the splash, and before it
        EXPECT_THROW(starting.Pressed(bytes), ProgramExit);
    }
    {
        CloseButton asking;
        asking.PhaseChanged(ProgramPhase::QuitDialog);
        EXPECT_THROW(asking.Pressed(bytes), ProgramExit);
    }
    {
        // Drawing: the keys typed before the close are read first, then the read asks.
        CloseButton drawing;
        drawing.PhaseChanged(ProgramPhase::Drawing);
        bytes = {'r', 'g'};
        drawing.Pressed(bytes);
        bytes.push_back('b');  // typed after the close
        EXPECT_FALSE(drawing.Next(bytes, true));
        bytes.pop_front();
        drawing.Took();
        EXPECT_FALSE(drawing.Next(bytes, true));
        bytes.pop_front();
        drawing.Took();
        EXPECT_TRUE(drawing.Next(bytes, false));  // a key test sees something waiting
        EXPECT_TRUE(drawing.Next(bytes, true));   // the read gives the close
        EXPECT_EQ(bytes, std::deque<std::uint8_t>{'b'});
        EXPECT_FALSE(drawing.Next(bytes, true));  // asked once
        EXPECT_EQ(bytes, std::deque<std::uint8_t>{'b'});
        // A second press before the first was answered ends at once.
        drawing.Pressed(bytes);
        EXPECT_THROW(drawing.Pressed(bytes), ProgramExit);
    }
    {
        // The help window: the close is an ESC, in its place among the keys.
        CloseButton help;
        help.PhaseChanged(ProgramPhase::HelpWindow);
        bytes.clear();
        help.Pressed(bytes);
        EXPECT_FALSE(help.Next(bytes, false));
        EXPECT_EQ(bytes, std::deque<std::uint8_t>{0x1B});
        EXPECT_THROW(help.Pressed(bytes), ProgramExit);  // pressed again: end
    }
}

TEST(Resume, LeavesOutTheEscYASessionEndedWith) {
    const struct {
        const char* session;
        const char* resumed;  // what a resume replays
    } rows[] = {
        {"Space r r Right Right Esc y", "Space r r Right Right"},
        {"Space r r Right Right Esc", "Space r r Right Right"},      // killed while asking
        {"Space r r Right Right Esc g b", "Space r r Right Right"},  // keys that do not answer
        {"Space Esc Esc y", "Space"},          // the splash's key is the first pass's key
        {"Space r Esc Esc y", "Space r Esc"},  // this first ESC is a pass's key
        {"Space r Esc n Right Right", "Space r Esc n Right Right"},  // answered N: all of it
        {"Space r r Right", "Space r r Right"},
        {"Space Esc n r Esc Y", "Space Esc n r"},
        {"Space Esc n Esc Y", "Space Esc n Esc Y"},  // that ESC was a pass's key: no quit
        {"Space r*3 Right*2 Esc y", "Space r r r Right Right"},
        {"Space F1 Esc*2 y", "Space F1"},    // the ESC that closes the help window asks
        {"Space r Esc*2 y", "Space r Esc"},  // the word's second ESC asks
        {"Space r r Alt-Backspace Esc y", "Space r r Alt-Backspace"},
        {"Space r Alt-Backspace*2 Shift-Alt-Backspace Esc Esc",
         "Space r Alt-Backspace Alt-Backspace Shift-Alt-Backspace Esc"},
        {"Space Esc Alt-Backspace y", "Space"},  // an undo in the dialog does not answer
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.session);
        const std::vector<ScriptStep> kept =
            WithoutFinalQuit(ParseKeyScript(row.session).Steps, KEYPAINT_BUILD_DIR);
        EXPECT_EQ(UnitsOf(kept), UnitsOf(ParseKeyScript(row.resumed).Steps));
    }
}

TEST(Resume, AJournalIsReadWithItsFaults) {
    TempFolder temp;
    WriteFile(temp / "quit.keys", "wait:2000 Space\nr*2\nRight\nEsc\ny\n");
    WriteFile(temp / "cut.keys", "Space\nr\nr\nRig");
    WriteFile(temp / "bad.keys", "Space\nr\nFoo\nr\n");
    WriteFile(temp / "plain.keys", "Space r r Right");
    if (!ParseKeyScript("r*2").Ok)
        WriteFile(temp / "quit.keys", "wait:2000 Space\nr r\nRight\nEsc\ny\n");

    const ResumeScript quit = LoadResumeScript(temp / "quit.keys", KEYPAINT_BUILD_DIR);
    EXPECT_EQ(quit.Error, "");
    EXPECT_TRUE(quit.Shortened);
    EXPECT_EQ(UnitsOf(quit.Steps), UnitsOf(ParseKeyScript("Space r r Right").Steps))
        << WriteKeyScript(quit.Steps);
    ASSERT_EQ(quit.Notes.size(), 1u);

    const ResumeScript cut = LoadResumeScript(temp / "cut.keys", KEYPAINT_BUILD_DIR);
    EXPECT_EQ(cut.Error, "");
    EXPECT_TRUE(cut.Shortened);
    ASSERT_EQ(cut.Notes.size(), 1u);
    EXPECT_NE(cut.Notes[0].find("'Rig' at line 4"), std::string::npos) << cut.Notes[0];
    EXPECT_EQ(UnitsOf(cut.Steps), UnitsOf(ParseKeyScript("Space r r").Steps));

    const ResumeScript bad = LoadResumeScript(temp / "bad.keys", KEYPAINT_BUILD_DIR);
    EXPECT_NE(bad.Error.find("'Foo' at line 3"), std::string::npos) << bad.Error;

    const ResumeScript plain = LoadResumeScript(temp / "plain.keys", KEYPAINT_BUILD_DIR);
    EXPECT_EQ(plain.Error, "");
    EXPECT_FALSE(plain.Shortened);
    EXPECT_TRUE(plain.Notes.empty());

    const ResumeScript missing = LoadResumeScript(temp / "none.keys", KEYPAINT_BUILD_DIR);
    EXPECT_NE(missing.Error.find("cannot read"), std::string::npos);

    // A folder or an endless file is refused with the reason, not thrown or read for ever.
    const ResumeScript folder = LoadResumeScript(temp.Path().string(), KEYPAINT_BUILD_DIR);
    EXPECT_EQ(folder.Error,
              "cannot read the journal '" + temp.Path().string() + "': it is a folder");
    const ResumeScript endless = LoadResumeScript("/dev/zero", KEYPAINT_BUILD_DIR);
    EXPECT_EQ(endless.Error, "cannot read the journal '/dev/zero': it is longer than 64 MiB");
}

TEST(Resume, CountsTheKeysBeforeReplayingAnyAndRefusesAboveTheCap) {
    std::string counted = "Space ", runs = "Space ", atCap = "Space ";
    for (int i = 0; i < 671; ++i) counted += "Delete*100000 ";  // 67 million keys
    for (int i = 0; i < 2'000'000; ++i) runs += "r g ";         // one step of them
    for (int i = 0; i < 39; ++i) atCap += "q*100000 ";
    atCap += "q*99999";
    const struct {
        const char* name;
        const std::string& text;
        const char* error;
    } rows[] = {
        {"67 million keys in repeat counts", counted, "big.keys: more than 4000000 keystrokes"},
        {"four million and one in runs of different keys", runs,
         "big.keys: more than 4000000 keystrokes"},
        {"four million exactly", atCap, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ResumeScript script =
            ReadResumeScript(row.text, "big.keys", KEYPAINT_BUILD_DIR, std::nullopt);
        EXPECT_EQ(script.Error, row.error);
        EXPECT_EQ(script.Steps.empty(), *row.error != '\0');
    }
}

// The person's side of a long replay, as the page is: told how far the replay is after its
// keys, and typing a key of its own at some of those turns, which the program must read only
// once the replay is over.
class TypingMeanwhile : public DeviceFilter {
  public:
    TypingMeanwhile(HeadlessDevice& live, std::vector<std::string> words)
        : DeviceFilter(live), live_(live), words_(std::move(words)) {}

    void ReplayProgress(std::uint64_t done, std::uint64_t total) override {
        reports.emplace_back(done, total);
        if (done < total && reports.size() % 9 == 0 && typed_ < words_.size())
            live_.Type(words_[typed_++]);
    }
    bool TypedAll() const { return typed_ == words_.size(); }
    // The reports of the replay of `total` keys: its keys one by one, and its end.
    std::vector<std::uint64_t> Of(std::uint64_t total) const {
        std::vector<std::uint64_t> done;
        for (const auto& [d, t] : reports)
            if (t == total) done.push_back(d);
        return done;
    }

    std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;

  private:
    HeadlessDevice& live_;
    std::vector<std::string> words_;
    std::size_t typed_ = 0;
};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += " " + word;
    return text;
}

// How the reports of a replay of `units` keys must go: one at every key or so, never at the
// end before it is, and the end last.
void ExpectProgressOf(const TypingMeanwhile& person, std::uint64_t units) {
    const std::vector<std::uint64_t> done = person.Of(units);
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.back(), units) << "the end is told";
    EXPECT_GE(done.size(), units / 2) << "told as it goes, not only at the end";
    for (std::size_t i = 0; i + 1 < done.size(); ++i) {
        EXPECT_LT(done[i], units) << "the end told at report " << i;
        EXPECT_LE(done[i], done[i + 1]) << "going back at report " << i;
    }
}

const struct {
    const char* name;
    const char* replayed;
    std::vector<std::string> typed;
} TypedDuringReplays[] = {
    {"strokes, a pause and a clear",
     "Space F7 F5*3 Right*60 Down*40 Delete Left*30 wait:200 r r Up*20",
     {"g g", "Down*3", "F4", "Home*2"}},
    {"undo and redo in the script and typed",
     "Space F7 Right*50 Down*50 Alt-Backspace Left*20 Shift-Alt-Backspace Up*10",
     {"b b", "Alt-Backspace", "PgDn*4"}},
};

TEST(Resume, ARunOfReplayedKeysTellsHowFarItIsAndTheKeysTypedMeanwhileComeAfterIt) {
    for (const auto& row : TypedDuringReplays) {
        SCOPED_TRACE(row.name);
        const std::vector<ScriptStep> steps = ParseKeyScript(row.replayed).Steps;
        HeadlessDevice live;
        TypingMeanwhile person(live, row.typed);
        ReplayingDevice replaying(person, steps);
        Session resumed(replaying, KEYPAINT_BUILD_DIR);
        EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
        EXPECT_TRUE(person.TypedAll());
        ExpectProgressOf(person, UnitCount(steps));
        auto whole = RunSession(row.replayed + Joined(row.typed));
        EXPECT_TRUE(resumed.screen() == whole->screen());
        EXPECT_EQ(Describe(resumed), Describe(*whole->session));
    }
}

TEST(Resume, ThePagesReadOfAScriptTellsHowFarItIsAndTheKeysTypedMeanwhileComeAfterIt) {
    // As the page opens a link: the run that finds the end tells the page's device how far it
    // is, then the session goes on from the history that run left, with the keys typed since.
    for (const auto& row : TypedDuringReplays) {
        SCOPED_TRACE(row.name);
        const std::string journal = row.replayed;
        HeadlessDevice live;
        TypingMeanwhile person(live, row.typed);
        ResumeScript script =
            ReadResumeScript(journal, "link.keys", KEYPAINT_BUILD_DIR, std::nullopt, &person);
        ASSERT_EQ(script.Error, "");
        ExpectProgressOf(person, UnitCount(script.Steps));
        // Typed while that run went on, yet not read by it: it found what a run without turns
        // finds.
        const ResumeScript alone =
            ReadResumeScript(journal, "link.keys", KEYPAINT_BUILD_DIR, std::nullopt);
        EXPECT_EQ(WriteKeyScript(script.Tail), WriteKeyScript(alone.Tail));
        EXPECT_EQ(script.History.JournalUnits, alone.History.JournalUnits);

        ReplayingDevice replaying(person, script.Tail);
        Session resumed(replaying, KEYPAINT_BUILD_DIR);
        resumed.history().Resume(std::move(script.History));
        EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
        EXPECT_TRUE(person.TypedAll());
        auto whole = RunSession(row.replayed + Joined(row.typed));
        EXPECT_TRUE(resumed.screen() == whole->screen());
        EXPECT_EQ(Describe(resumed), Describe(*whole->session));
    }
}

TEST(Resume, ReplaysSilentlyAndGoesOnWithTheLiveKeys) {
    // "-" at step 1 beeps, and so does the splash: neither is heard while replaying.
    const char* replayed = "Space - - r r Right Right F1 Esc";
    const char* live = "Right Right Esc n g g Down Down";
    HeadlessDevice device;
    device.Type(live);
    ReplayingDevice replaying(device, ParseKeyScript(replayed).Steps);
    Session resumed(replaying, KEYPAINT_BUILD_DIR);
    EXPECT_THROW(RunKeypaint(resumed), ScriptEnded);
    EXPECT_FALSE(replaying.Replaying());
    auto whole = RunSession(std::string(replayed) + " " + live);
    EXPECT_TRUE(resumed.screen() == whole->screen());
    EXPECT_EQ(Describe(resumed), Describe(*whole->session));
    for (const ToneEvent& tone : device.Tones()) EXPECT_EQ(tone.Hertz, 0);
    // The live keys' own dialog takes 800 ms; the replay's second of splash took none.
    EXPECT_LT(device.Now(), 1000);
}

}  // namespace
