// The window's history on the headless device, keys typed as a person would: each step shows the
// moment it names above the line and in the title, Enter hands that moment to draw from, a
// refusal is a line that stays, and the session's screen is given back exactly however it ends.
#include "shell/history_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "tests/headless.h"

namespace {

constexpr int LineTop = ScreenHeight - 12;

// What the person saw, and what the title said, when each key was read.
class Watcher : public DeviceFilter {
  public:
    Watcher(HeadlessDevice& keys, const Screen& screen, const HistoryTitle& title)
        : DeviceFilter(keys), keys_(keys), screen_(screen), title_(title) {}
    // Once a keystroke: an arrow's scan code is read after its 0.
    KeyUnit ReadUnit() override {
        if (!midKey_) {
            seen.push_back(std::make_unique<Screen>(screen_));
            titles.push_back(title_.Words);
        }
        if (closeWhenDone && keys_.BytesWaiting() == 0) return {.Close = true};
        const KeyUnit unit = DeviceFilter::ReadUnit();
        midKey_ = !midKey_ && unit.Byte == 0 && unit.Edit == HistoryEdit::NoEdit;
        return unit;
    }
    std::vector<std::unique_ptr<Screen>> seen;
    std::vector<std::string> titles;
    bool closeWhenDone = false;  // the window's close button, once the keys are read

  private:
    HeadlessDevice& keys_;
    bool midKey_ = false;
    const Screen& screen_;
    const HistoryTitle& title_;
};

bool SameAboveTheLine(const Screen& a, const Screen& b) {
    for (int y = 0; y < LineTop; ++y)
        for (int x = 0; x < ScreenWidth; ++x)
            if (a.At(x, y) != b.At(x, y)) return false;
    return a.Background == b.Background;
}

struct Drawing {
    std::unique_ptr<ScriptRun> live =
        RunSession("Space Right*20 F7 Down*30 r r F2 Left*10 F1 w Delete Up*5");
    HistoryMoments moments{live->session->history().Record(), KEYPAINT_BUILD_DIR};
    HeadlessDevice keys;
    HistoryTitle title;
    // The screen the history is drawn over: the session's own, with its change count.
    std::unique_ptr<Screen> screen = std::make_unique<Screen>(live->screen());
    Watcher watcher{keys, *screen, title};
    std::vector<std::size_t> asked;  // the moments drawn from

    bool Show(const std::string& script, std::string refusal = "") {
        keys.Type(script);
        return ShowHistory(watcher, *screen, moments, KEYPAINT_BUILD_DIR, title,
                           [&](std::size_t at) {
                               asked.push_back(at);
                               return refusal;
                           });
    }
};

TEST(HistoryView, EachStepShowsItsMomentAndEscGivesTheScreenBack) {
    Drawing d;
    const Screen before = *d.screen;
    const std::uint64_t version = d.screen->Version;
    EXPECT_FALSE(d.Show("Left Left Right Home End Left Esc"));
    const std::size_t last = d.moments.Last();
    const std::size_t back1 = d.moments.Before(last), back2 = d.moments.Before(back1);
    const std::size_t expected[] = {last, back1, back2, back1, 0, last, back1};
    ASSERT_EQ(d.watcher.seen.size(), std::size(expected));
    auto moment = std::make_unique<Screen>();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(d.moments.Show(expected[i], *moment));
        EXPECT_TRUE(SameAboveTheLine(*d.watcher.seen[i], *moment));
        EXPECT_EQ(d.watcher.titles[i], "History, " + MomentText(expected[i], last));
    }
    EXPECT_TRUE(*d.screen == before);
    EXPECT_EQ(d.screen->Version, version) << "the change count the history counts as work too";
    EXPECT_TRUE(d.asked.empty());
}

TEST(HistoryView, EnterDrawsFromTheMomentShownAndARefusalStaysOnTheLine) {
    {
        Drawing d;
        const Screen before = *d.screen;
        EXPECT_TRUE(d.Show("Left Left Enter"));
        EXPECT_EQ(d.asked,
                  std::vector<std::size_t>{d.moments.Before(d.moments.Before(d.moments.Last()))});
        EXPECT_TRUE(*d.screen == before);
    }
    {
        Drawing d;
        const Screen before = *d.screen;
        EXPECT_FALSE(d.Show("Home Enter Right Esc", "The disk has not taken the last keys."));
        EXPECT_EQ(d.asked, std::vector<std::size_t>{0});
        ASSERT_EQ(d.watcher.seen.size(), 4u);
        const auto yellowOnTheLine = [](const Screen& s) {
            for (int x = 0; x < ScreenWidth; ++x)
                for (int y = LineTop; y < ScreenHeight; ++y)
                    if (s.At(x, y) == Yellow) return true;
            return false;
        };
        EXPECT_FALSE(yellowOnTheLine(*d.watcher.seen[1]));
        EXPECT_TRUE(yellowOnTheLine(*d.watcher.seen[2])) << "the reason, after Enter";
        EXPECT_FALSE(yellowOnTheLine(*d.watcher.seen[3])) << "gone with the next key";
        EXPECT_TRUE(*d.screen == before);
    }
}

TEST(HistoryView, TheWindowsCloseEndsItWithTheScreenGivenBack) {
    Drawing d;
    const Screen before = *d.screen;
    d.watcher.closeWhenDone = true;
    EXPECT_THROW(d.Show("Left"), ProgramExit);
    EXPECT_TRUE(*d.screen == before);
}

}  // namespace
