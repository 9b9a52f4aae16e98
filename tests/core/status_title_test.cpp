// The window title's words for the state: colour or erase, width, style, step, pen, and the
// background only when it is not black. The session's status is the same words for the live
// state record.
#include "core/status_title.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "core/paint_state.h"
#include "tests/headless.h"

namespace {

struct TitleCase {
    const char* name;
    int colour, width, style;
    std::int64_t step;
    bool penDown, erase;
    int background;
    const char* title;
};

TEST(StatusTitle, NamesEveryPartOfTheState) {
    const TitleCase cases[] = {
        {"start values", 15, 2, 0, 1, true, false, 0,
         "white · width 2 · solid · step 1 · pen down"},
        {"the example", 4, 12, 1, 5, true, false, 0, "red · width 12 · dotted · step 5 · pen down"},
        {"pen up, centre line", 9, 300, 2, 0, false, false, 0,
         "light blue · width 300 · centre line · step 0 · pen up"},
        {"dashed on a blue background", 8, 7, 3, 12, true, false, 1,
         "dark grey · width 7 · dashed · step 12 · pen down · background blue"},
        {"erase mode names no colour", 0, 40, 0, 3, true, true, 0,
         "erase · width 40 · solid · step 3 · pen down"},
        {"erase on a light purple background", 0, 40, 0, 3, true, true, 13,
         "erase · width 40 · solid · step 3 · pen down · background light purple"},
        {"a step past 32 bits", 7, 2, 0, 5'000'000'000, true, false, 15,
         "light grey · width 2 · solid · step 5000000000 · pen down · background white"},
        {"values no key gives", 16, 2, 4, 1, true, false, -1,
         "colour 16 · width 2 · style 4 · step 1 · pen down · background colour -1"},
    };
    for (const TitleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PaintState s;
        s.DrawColor = c.colour;
        s.LineWidth = c.width;
        s.LineStyle = c.style;
        s.Step = c.step;
        s.PenDown = c.penDown;
        s.EraseMode = c.erase;
        EXPECT_EQ(StatusTitle(s, c.background), c.title);
    }
}

// The title after each colour key of the help panel's legend, typed at the program: it names
// the colour as the legend does (in the title's spelling, "grey"), and no two colours read
// alike. The legend prints Ctrl-P, light purple's key, as 'P'.
TEST(StatusTitle, NamesTheColourEachLegendKeyChose) {
    const struct {
        const char* key;
        const char* name;
    } legend[] = {
        {"b", "blue"},
        {"g", "green"},
        {"p", "purple"},
        {"r", "red"},
        {"w", "white"},
        {"y", "yellow"},
        {"d", "dark grey"},
        {"c", "cyan"},
        {"n", "brown"},
        {"Ctrl-b", "light blue"},
        {"Ctrl-g", "light green"},
        {"Ctrl-p", "light purple"},
        {"Ctrl-r", "light red"},
        {"l", "light grey"},
        {"Ctrl-c", "light cyan"},
    };
    std::set<std::string> titles;
    for (const auto& entry : legend) {
        SCOPED_TRACE(entry.key);
        const auto run = RunSession(entry.key);  // the key that ends the splash is a command
        const std::string title = StatusTitle(run->session->state(), Black);
        EXPECT_EQ(title.substr(0, title.find(" · ")), entry.name) << title;
        titles.insert(title);
    }
    EXPECT_EQ(titles.size(), std::size(legend));
}

// What the device is given is the session itself, reading the live state and background.
class RecordingDevice : public HeadlessDevice {
  public:
    void SetStatusSource(const StatusSource* source) override { source_ = source; }
    const StatusSource* source_ = nullptr;
};

TEST(StatusTitle, TheSessionHandsItsDeviceTheLiveStatusAndTakesItBack) {
    RecordingDevice device;
    {
        Session session(device, KEYPAINT_BUILD_DIR);
        ASSERT_NE(device.source_, nullptr);
        ASSERT_EQ(session.graph().Open(KEYPAINT_BUILD_DIR), GraphOk);
        PaintState& s = session.state();
        s.DrawColor = 14;
        s.LineWidth = 9;
        s.LineStyle = 3;
        s.Step = 4;
        s.PenDown = false;
        session.graph().SetBkColor(2);
        EXPECT_EQ(device.source_->Status(),
                  "yellow · width 9 · dashed · step 4 · pen up · background green");
        s.EraseMode = true;
        EXPECT_EQ(device.source_->Status().substr(0, 5), "erase");
    }
    EXPECT_EQ(device.source_, nullptr);
}

}  // namespace
