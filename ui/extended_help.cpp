// The extended help window's layout and its blinking markers. The markers are drawn stroke by
// stroke with a pause before each, so the window keeps checking for a key every 160 ms.
#include "ui/extended_help.h"

#include "core/beep.h"
#include "platform/device/console.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
#include "ui/saved_region.h"

namespace {

constexpr int HintX = 140;
constexpr int MarkerPauseMs = 10;

struct HintLine {
    int Y;
    const char* Text;
};

constexpr const char* Title = "Extended Help Menu";
constexpr const char* Introduction[] = {"Here are some hints to help you",
                                        "better understand the program."};

constexpr HintLine Hints[] = {
    {150, "The caret symbol(^) means to hold down"},
    {160, "the control key with another key."},
    {175, "Use the keyboard Plus and Minus keys;"},
    {185, "the keypad keys give different codes."},
    {200, "To change colors, hold the appropriate key"},
    {210, "combination down for a moment.  This also"},
    {220, "applies to changing the pixel movement and"},
    {230, "for all keys other than function keys or ESC."},
    {245, "'Sh' means to hold down the"},
    {255, "SHIFT key with another key."},
};

// Just left of the first line of each hint.
constexpr Point Markers[] = {{133, 158}, {133, 183}, {133, 208}, {133, 253}};

}  // namespace

std::string ExtendedHelpWords() {
    // The lines run on as the window's sentences do; the title stands as a sentence of its own.
    std::string words = std::string(Title) + ".";
    for (const char* line : Introduction) words += std::string(" ") + line;
    for (const HintLine& hint : Hints) words += std::string(" ") + hint.Text;
    return words;
}

void ShowExtendedHelp(PaintState& s) {
    Graph& g = *s.Gfx;
    const Box& box = s.HelpBox;
    if (!SaveRegion(s, box.X1, box.Y1, box.X2, box.Y2, s.HelpImage)) {
        Beep(s);  // no window that could not give the picture back
        return;
    }

    g.SetColor(Black);
    g.SetFillStyle(SolidFill, Red);
    g.Bar(box.X1, box.Y1, box.X2, box.Y2);

    g.SetColor(Blue);
    g.SetTextStyle(BitmapFont, 0, 2);
    g.SetFillStyle(SolidFill, White);
    g.Bar(170, 85, 476, 110);
    g.OutTextXY(180, 90, Title);

    g.SetColor(Yellow);
    g.SetTextStyle(SerifFont, 0, 1);
    g.OutTextXY(172, 110, Introduction[0]);
    g.OutTextXY(176, 125, Introduction[1]);

    g.SetTextStyle(SmallFont, 0, 5);
    g.SetColor(White);
    for (const HintLine& hint : Hints) g.OutTextXY(HintX, hint.Y, hint.Text);

    const int textColour = g.GetColor();
    s.MarkerBackground = g.GetPixel(box.X1, box.Y1);
    while (!s.Con->KeyPressed()) {
        for (const Point& m : Markers) BlinkMarker(s, m.X, m.Y, Cyan, MarkerPauseMs);
    }

    g.SetColor(textColour);
    RestoreRegion(s, box.X1, box.Y1, box.X2, box.Y2, s.HelpImage);
}

void BlinkMarker(PaintState& s, int x, int y, int colour, int pauseMs) {
    Graph& g = *s.Gfx;
    // Every stroke passes through (x, y), so its pixel tells whether the star is on.
    g.SetColor(g.GetPixel(x, y) == colour ? s.MarkerBackground : colour);
    g.SetLineStyle(LineStyle::Solid, 0, 1);
    s.Con->Delay(pauseMs);
    g.Line(x - 3, y, x + 3, y);
    s.Con->Delay(pauseMs);
    g.Line(x, y - 3, x, y + 3);
    s.Con->Delay(pauseMs);
    g.Line(x - 2, y - 3, x + 2, y + 3);
    s.Con->Delay(pauseMs);
    g.Line(x - 2, y + 3, x + 2, y - 3);
}
