// Long pseudo-random key sessions through the key loop, checked against the properties every
// session must keep: a window that opens and closes (the help window, the quit dialog answered
// N, the panel hidden and shown, the cursor hidden and shown) leaves the picture exactly as the
// same session without it; the cursor never leaves a trace; nothing is written outside the
// screen's pixels.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "core/paint_state.h"
#include "core/viewports.h"
#include "platform/device/screen.h"
#include "platform/script/key_script.h"
#include "tests/reliability/guarded_program.h"
#include "ui/help_panel.h"

namespace {

// A session is a list of units. Each unit leaves the key loop as it found it with respect to its
// two reads per pass: an extended key (its 0 is taken by whichever read comes next, its scan
// code then starts a pass) or a character key typed twice (acted on exactly once, whichever
// read takes the first). So a unit means the same wherever it stands, and units can be put in
// or left out without changing what the others do.
struct Unit {
    std::vector<ScriptStep> Steps;
    bool Extended = false;  // the next read after it is the end-of-pass read
    bool Quits = false;     // it opens the quit dialog, so the end-of-pass read must take it
};

// The keys of the program's vocabulary, with how often a session presses them. Character keys
// are doubled by Press.
struct Weighted {
    std::string_view Word;
    int Weight;
};
constexpr Weighted Vocabulary[] = {
    {"Left", 9}, {"Right", 9}, {"Up", 9},  {"Down", 9},     {"Home", 4},      {"PgUp", 4},
    {"End", 4},  {"PgDn", 4},  {"F5", 6},  {"Shift-F5", 4}, {"F4", 2},        {"Shift-F4", 2},
    {"+", 3},    {"=", 2},     {"-", 2},   {"_", 2},        {"Alt-Minus", 1}, {"b", 1},
    {"g", 1},    {"r", 1},     {"w", 1},   {"y", 1},        {"Ctrl-B", 1},    {"Ctrl-R", 1},
    {"F6", 2},   {"F7", 2},    {"F10", 1}, {"F2", 1},       {"Backspace", 1}, {"Delete", 1},
    {"x", 2},    {"F1", 1},
};

constexpr std::string_view MovementKeys[] = {"Left", "Right", "Up",  "Down",
                                             "Home", "PgUp",  "End", "PgDn"};
constexpr int MaxRun = 40;
constexpr unsigned QuitOneIn = 40;    // chance of a quit dialog after an extended key
constexpr unsigned WindowOneIn = 25;  // chance of a window put into the session before a unit

bool IsMovement(std::string_view word) {
    for (std::string_view m : MovementKeys)
        if (m == word) return true;
    return false;
}

// One keystroke's bytes as the key script names it.
std::vector<std::uint8_t> Bytes(std::string_view word) {
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(KeystrokeWordBytes(word, bytes)) << word;
    return bytes;
}

ScriptStep KeyStep(std::string_view word) {
    ScriptStep step;
    step.Bytes = Bytes(word);
    return step;
}

ScriptStep Pause(int ms) {
    ScriptStep step;
    step.WaitMs = ms;
    return step;
}

Unit Press(std::string_view word) {
    Unit unit;
    unit.Steps.push_back(KeyStep(word));
    unit.Extended = unit.Steps.back().Bytes.size() == 2;
    if (!unit.Extended) unit.Steps.push_back(KeyStep(word));
    return unit;
}

// "Esc n": the end-of-pass read takes the Esc, so it may only follow an extended key. Keys the
// dialog ignores come first.
Unit QuitAnsweredNo() {
    Unit unit;
    for (std::string_view word : {"Esc", "a", "Right", "Space", "n"})
        unit.Steps.push_back(KeyStep(word));
    unit.Quits = true;
    return unit;
}

// F1 with time for its stars to blink; the next unit's first byte closes the window.
Unit HelpWindow(int blinkMs) {
    Unit unit = Press("F1");
    if (blinkMs > 0) unit.Steps.push_back(Pause(blinkMs));
    return unit;
}

Unit Join(std::initializer_list<Unit> units) {
    Unit joined;
    for (const Unit& u : units)
        joined.Steps.insert(joined.Steps.end(), u.Steps.begin(), u.Steps.end());
    joined.Extended = units.size() > 0 && (units.end() - 1)->Extended;
    return joined;
}

// A session of `length` units from the vocabulary, after F5 has widened the band from 2 to
// `startWidth`.
std::vector<Unit> RandomSession(std::mt19937& rng, int length, int startWidth) {
    unsigned totalWeight = 0;
    for (const Weighted& w : Vocabulary) totalWeight += w.Weight;
    auto pick = [&]() -> const Weighted& {
        unsigned r = rng() % totalWeight;
        for (const Weighted& w : Vocabulary) {
            if (r < static_cast<unsigned>(w.Weight)) return w;
            r -= w.Weight;
        }
        return Vocabulary[0];
    };
    std::vector<Unit> session;
    for (int width = 2; width < startWidth; ++width) session.push_back(Press("F5"));
    length += static_cast<int>(session.size());
    while (static_cast<int>(session.size()) < length) {
        // Now and then the quit dialog, answered N, right after an extended key.
        if (!session.empty() && session.back().Extended && rng() % QuitOneIn == 0) {
            session.push_back(QuitAnsweredNo());
            continue;
        }
        // Movement keys come in runs, so the cursor roams the whole screen and meets its edges.
        const Weighted& key = pick();
        const int presses = IsMovement(key.Word) ? 1 + static_cast<int>(rng() % MaxRun) : 1;
        for (int i = 0; i < presses; ++i) session.push_back(Press(key.Word));
    }
    session.resize(length);
    return session;
}

// What a session showed when the program asked for the first byte of a marked unit.
struct Picture {
    std::unique_ptr<Screen> Shown;
    int CursorX, CursorY;
    bool PanelShown;
};

// One session run to the end of its keys, keeping a picture at each marked unit (marks are unit
// indexes, in order) and once more when the keys have run out. At the end the panel is hidden,
// so the picture under it shows.
struct SessionRun {
    GuardedProgram program;
    std::vector<Picture> pictures;
    int writesOutside = 0;  // key reads that found something written outside the pixels

    SessionRun(const std::vector<Unit>& units, const std::vector<std::size_t>& marks) {
        std::vector<std::size_t> byteMarks;
        std::vector<ScriptStep> steps;
        std::size_t bytes = 0, mark = 0;
        for (std::size_t i = 0; i < units.size(); ++i) {
            if (mark < marks.size() && marks[mark] == i) {
                byteMarks.push_back(bytes);
                ++mark;
            }
            for (const ScriptStep& step : units[i].Steps) {
                bytes += step.Bytes.size();
                steps.push_back(step);
            }
        }
        byteMarks.push_back(bytes);  // the read that finds the keys run out
        std::size_t next = 0;
        program.device.BeforeRead = [&](std::size_t index) {
            if (!program.OnlyPixelsWritten()) ++writesOutside;
            if (next == byteMarks.size() || index != byteMarks[next]) return;
            const PaintState& s = program.state;
            pictures.push_back(
                {std::make_unique<Screen>(program.screen()), s.CursorX, s.CursorY, s.PanelShown});
            ++next;
        };
        EXPECT_FALSE(program.run(steps)) << "the session quit";
        program.device.BeforeRead = nullptr;
        if (program.state.PanelShown) ToggleHelpPanel(program.state);
    }
};

// True when two screens of the same moment of two sessions show the same picture. They may
// differ in the cursor's 5x5 square around (cursorX, cursorY), since one may be taken at the
// start of a pass with the cursor removed, and, while the panel is shown, in the panel's rows:
// what is drawn over the panel lasts only until it is next hidden (so hiding and showing it
// wipes that), and start-up clears its last row, which every later showing draws. The picture
// under the panel is compared once the panel is hidden.
bool SamePicture(const Screen& a, const Screen& b, int cursorX, int cursorY, bool panelShown) {
    for (int y = panelShown ? PanelBottom + 1 : 0; y < ScreenHeight; ++y) {
        for (int x = 0; x < ScreenWidth; ++x) {
            const bool underCursor = std::abs(x - cursorX) <= 2 && std::abs(y - cursorY) <= 2;
            if (!underCursor && a.At(x, y) != b.At(x, y)) return false;
        }
    }
    return a.Background == b.Background;
}

bool SamePicture(const Picture& a, const Picture& b) {
    return a.CursorX == b.CursorX && a.CursorY == b.CursorY && a.PanelShown == b.PanelShown &&
           SamePicture(*a.Shown, *b.Shown, a.CursorX, a.CursorY, a.PanelShown);
}

// The fields of the state record a session's keys change.
void ExpectSameState(const PaintState& a, const PaintState& b) {
    EXPECT_EQ(a.CursorX, b.CursorX);
    EXPECT_EQ(a.CursorY, b.CursorY);
    EXPECT_EQ(a.Step, b.Step);
    EXPECT_EQ(a.DrawColor, b.DrawColor);
    EXPECT_EQ(a.LineWidth, b.LineWidth);
    EXPECT_EQ(a.LineStyle, b.LineStyle);
    EXPECT_EQ(a.PenDown, b.PenDown);
    EXPECT_EQ(a.EraseMode, b.EraseMode);
    EXPECT_EQ(a.PanelShown, b.PanelShown);
    EXPECT_EQ(a.LastOrientation, b.LastOrientation);
    EXPECT_EQ(a.LastWidth, b.LastWidth);
}

struct SessionKind {
    unsigned Seed;
    int StartWidth;
};
constexpr SessionKind Kinds[] = {{1, 2}, {2, 40}, {3, 300}};
constexpr int SessionUnits = 2500;

TEST(Session, WindowsThatOpenAndCloseLeaveThePictureAsTheSessionWithoutThem) {
    for (const SessionKind& kind : Kinds) {
        SCOPED_TRACE(kind.Seed);
        std::mt19937 rng(kind.Seed);
        const std::vector<Unit> plain = RandomSession(rng, SessionUnits, kind.StartWidth);

        // The same session with a window opened and closed before some of its units.
        std::vector<Unit> windowed;
        std::vector<std::size_t> plainMarks, windowedMarks;
        constexpr int BlinkMs[] = {0, 30, 170, 400};
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (i > 0 && rng() % WindowOneIn == 0) {
                std::optional<Unit> window;
                switch (rng() % 4) {
                    case 0:
                        window = HelpWindow(BlinkMs[rng() % std::size(BlinkMs)]);
                        break;
                    case 1:
                        // After "Esc n" the next byte starts a pass, so a following Esc could
                        // not open the dialog.
                        if (plain[i - 1].Extended && !plain[i].Quits) window = QuitAnsweredNo();
                        break;
                    case 2:
                        window = Join({Press("x"), Press("x")});
                        break;
                    default:
                        window = Join({Press("F10"), Press("F10")});
                        break;
                }
                if (window) {
                    windowed.push_back(*window);
                    plainMarks.push_back(i);
                    windowedMarks.push_back(windowed.size());
                }
            }
            windowed.push_back(plain[i]);
        }
        ASSERT_GT(plainMarks.size(), 50u);

        const SessionRun a(plain, plainMarks), b(windowed, windowedMarks);
        ASSERT_EQ(a.pictures.size(), plainMarks.size() + 1);
        ASSERT_EQ(b.pictures.size(), plainMarks.size() + 1);
        for (std::size_t k = 0; k < a.pictures.size(); ++k) {
            ASSERT_TRUE(SamePicture(a.pictures[k], b.pictures[k]))
                << "after the window before unit " << (k < plainMarks.size() ? plainMarks[k] : -1);
        }
        // At the end, with the panel hidden, the whole picture.
        ExpectSameState(a.program.state, b.program.state);
        EXPECT_TRUE(SamePicture(a.program.screen(), b.program.screen(), a.program.state.CursorX,
                                a.program.state.CursorY, false));
        for (const SessionRun* run : {&a, &b}) {
            EXPECT_TRUE(run->program.state.HelpImage.Empty());
            EXPECT_TRUE(run->program.state.DialogImage.Empty());
            EXPECT_EQ(run->writesOutside, 0);
        }
    }
}

TEST(Session, TheCursorNeverLeavesATrace) {
    // The same session with the cursor hidden throughout, and shown throughout until it is
    // hidden at the end: if the cursor ever stayed behind in the picture, they would differ.
    for (const SessionKind& kind : Kinds) {
        SCOPED_TRACE(kind.Seed);
        std::mt19937 rng(kind.Seed + 100);
        const std::vector<Unit> session = RandomSession(rng, SessionUnits, kind.StartWidth);
        std::vector<Unit> hiddenFirst = {Press("F10")};
        hiddenFirst.insert(hiddenFirst.end(), session.begin(), session.end());
        std::vector<Unit> hiddenLast = session;
        hiddenLast.push_back(Press("F10"));

        const SessionRun a(hiddenFirst, {}), b(hiddenLast, {});
        EXPECT_TRUE(a.program.screen() == b.program.screen());
        EXPECT_EQ(a.writesOutside + b.writesOutside, 0);
        ExpectSameState(a.program.state, b.program.state);
    }
}

}  // namespace
