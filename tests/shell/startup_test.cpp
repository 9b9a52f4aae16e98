// Start-up and shutdown of the whole program: the failure message, the start values, the
// splash key becoming the first command, and the exit code.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/headless.h"

namespace {

constexpr const char* FailureLines =
    "Program terminated!  Either the driver is not in this\n"
    "directory, or you don't have a vga monitor.\n";

std::filesystem::path EmptyFolder(const char* name) {
    auto dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(StartUp, WithoutADriverPrintsTwoLinesPausesAndExitsWithZero) {
    const auto dir = EmptyFolder("keypaint-no-driver");
    auto broken = EmptyFolder("keypaint-bad-driver");
    std::ofstream(broken / "vga.drv") << "not a driver\n";
    for (const auto& folder : {dir, broken}) {
        SCOPED_TRACE(folder.string());
        auto run = RunSession("r", folder.string());
        EXPECT_FALSE(run->ended);
        EXPECT_EQ(run->exitCode, 0);
        EXPECT_EQ(run->events.str(), FailureLines);
        EXPECT_EQ(run->device.Now(), 300);
        EXPECT_FALSE(run->device.WasOpened());  // no window ever appeared
    }
}

TEST(StartUp, WithoutADisplayPrintsTheSameLines) {
    auto run = RunSession("r", KEYPAINT_BUILD_DIR, /*display=*/false);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_EQ(run->events.str(), FailureLines);
    EXPECT_FALSE(run->device.IsOpen());
}

volatile std::sig_atomic_t BreaksSeen = 0;
extern "C" void CountBreak(int) {
    BreaksSeen = BreaksSeen + 1;
}

TEST(StartUp, TheBreakKeyIsIgnoredAndThePreviousHandlerPutBack) {
    std::signal(SIGINT, CountBreak);
    {
        BreakKeyIgnored ignored;
        std::raise(SIGINT);  // would end the test program if it were not handled
        EXPECT_EQ(BreaksSeen, 0);
    }
    std::raise(SIGINT);
    EXPECT_EQ(BreaksSeen, 1);
    std::signal(SIGINT, SIG_DFL);
}

TEST(StartUp, AssignsTheStartValues) {
    Headless h;
    const PaintState& s = h.state;
    EXPECT_EQ(s.CursorX, 319);
    EXPECT_EQ(s.CursorY, 200);
    EXPECT_EQ(s.MinX, 1);
    EXPECT_EQ(s.MinY, 1);
    EXPECT_EQ(s.MaxX, 638);
    EXPECT_EQ(s.MaxY, 479);
    EXPECT_EQ(s.ScreenMaxX, 639);
    EXPECT_EQ(s.ScreenMaxY, 479);
    EXPECT_EQ(s.Step, 1);
    EXPECT_EQ(s.DrawColor, 15);
    EXPECT_EQ(s.LineWidth, 2);
    EXPECT_EQ(s.LineStyle, 0);
    EXPECT_TRUE(s.PenDown);
    EXPECT_TRUE(s.CursorVisible);
    EXPECT_TRUE(s.PanelShown);
    EXPECT_FALSE(s.PanelSaved);
    EXPECT_FALSE(s.EraseMode);
    EXPECT_EQ(s.LastOrientation, Orientation::Nowhere);
    EXPECT_EQ(s.HelpBox.X1, 125);
    EXPECT_EQ(s.HelpBox.Y2, 410);
}

TEST(StartUp, TheKeyThatEndsTheSplashIsTheFirstCommand) {
    // r ends the splash and makes the pen red; the Right that follows draws in red.
    auto run = RunSession("r Right Right Right Right Right Right");
    ASSERT_TRUE(run->ended);
    EXPECT_EQ(run->screen().At(319, 200), 4);
    EXPECT_EQ(run->screen().At(319, 199), 4);
    EXPECT_EQ(run->screen().At(319, 201), 4);
}

TEST(StartUp, QuittingClosesGraphicsSilencesTheSpeakerAndExitsWithZero) {
    auto run = RunSession("Space Esc y");
    EXPECT_FALSE(run->ended);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_FALSE(run->device.IsOpen());
    ASSERT_FALSE(run->device.Tones().empty());
    EXPECT_EQ(run->device.Tones().back().Hertz, 0);
}

}  // namespace
