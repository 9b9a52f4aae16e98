// The texts of the help panel, the splash screen, the help window and the quit dialog, drawn
// with their fonts, sizes and positions through the fonts the build makes: each stays inside
// its band or box, clear of its neighbours and of the frames and lines around it, and sits
// centred where its coordinates mean it to. Pictures of the layouts for a person to look at are
// made by the layout-pictures target.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/graph.h"
#include "tests/platform/kernel/canvas.h"
#include "tests/platform/kernel/ink.h"
#include "tests/platform/kernel/layouts.h"

namespace {

using namespace layouts;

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

}  // namespace
