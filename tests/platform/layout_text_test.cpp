// The texts of the help panel, the splash screen, the help window and the quit dialog, drawn
// with their fonts, sizes and positions through the fonts the build makes: each stays inside
// its band or box, clear of its neighbours and of the frames and lines around it, and sits
// centred where its coordinates mean it to. The test also writes pictures of the layouts and
// of every glyph, with a list of the texts' ink boxes, to pictures/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/graph.h"
#include "platform/png_writer.h"
#include "tests/platform/canvas.h"
#include "tests/platform/ink.h"

namespace {

namespace fs = std::filesystem;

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

void BandOutline(Graph& g, int colour) {
    const Point band[] = {{1, 0}, {638, 0}, {638, 150}, {1, 150}};
    g.SetColor(colour);
    for (int i = 0; i < 4; ++i) {
        g.Line(band[i].X, band[i].Y, band[(i + 1) % 4].X, band[(i + 1) % 4].Y);
    }
}

void FilledBand(Graph& g, int outline, int fill) {
    const Point band[] = {{1, 0}, {638, 0}, {638, 150}, {1, 150}};
    g.SetColor(outline);
    g.SetFillStyle(SolidFill, fill);
    g.FillPoly(band);
}

Layout Panel() {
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

Layout Splash() {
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

Layout HelpWindow() {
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

Layout QuitDialog() {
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

// A text for the ink list: bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte >= 32 && byte < 127) {
            out += ch;
        } else {
            constexpr char Hex[] = "0123456789ABCDEF";
            out += {'\\', 'x', Hex[byte >> 4], Hex[byte & 15]};
        }
    }
    return out;
}

std::vector<Layout> AllLayouts() {
    return {Panel(), Splash(), HelpWindow(), QuitDialog()};
}

// A kernel opened on the build folder, so it has the fonts the build made.
class LayoutTexts : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk); }

    // A text drawn alone on a cleared screen.
    const Screen& Alone(const LayoutText& t, int dx = 0, int dy = 0) {
        g.ClearDevice();
        g.SetColor(15);
        g.SetTextStyle(t.Font, 0, t.Size);
        g.OutTextXY(t.X + dx, t.Y + dy, t.Text);
        return screen;
    }
    InkBox InkAlone(const LayoutText& t, int dx = 0, int dy = 0) { return InkOf(Alone(t, dx, dy)); }
    const LayoutText& Find(const Layout& layout, std::string_view text) {
        for (const LayoutText& t : layout.Texts) {
            if (t.Text == text) return t;
        }
        ADD_FAILURE() << "no text " << text;
        return layout.Texts.front();
    }

    Screen screen;
    Graph g{screen, nullptr};
};

TEST_F(LayoutTexts, EachStaysInsideItsBandOrBox) {
    for (const Layout& layout : AllLayouts()) {
        for (const LayoutText& t : layout.Texts) {
            SCOPED_TRACE(std::string(layout.Name) + ": \"" + t.Text + "\"");
            const InkBox ink = InkAlone(t);
            const auto [x1, y1, x2, y2] = t.Inside;
            EXPECT_TRUE(ink.Inside(x1, y1, x2, y2))
                << ink << " leaves x " << x1 << ".." << x2 << ", y " << y1 << ".." << y2;
        }
    }
}

TEST_F(LayoutTexts, NoneTouchesAnotherOrTheLinesAroundIt) {
    for (const Layout& layout : AllLayouts()) {
        std::vector<InkMask> texts, lines;
        for (const LayoutText& t : layout.Texts) texts.emplace_back(Alone(t));
        for (const Furniture& f : layout.Lines) {
            g.ClearDevice();
            f.Draw(g, 15);  // in white, so that black frames show in the mask too
            lines.emplace_back(screen);
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(std::string(layout.Name) + ": \"" + layout.Texts[i].Text + "\"");
            for (std::size_t j = i + 1; j < texts.size(); ++j) {
                EXPECT_FALSE(texts[i].Touches(texts[j]))
                    << "touches \"" << layout.Texts[j].Text << '"';
            }
            for (std::size_t j = 0; j < lines.size(); ++j) {
                EXPECT_FALSE(texts[i].Touches(lines[j])) << "touches the " << layout.Lines[j].Name;
            }
        }
    }
}

TEST_F(LayoutTexts, SitCentredWhereTheirCoordinatesMeanThem) {
    // The quit caption in the middle of its box, and still inside the bevel when the pressed
    // box draws it one pixel down and right.
    const Layout quit = QuitDialog();
    const LayoutText& caption = quit.Texts.front();
    const InkBox ink = InkAlone(caption);
    EXPECT_NEAR(ink.CentreX(), (DialogBox.X1 + DialogBox.X2) / 2.0, 1.5) << ink;
    EXPECT_NEAR(ink.CentreY(), (DialogBox.Y1 + DialogBox.Y2) / 2.0, 1.5) << ink;
    EXPECT_TRUE(InkAlone(caption, 1, 1)
                    .Inside(InsideBevel.X1, InsideBevel.Y1, InsideBevel.X2, InsideBevel.Y2));

    // The splash notice across the band.
    const InkBox notice = InkAlone(Splash().Texts.front());
    EXPECT_NEAR(notice.CentreX(), (Band.X1 + Band.X2) / 2.0, 3) << notice;

    // The help window's two opening lines centred on the title bar above them.
    const Layout help = HelpWindow();
    for (const char* line : {"Here are some hints to help you", "better understand the program."}) {
        const InkBox box = InkAlone(Find(help, line));
        EXPECT_NEAR(box.CentreX(), (TitleBar.X1 + TitleBar.X2) / 2.0, 3) << line << ": " << box;
    }

    // "-COLORS-" over the legend's three columns, and the two "OPTIONS:" level with the title.
    const Layout panel = Panel();
    InkBox legend;
    for (const LayoutText& t : panel.Texts) {
        if (t.Inside.Y1 == Legend1.Y1 && t.Font == 2) {
            const InkBox box = InkAlone(t);
            legend.Add(box.X1, box.Y1);
            legend.Add(box.X2, box.Y2);
        }
    }
    const InkBox colours = InkAlone(Find(panel, "-COLORS-"));
    EXPECT_NEAR(colours.CentreX(), legend.CentreX(), 3) << colours << " over " << legend;
    const InkBox title = InkAlone(Find(panel, "KeSTRaV/DoRiM"));
    for (const LayoutText& t : panel.Texts) {
        if (std::string_view(t.Text) == "OPTIONS:") {
            EXPECT_NEAR(InkAlone(t).Y1, title.Y1, 1);
        }
    }
}

// Writes a picture of each layout, sheets of every glyph, and the ink box of every text, for
// a person to look at.
TEST_F(LayoutTexts, PicturesToLookAt) {
    const fs::path folder = fs::path(KEYPAINT_BUILD_DIR) / "pictures";
    fs::create_directories(folder);
    std::ofstream inks(folder / "layout-ink.txt");
    for (const Layout& layout : AllLayouts()) {
        for (const LayoutText& t : layout.Texts) {
            inks << layout.Name << "  font " << t.Font << " size " << t.Size << " at " << t.X << ","
                 << t.Y << "  \"" << Printable(t.Text) << "\"  ink " << InkAlone(t) << '\n';
        }
        g.ClearDevice();
        layout.Background(g);
        for (const Furniture& f : layout.Lines) f.Draw(g, f.Colour);
        for (const LayoutText& t : layout.Texts) {
            g.SetColor(t.Colour);
            g.SetTextStyle(t.Font, 0, t.Size);
            g.OutTextXY(t.X, t.Y, t.Text);
        }
        EXPECT_TRUE(
            WritePng((folder / ("layout-" + std::string(layout.Name) + ".png")).string(), screen));
    }

    // Font 0's 256 glyphs at size 2, sixteen to a row.
    g.ClearDevice();
    g.SetColor(15);
    g.SetTextStyle(0, 0, 2);
    for (int code = 0; code < 256; ++code) {
        const char ch = static_cast<char>(code);
        g.OutTextXY(16 + (code % 16) * 36, 16 + (code / 16) * 28, std::string_view(&ch, 1));
    }
    EXPECT_TRUE(WritePng((folder / "font-0.png").string(), screen));

    // Every glyph of each stroked face at sizes 4 and 7.
    for (int font = 1; font <= 4; ++font) {
        g.ClearDevice();
        g.SetColor(15);
        int y = 4;
        for (const int size : {4, 7}) {
            g.SetTextStyle(font, 0, size);
            for (int row = 0; row < 4; ++row) {
                std::string line;
                for (int code = 32 + row * 24; code < 32 + (row + 1) * 24 && code < 128; ++code) {
                    line += static_cast<char>(code);
                }
                if (row == 3) line += '\xE1';
                g.OutTextXY(8, y, line);
                y += g.TextHeight(line);
            }
        }
        EXPECT_TRUE(
            WritePng((folder / ("font-" + std::to_string(font) + ".png")).string(), screen));
    }
}

}  // namespace
