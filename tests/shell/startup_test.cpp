// Start-up and shutdown of the whole program: the failure message, the start values, the
// splash key becoming the first command, and the exit code.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/driver_file.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"

namespace {

constexpr const char* FailureLines =
    "Program terminated!  Either the driver is not in this\n"
    "directory, or you don't have a vga monitor.\n";

std::filesystem::path EmptyFolder(const char* name) {
    static const TempFolder root;  // this run's own, removed when the tests end
    auto dir = root.Path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(StartUp, WithoutADriverPrintsTwoLinesPausesAndExitsWithZero) {
    const auto dir = EmptyFolder("keypaint-no-driver");
    auto broken = EmptyFolder("keypaint-bad-driver");
    WriteFile(broken / "vga.drv", "not a driver\n");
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

std::string BuiltFile(const char* name) {
    return ReadFile(std::filesystem::path(KEYPAINT_BUILD_DIR) / name);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

constexpr const char* DataFiles[] = {"vga.drv", "triplex.jhf", "small.jhf", "sans.jhf",
                                     "gothic.jhf"};

// A folder holding copies of the built driver and fonts.
std::filesystem::path DataFolder(const char* name) {
    const auto dir = EmptyFolder(name);
    for (const char* f : DataFiles) WriteFile(dir / f, BuiltFile(f));
    return dir;
}

// One way a data file is refused, and the reason the program gives: the file replaced by
// `text`, or by a folder of its name, or left out.
enum class Put { Text, Folder, Nothing };
struct Refusal {
    Put put;
    std::string text;
    const char* reason;
};

// Runs `script` on the built files with `file` put there as `refusal` says; `path` is where
// the file was.
std::unique_ptr<ScriptRun> RunRefused(const char* file, const Refusal& refusal,
                                      std::string_view script, std::string& path) {
    const auto dir = DataFolder("keypaint-refused");
    std::filesystem::remove(dir / file);
    if (refusal.put == Put::Text) WriteFile(dir / file, refusal.text);
    if (refusal.put == Put::Folder) std::filesystem::create_directory(dir / file);
    path = (dir / file).string();
    return RunSession(script, dir.string());
}

TEST(StartUp, ARefusedDriverFileIsToldWithItsReasonBesideTheTwoLines) {
    const std::string real = BuiltFile("vga.drv");
    ASSERT_FALSE(real.empty());
    const Refusal refusals[] = {
        {Put::Nothing, "", "is missing"},
        {Put::Folder, "", "is a folder, not a file"},
        {Put::Text, real + std::string(DriverFileMaxBytes, '#'), "is larger than 65536 bytes"},
        {Put::Text, "", "is not valid: line 1: it does not start with \"keypaint-driver 1\""},
        {Put::Text, Replaced(real, "keypaint-driver 1", "keypaint-driver 2"),
         "is not valid: line 1: it does not start with \"keypaint-driver 1\""},
        {Put::Text, Replaced(real, "# The display", std::string("#\x01 The display")),
         "is not valid: line 2: byte 0x01 is not text"},
        {Put::Text, Replaced(real, "mode 640 480 16", "mode 800 600 16"),
         "is not valid: line 4: \"800\" where \"640\" belongs"},
        {Put::Text, Replaced(real, "0x555555", "0x55555G"),
         "is not valid: line 14: \"0x55555G\" is not colour 8 (0xRRGGBB)"},
        {Put::Text, Replaced(real, "0xFFFFFF  # 15 white\nend", "end"),
         "is not valid: line 21: \"end\" is not colour 15 (0xRRGGBB)"},
        {Put::Text, Replaced(real, "\nend", "\n"),
         "is not valid: line 23: the file ends where \"end\" belongs"},
        {Put::Text, real + "more\n", "is not valid: line 23: \"more\" after \"end\""},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.reason);
        std::string path;
        const auto run = RunRefused("vga.drv", refusal, "r", path);
        EXPECT_EQ(run->exitCode, 0);
        EXPECT_EQ(run->events.str(), FailureLines);  // the program's own lines, unchanged
        EXPECT_EQ(run->device.Reports(),
                  std::vector<std::string>{"the display driver " + path + " " + refusal.reason});
    }
}

TEST(StartUp, AFontReplacedByTheBuiltInFaceIsToldWithItsReason) {
    const std::string real = BuiltFile("small.jhf");
    ASSERT_FALSE(real.empty());
    const Refusal refusals[] = {
        {Put::Nothing, "", "is missing"},
        {Put::Folder, "", "is a folder, not a file"},
        {Put::Text, real + std::string(1 << 20, '#'), "is larger than 1048576 bytes"},
        {Put::Text, "hello\n",
         "is not a font file: line 1: it does not start with \"keypaint-stroke-font 1\""},
        {Put::Text, Replaced(real, "scale ", "scale -"),
         "is not valid: line 6: no \"scale SX SY\" (1..10000)"},
        {Put::Text, real.substr(0, real.rfind('\n', real.size() / 2) + 1),
         "is not valid: it ends after 45 of its 97 glyphs"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.reason);
        std::string path;
        const auto run = RunRefused("small.jhf", refusal, "r Right", path);
        EXPECT_TRUE(run->ended);  // the program runs on
        EXPECT_EQ(run->events.str().find("Program terminated"), std::string::npos);
        EXPECT_EQ(run->device.Reports(),
                  std::vector<std::string>{"the font " + path + " " + refusal.reason +
                                           "; its text is drawn in the built-in 8x8 face"});
    }
    // The built files themselves are taken without a word.
    EXPECT_TRUE(RunSession("r")->device.Reports().empty());
}

// Opening takes a face parsed before while its file is unchanged; a file written again in
// the same place, good or bad, is read again.
TEST(StartUp, AFontWrittenAgainIsReadAgain) {
    const std::string real = BuiltFile("sans.jhf");
    ASSERT_FALSE(real.empty());
    const auto dir = DataFolder("keypaint-font-again");
    const auto sans = dir / "sans.jhf";
    EXPECT_TRUE(RunSession("r", dir.string())->device.Reports().empty());
    WriteFile(sans, real.substr(0, real.size() / 2));
    EXPECT_EQ(RunSession("r", dir.string())->device.Reports().size(), 1u);
    WriteFile(sans, real);
    EXPECT_TRUE(RunSession("r", dir.string())->device.Reports().empty());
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
