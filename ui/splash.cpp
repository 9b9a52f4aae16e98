// The splash screen draws its outlines with the line settings the kernel opens with.
#include "ui/splash.h"

#include <array>

#include "core/beep.h"
#include "platform/device/console.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"

namespace {
constexpr int BeepAfterMs = 1000;
// Sleep between key checks, so the wait does not spin at full speed.
constexpr int PollMs = 1;
// Both strings are drawn by ShowSplash and joined by SplashWords, so an edit here changes the
// picture and the told words together.
constexpr const char* Notice = "This Is Not Shareware!";
constexpr const char* Prompt = "Press Any Key To Continue";
}  // namespace

std::string SplashWords() {
    // The first operand must be a std::string, since two char pointers cannot be added.
    return std::string(Notice) + " " + Prompt;
}

void ShowSplash(PaintState& s) {
    Graph& g = *s.Gfx;
    g.SetColor(Red);
    g.SetFillStyle(SolidFill, LightGreen);
    const std::array<Point, 4> band = {{{1, 0}, {638, 0}, {638, 150}, {1, 150}}};
    g.FillPoly(band);

    g.SetColor(Red);
    g.SetTextStyle(SerifFont, 0, 4);
    g.OutTextXY(145, 50, Notice);

    // The notice stands alone for 1000 ms before the beep and prompt; keys are not checked until
    // both are done.
    s.Con->Delay(BeepAfterMs);
    Beep(s);

    g.SetColor(White);
    g.SetFillStyle(InterleaveFill, LightCyan);
    const std::array<Point, 4> prompt = {{{100, 250}, {530, 250}, {530, 300}, {100, 300}}};
    g.FillPoly(prompt);

    g.SetColor(Red);
    g.SetTextStyle(BitmapFont, 0, 2);
    g.OutTextXY(117, 270, Prompt);

    while (!s.Con->KeyPressed()) s.Con->Delay(PollMs);

    g.ClearDevice();
}
