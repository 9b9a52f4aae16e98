// The fixed layouts of the program (the help panel, the splash screen, the help window, the
// quit dialog) as the layout tests see them: each text with its font, size, place, colour and
// the area its ink must stay in, and the lines and frames no text may touch. The layout tests
// check them; the layout-pictures program draws them for a person to look at.
#pragma once

#include <functional>
#include <vector>

#include "platform/kernel/graph.h"

namespace layouts {

struct Area {
    int X1, Y1, X2, Y2;
};

struct LayoutText {
    const char* Text;
    int Font, Size, X, Y, Colour;
    Area Inside;  // where its ink must stay
};

// A line or frame of a layout that no text may touch, drawn in a given colour.
struct Furniture {
    const char* Name;
    int Colour;
    std::function<void(Graph&, int colour)> Draw;
};

struct Layout {
    const char* Name;
    std::function<void(Graph&)> Background;  // the fills under everything
    std::vector<Furniture> Lines;
    std::vector<LayoutText> Texts;
};

// The help panel: a yellow band over rows 0..150 outlined in blue, the title frames, the
// legend's column lines.
constexpr Area Band{2, 1, 637, 149};
constexpr Area TitleFrame{141, 7, 464, 55};  // inside the innermost frame (140,6)-(465,56)
constexpr Area LeftColumn{2, 1, 129, 149};   // left of the frame and the line at x 130
constexpr Area RightColumn{476, 1, 637, 149};
constexpr Area UnderFrames{131, 61, 474, 149};
constexpr Area Legend1{131, 61, 234, 149};
constexpr Area Legend2{236, 61, 354, 149};
constexpr Area Legend3{356, 61, 474, 149};
constexpr int LegendLines[] = {130, 235, 355, 475};

inline void BandOutline(Graph& g, int colour) {
    const Point band[] = {{1, 0}, {638, 0}, {638, 150}, {1, 150}};
    g.SetColor(colour);
    for (int i = 0; i < 4; ++i) {
        g.Line(band[i].X, band[i].Y, band[(i + 1) % 4].X, band[(i + 1) % 4].Y);
    }
}

inline void FilledBand(Graph& g, int outline, int fill) {
    const Point band[] = {{1, 0}, {638, 0}, {638, 150}, {1, 150}};
    g.SetColor(outline);
    g.SetFillStyle(SolidFill, fill);
    g.FillPoly(band);
}

inline Layout Panel() {
    Layout panel{"panel", [](Graph& g) { FilledBand(g, 1, 14); }, {}, {}};
    panel.Lines.push_back({"band outline", 1, BandOutline});
    panel.Lines.push_back({"title frames", 0, [](Graph& g, int colour) {
                               g.SetColor(colour);
                               g.Rectangle(130, 2, 475, 60);
                               g.Rectangle(135, 4, 470, 58);
                               g.Rectangle(140, 6, 465, 56);
                           }});
    panel.Lines.push_back({"legend lines", 0, [](Graph& g, int colour) {
                               g.SetColor(colour);
                               for (const int x : LegendLines) g.Line(x, 87, x, 145);
                           }});
    panel.Texts = {
        {"KeSTRaV/DoRiM", 0, 3, 151, 17, 4, TitleFrame},
        {"v2.0\xE1", 2, 4, 437, 38, 12, TitleFrame},
        {"Made by KeSTRaV & DoRiM.", 2, 4, 291, 45, 1, TitleFrame},
        {"OPTIONS:", 3, 3, 8, 5, 6, LeftColumn},
        {"OPTIONS:", 3, 3, 493, 5, 6, RightColumn},
        {"-COLORS-", 1, 2, 240, 57, 0, UnderFrames},
        {"Blue: 'b'", 2, 4, 140, 81, 9, Legend1},
        {"Green: 'g'", 2, 4, 140, 92, 9, Legend1},
        {"Purple: 'p'", 2, 4, 140, 103, 9, Legend1},
        {"Red: 'r'", 2, 4, 140, 114, 9, Legend1},
        {"White: 'w'", 2, 4, 140, 125, 9, Legend1},
        {"Yellow: 'y'", 2, 4, 140, 136, 9, Legend1},
        {"Dark Gray: 'd'", 2, 4, 245, 81, 9, Legend2},
        {"Cyan: 'c'", 2, 4, 245, 92, 9, Legend2},
        {"Brown: 'n'", 2, 4, 245, 103, 9, Legend2},
        {"Light Blue: '^b'", 2, 4, 365, 81, 9, Legend3},
        {"Light Green: '^g'", 2, 4, 365, 92, 9, Legend3},
        {"Light Purple: 'P'", 2, 4, 365, 103, 9, Legend3},
        {"Light Red: '^r'", 2, 4, 365, 114, 9, Legend3},
        {"Light Gray: 'l'", 2, 4, 365, 125, 9, Legend3},
        {"Light Cyan: '^c'", 2, 4, 365, 136, 9, Legend3},
        {"ESC=quit", 2, 4, 3, 35, 13, LeftColumn},
        {"BACKSPACE=goto middle", 2, 4, 3, 49, 13, LeftColumn},
        {"DELETE=clear screen", 2, 4, 3, 63, 13, LeftColumn},
        {"F2=change background", 2, 4, 3, 77, 13, LeftColumn},
        {"F4/Sh-F4=change", 2, 4, 3, 91, 13, LeftColumn},
        {"         line style", 2, 4, 3, 99, 13, LeftColumn},
        {"F5/Sh-F5=change", 2, 4, 3, 111, 13, LeftColumn},
        {"         line width", 2, 4, 3, 119, 13, LeftColumn},
        {"F6=toggle erase mode", 2, 4, 3, 131, 13, LeftColumn},
        {"F7=toggle drawing mode", 2, 4, 479, 35, 13, RightColumn},
        {"F10=toggle cursor", 2, 4, 479, 49, 13, RightColumn},
        {"PLUS/Sh-PLUS=raise cursor", 2, 4, 479, 63, 13, RightColumn},
        {"movement by 1 or 4 pixels", 2, 4, 479, 71, 13, RightColumn},
        {"MINUS/Sh-MINUS=lower cursor", 2, 4, 479, 85, 13, RightColumn},
        {"movement by 1 or 4 pixels", 2, 4, 479, 93, 13, RightColumn},
        {"ALT-MINUS/ALT-PLUS=reduce", 2, 4, 479, 107, 13, RightColumn},
        {"cursor movement to 1 pixel", 2, 4, 479, 115, 13, RightColumn},
        {"(not keyPAD plus or minus)", 2, 4, 479, 123, 0, RightColumn},
        {"  PRESS F1 FOR MORE HELP", 2, 4, 479, 139, 4, RightColumn},
    };
    return panel;
}

// The splash screen: a green band outlined in red, and a prompt box outlined in white.
constexpr Area PromptBox{101, 251, 529, 299};

inline Layout Splash() {
    Layout splash{"splash",
                  [](Graph& g) {
                      FilledBand(g, 4, 10);
                      const Point box[] = {{100, 250}, {530, 250}, {530, 300}, {100, 300}};
                      g.SetColor(15);
                      g.SetFillStyle(InterleaveFill, 11);
                      g.FillPoly(box);
                  },
                  {},
                  {}};
    splash.Lines.push_back({"band outline", 4, BandOutline});
    splash.Lines.push_back({"prompt box outline", 15, [](Graph& g, int colour) {
                                g.SetColor(colour);
                                g.Rectangle(100, 250, 530, 300);
                            }});
    splash.Texts = {
        {"This Is Not Shareware!", 1, 4, 145, 50, 4, Band},
        {"Press Any Key To Continue", 0, 2, 117, 270, 4, PromptBox},
    };
    return splash;
}

// The help window: a red box with a white title bar, and a star left of each hint.
constexpr Area TitleBar{170, 85, 476, 110};
constexpr Area UnderTitleBar{126, 112, 514, 409};  // inside the red box, clear of the bar
constexpr Point Markers[] = {{133, 158}, {133, 183}, {133, 208}, {133, 253}};
constexpr int MarkerReach = 3;

inline Layout HelpWindow() {
    Layout help{"help",
                [](Graph& g) {
                    g.SetFillStyle(SolidFill, 4);
                    g.Bar(125, 80, 515, 410);
                    g.SetFillStyle(SolidFill, 15);
                    g.Bar(170, 85, 476, 110);
                },
                {},
                {}};
    help.Lines.push_back({"markers", 3, [](Graph& g, int colour) {
                              g.SetColor(colour);
                              for (const Point& m : Markers) {
                                  g.Line(m.X - MarkerReach, m.Y, m.X + MarkerReach, m.Y);
                                  g.Line(m.X, m.Y - MarkerReach, m.X, m.Y + MarkerReach);
                                  g.Line(m.X - 2, m.Y - MarkerReach, m.X + 2, m.Y + MarkerReach);
                                  g.Line(m.X - 2, m.Y + MarkerReach, m.X + 2, m.Y - MarkerReach);
                              }
                          }});
    help.Texts = {
        {"Extended Help Menu", 0, 2, 180, 90, 1, TitleBar},
        {"Here are some hints to help you", 1, 1, 172, 110, 14, UnderTitleBar},
        {"better understand the program.", 1, 1, 176, 125, 14, UnderTitleBar},
        {"The caret symbol(^) means to hold down", 2, 5, 140, 150, 15, UnderTitleBar},
        {"the control key with another key.", 2, 5, 140, 160, 15, UnderTitleBar},
        {"Use the keyboard Plus and Minus keys;", 2, 5, 140, 175, 15, UnderTitleBar},
        {"the keypad keys give different codes.", 2, 5, 140, 185, 15, UnderTitleBar},
        {"To change colors, hold the appropriate key", 2, 5, 140, 200, 15, UnderTitleBar},
        {"combination down for a moment.  This also", 2, 5, 140, 210, 15, UnderTitleBar},
        {"applies to changing the pixel movement and", 2, 5, 140, 220, 15, UnderTitleBar},
        {"for all keys other than function keys or ESC.", 2, 5, 140, 230, 15, UnderTitleBar},
        {"'Sh' means to hold down the", 2, 5, 140, 245, 15, UnderTitleBar},
        {"SHIFT key with another key.", 2, 5, 140, 255, 15, UnderTitleBar},
    };
    return help;
}

// The quit dialog: a white box with a 4-pixel bevel, the caption inside the bevel.
constexpr Area DialogBox{189, 289, 450, 339};
constexpr int Bevel = 4;
constexpr Area InsideBevel{DialogBox.X1 + Bevel, DialogBox.Y1 + Bevel, DialogBox.X2 - Bevel,
                           DialogBox.Y2 - Bevel};

inline Layout QuitDialog() {
    return Layout{
        "quit",
        [](Graph& g) {
            const auto [x1, y1, x2, y2] = DialogBox;
            g.SetFillStyle(SolidFill, 15);
            g.Bar(x1, y1, x2, y2);
            const Point top[] = {{x1, y1}, {x2, y1}, {x2 - 3, y1 + 3}, {x1 + 3, y1 + 3}};
            const Point right[] = {{x2, y1}, {x2, y2}, {x2 - 3, y2 - 3}, {x2 - 3, y1 + 3}};
            const Point bottom[] = {{x1 + 3, y2 - 3}, {x2 - 3, y2 - 3}, {x2, y2}, {x1, y2}};
            const Point left[] = {{x1, y1}, {x1 + 3, y1 + 3}, {x1 + 3, y2 - 3}, {x1, y2}};
            const std::pair<std::span<const Point>, int> bands[] = {
                {top, 7}, {right, 8}, {bottom, 8}, {left, 7}};
            for (const auto& [band, colour] : bands) {
                g.SetColor(colour);
                g.SetFillStyle(SolidFill, colour);
                g.FillPoly(band);
            }
        },
        {},
        {{"Really Quit? (Y/N)", 4, 3, 223, 297, 4, InsideBevel}}};
}

inline std::vector<Layout> AllLayouts() {
    return {Panel(), Splash(), HelpWindow(), QuitDialog()};
}

}  // namespace layouts
