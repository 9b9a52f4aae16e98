// The title's pace: a change shows at once after a quiet spell, changes closer together wait
// for their turn (the last one always arrives), a notice stands for three seconds, and the
// journal's trouble stays for as long as it lasts.
#include "platform/devices/sdl/window_title.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = WindowTitle::Clock;

struct Words : StatusSource {
    std::string text = "white · width 2";
    std::string Status() const override { return text; }
};

struct Pace : ::testing::Test {
    Words status;
    WindowTitle title;
    Clock::time_point t0 = Clock::now();
    int wake = 0;

    void SetUp() override { title.SetSource(&status); }
    std::optional<std::string> At(Clock::duration since) { return title.Update(t0 + since, wake); }
};

TEST_F(Pace, AChangeShowsAtOnceAndNothingIsSetWhileItStaysTheSame) {
    EXPECT_EQ(At(0ms), "keypaint — white · width 2");
    EXPECT_EQ(wake, -1);
    EXPECT_EQ(At(1s), std::nullopt);
    EXPECT_EQ(wake, -1);  // waiting for a key wakes nobody
    status.text = "red · width 2";
    EXPECT_EQ(At(2s), "keypaint — red · width 2");
}

TEST_F(Pace, ChangesCloserThanAQuarterSecondWaitAndTheLastOneArrives) {
    At(0ms);
    status.text = "red";
    EXPECT_EQ(At(100ms), std::nullopt);
    EXPECT_EQ(wake, 150);
    status.text = "green";
    EXPECT_EQ(At(200ms), std::nullopt);
    EXPECT_EQ(wake, 50);
    EXPECT_EQ(At(250ms), "keypaint — green");
    EXPECT_EQ(wake, -1);
}

TEST_F(Pace, ANoticeShowsAtOnceForThreeSecondsThenTheStatusComesBack) {
    At(0ms);
    title.Notice("saved keypaint-1.png", t0 + 100ms);
    EXPECT_EQ(At(100ms), "keypaint — saved keypaint-1.png");
    EXPECT_EQ(wake, 3000);
    status.text = "red";  // the state changes under the notice
    EXPECT_EQ(At(2s), std::nullopt);
    EXPECT_EQ(wake, 1100);
    EXPECT_EQ(At(3100ms), "keypaint — red");
    EXPECT_EQ(wake, -1);
}

TEST_F(Pace, TheJournalsTroubleStandsBeforeTheStatusForAsLongAsItLasts) {
    At(0ms);
    title.SetTrouble("cannot write the journal: No space left on device");
    EXPECT_EQ(At(1s),
              "keypaint — cannot write the journal: No space left on device — white · "
              "width 2");
    title.Notice("saved keypaint-1.png", t0 + 2s);  // a notice still shows over it
    EXPECT_EQ(At(2s), "keypaint — saved keypaint-1.png");
    status.text = "red";
    EXPECT_EQ(At(5100ms), "keypaint — cannot write the journal: No space left on device — red");
    title.SetTrouble("");
    EXPECT_EQ(At(6s), "keypaint — red");
}

TEST_F(Pace, TheStatusIsReadAtMostEvery20MillisecondsAndAChangeStillArrives) {
    At(0ms);
    EXPECT_EQ(At(1s), std::nullopt);
    status.text = "red";
    EXPECT_EQ(At(1005ms), std::nullopt);  // read 5 ms ago: not read again yet
    EXPECT_EQ(wake, 15);                  // but the wait ends in time to read it
    EXPECT_EQ(At(1020ms), "keypaint — red");
    EXPECT_EQ(At(1030ms), std::nullopt);
    EXPECT_EQ(wake, 10);
    EXPECT_EQ(At(1040ms), std::nullopt);
    EXPECT_EQ(wake, -1);  // read, nothing new: nothing to wake for
}

TEST(WindowTitle, WithoutASourceItIsTheProgramsName) {
    WindowTitle title;
    int wake = 0;
    EXPECT_EQ(title.Update(Clock::now(), wake), "keypaint");
}

}  // namespace
