// The comparison of two sessions' whole state, field by field.
#include "tests/same_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/kernel/graph.h"

// Checks two sessions against each other with expectations that do not stop the test, so one run
// reports every difference and not just the first. It goes from the pixels to the state record,
// then to the regions put aside, and last to the kernel's settings; the context heads each
// failure. The fields are listed by hand, so a field added to the state needs a line here too.
void ExpectSameProgram(Session& a, Session& b, const std::string& context) {
    SCOPED_TRACE(context);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not a dump of two
    // screens.
    EXPECT_TRUE(a.screen() == b.screen()) << "the pictures differ";
    const PaintState& s = a.state();
    const PaintState& t = b.state();
    // The four-iterator form of std::equal gives false for different lengths and does not read
    // past the shorter region.
    const auto same = [](const SavedRegion& x, const SavedRegion& y) {
        return x.Empty() == y.Empty() &&
               std::equal(x.Bytes().begin(), x.Bytes().end(), y.Bytes().begin(), y.Bytes().end());
    };
    // Position counts as well as size: X1 10 and X2 20 differ from 11 and 21.
    const auto sameBox = [](const Box& x, const Box& y) {
        return x.X1 == y.X1 && x.Y1 == y.Y1 && x.X2 == y.X2 && x.Y2 == y.Y2;
    };
    EXPECT_EQ(s.CursorX, t.CursorX);
    EXPECT_EQ(s.CursorY, t.CursorY);
    EXPECT_EQ(s.PrevX, t.PrevX);
    EXPECT_EQ(s.PrevY, t.PrevY);
    EXPECT_EQ(s.MinX, t.MinX);
    EXPECT_EQ(s.MinY, t.MinY);
    EXPECT_EQ(s.MaxX, t.MaxX);
    EXPECT_EQ(s.MaxY, t.MaxY);
    EXPECT_EQ(s.ScreenMaxX, t.ScreenMaxX);
    EXPECT_EQ(s.ScreenMaxY, t.ScreenMaxY);
    EXPECT_EQ(s.Step, t.Step);
    EXPECT_EQ(s.DrawColor, t.DrawColor);
    EXPECT_EQ(s.LineWidth, t.LineWidth);
    EXPECT_EQ(s.LineStyle, t.LineStyle);
    EXPECT_EQ(s.LinePattern, t.LinePattern);
    EXPECT_EQ(s.PenDown, t.PenDown);
    EXPECT_EQ(s.EraseMode, t.EraseMode);
    EXPECT_EQ(s.SavedPenDown, t.SavedPenDown);
    EXPECT_EQ(s.SavedWidth, t.SavedWidth);
    EXPECT_EQ(s.SavedColor, t.SavedColor);
    EXPECT_EQ(s.CursorVisible, t.CursorVisible);
    EXPECT_EQ(s.PanelShown, t.PanelShown);
    EXPECT_EQ(s.PanelSaved, t.PanelSaved);
    EXPECT_EQ(s.LastOrientation, t.LastOrientation);
    EXPECT_EQ(s.LastWidth, t.LastWidth);
    EXPECT_EQ(s.StrokeDone, t.StrokeDone);
    EXPECT_EQ(s.Key, t.Key);
    EXPECT_EQ(s.QuitRequested, t.QuitRequested);
    EXPECT_EQ(s.SpriteX, t.SpriteX);
    EXPECT_EQ(s.SpriteY, t.SpriteY);
    EXPECT_TRUE(sameBox(s.HelpBox, t.HelpBox)) << "the help window's box differs";
    EXPECT_TRUE(sameBox(s.DialogBox, t.DialogBox)) << "the dialog's box differs";
    EXPECT_EQ(s.DialogCaption.Text, t.DialogCaption.Text);
    EXPECT_EQ(s.DialogCaption.X, t.DialogCaption.X);
    EXPECT_EQ(s.DialogCaption.Y, t.DialogCaption.Y);
    EXPECT_EQ(s.DialogCaption.Font, t.DialogCaption.Font);
    EXPECT_EQ(s.DialogCaption.Direction, t.DialogCaption.Direction);
    EXPECT_EQ(s.DialogCaption.CharSize, t.DialogCaption.CharSize);
    EXPECT_EQ(s.DialogCaption.Color, t.DialogCaption.Color);
    EXPECT_EQ(s.MarkerBackground, t.MarkerBackground);
    EXPECT_EQ(s.RandomSeed, t.RandomSeed);
    EXPECT_EQ(s.Waiting, t.Waiting);
    // These bytes are not on the screen, so two equal pictures can still hide different regions.
    EXPECT_TRUE(same(s.PanelImage, t.PanelImage)) << "the picture under the panel differs";
    EXPECT_TRUE(same(s.HelpImage, t.HelpImage)) << "the picture under the help window differs";
    EXPECT_TRUE(same(s.DialogImage, t.DialogImage)) << "the picture under the dialog differs";
    EXPECT_TRUE(same(s.CursorSprite, t.CursorSprite));
    // The kernel holds a colour and line settings apart from the state record's own, so equal
    // records do not prove these equal.
    const Graph& g = a.graph();
    const Graph& h = b.graph();
    EXPECT_EQ(g.GetColor(), h.GetColor());
    EXPECT_TRUE(g.GetLineSettings() == h.GetLineSettings()) << "the kernel's line settings differ";
    EXPECT_TRUE(g.GetFillSettings() == h.GetFillSettings());
    EXPECT_TRUE(g.GetTextSettings() == h.GetTextSettings());
    EXPECT_TRUE(g.GetViewPort() == h.GetViewPort());
}
