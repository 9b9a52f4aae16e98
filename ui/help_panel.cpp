// The help panel's layout and its three states: shown but never hidden (start-up drew it on a
// cleared screen, so nothing lies under it), hidden, and shown over a saved picture.
#include "ui/help_panel.h"

#include <array>
#include <memory>

#include "core/viewports.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
#include "ui/saved_region.h"

namespace {

struct PlacedText {
    int X, Y;
    const char* Text;
    int Colour;
};

constexpr const char* Title = "KeSTRaV/DoRiM";
// "v2.0" and code page 437's sharp s.
constexpr const char Version[] = "v2.0\xE1";
constexpr const char* MakerLine = "Made by KeSTRaV & DoRiM.";

// Three columns, each starting 10 pixels right of a rule in RuleXs (130 to 140, 235 to 245, 355 to
// 365), with rows 11 pixels apart.
constexpr PlacedText Legend[] = {
    {140, 81, "Blue: 'b'", LightBlue},         {140, 92, "Green: 'g'", LightBlue},
    {140, 103, "Purple: 'p'", LightBlue},      {140, 114, "Red: 'r'", LightBlue},
    {140, 125, "White: 'w'", LightBlue},       {140, 136, "Yellow: 'y'", LightBlue},
    {245, 81, "Dark Gray: 'd'", LightBlue},    {245, 92, "Cyan: 'c'", LightBlue},
    {245, 103, "Brown: 'n'", LightBlue},       {365, 81, "Light Blue: '^b'", LightBlue},
    {365, 92, "Light Green: '^g'", LightBlue}, {365, 103, "Light Purple: 'P'", LightBlue},
    {365, 114, "Light Red: '^r'", LightBlue},  {365, 125, "Light Gray: 'l'", LightBlue},
    {365, 136, "Light Cyan: '^c'", LightBlue},
};

// The two columns lie outside the outer rules, at 3 and 479. A line that continues the one above
// sits 8 pixels below it, closer than a new entry does.
constexpr PlacedText KeySummary[] = {
    {3, 35, "ESC=quit", LightMagenta},
    {3, 49, "BACKSPACE=goto middle", LightMagenta},
    {3, 63, "DELETE=clear screen", LightMagenta},
    {3, 77, "F2=change background", LightMagenta},
    {3, 91, "F4/Sh-F4=change", LightMagenta},
    {3, 99, "         line style", LightMagenta},
    {3, 111, "F5/Sh-F5=change", LightMagenta},
    {3, 119, "         line width", LightMagenta},
    {3, 131, "F6=toggle erase mode", LightMagenta},
    {479, 35, "F7=toggle drawing mode", LightMagenta},
    {479, 49, "F10=toggle cursor", LightMagenta},
    {479, 63, "PLUS/Sh-PLUS=raise cursor", LightMagenta},
    {479, 71, "movement by 1 or 4 pixels", LightMagenta},
    {479, 85, "MINUS/Sh-MINUS=lower cursor", LightMagenta},
    {479, 93, "movement by 1 or 4 pixels", LightMagenta},
    {479, 107, "ALT-MINUS/ALT-PLUS=reduce", LightMagenta},
    {479, 115, "cursor movement to 1 pixel", LightMagenta},
    {479, 123, "(not keyPAD plus or minus)", Black},
    {479, 139, "  PRESS F1 FOR MORE HELP", Red},
};

// The legend's column rules.
constexpr int RuleXs[] = {130, 235, 355, 475};
constexpr int RuleTop = 87;
constexpr int RuleBottom = 145;

// Sets only the colour; the font is the caller's. The parameter is a reference to the array
// itself, so tables of different lengths both work.
void DrawTexts(PaintState& s, const auto& texts) {
    for (const PlacedText& t : texts) {
        s.Gfx->SetColor(t.Colour);
        s.Gfx->OutTextXY(t.X, t.Y, t.Text);
    }
}

}  // namespace

// Saves nothing of what it covers, so ToggleHelpPanel must call SaveRegion first. The colour,
// fill, line and text settings are left changed.
void DrawHelpPanel(PaintState& s) {
    Graph& g = *s.Gfx;
    // The coordinates below are the whole screen's, so a smaller viewport left active would shift
    // them.
    UseFullScreen(s);
    g.SetLineStyle(LineStyle::Solid, 0, 1);

    // The drawing colour gives the band its outline, the fill style its inside.
    g.SetColor(Blue);
    g.SetFillStyle(SolidFill, Yellow);
    const std::array<Point, 4> band = {
        {{1, PanelTop}, {638, PanelTop}, {638, PanelBottom}, {1, PanelBottom}}};
    g.FillPoly(band);

    // Each frame lies 5 pixels inside the last at the sides and 2 at top and bottom. The outermost
    // shares columns 130 and 475 with the outer legend rules.
    g.SetColor(Black);
    g.Rectangle(130, 2, 475, 60);
    g.Rectangle(135, 4, 470, 58);
    g.Rectangle(140, 6, 465, 56);

    g.SetColor(Red);
    g.SetTextStyle(BitmapFont, 0, 3);
    g.OutTextXY(151, 17, Title);

    g.SetColor(LightRed);
    g.SetTextStyle(SmallFont, 0, 4);
    g.OutTextXY(437, 38, Version);

    g.SetColor(Blue);
    g.OutTextXY(291, 45, MakerLine);

    g.SetColor(Brown);
    g.SetTextStyle(SansFont, 0, 3);
    g.OutTextXY(8, 5, "OPTIONS:");
    g.OutTextXY(493, 5, "OPTIONS:");

    g.SetColor(Black);
    g.SetTextStyle(SerifFont, 0, 2);
    g.OutTextXY(240, 57, "-COLORS-");
    for (int x : RuleXs) g.Line(x, RuleTop, x, RuleBottom);

    // The heading changed the font, so the small one is chosen again for both tables.
    g.SetTextStyle(SmallFont, 0, 4);
    DrawTexts(s, Legend);
    DrawTexts(s, KeySummary);

    s.PanelShown = true;
}

void ToggleHelpPanel(PaintState& s) {
    const int right = s.Gfx->GetMaxX();
    if (s.PanelShown) {
        // ClearViewPort clears the active viewport only, so the panel's area is chosen first to
        // spare the drawing below it.
        UsePanelArea(s);
        s.Gfx->ClearViewPort();
        // RestoreRegion returns to the full screen itself and frees the buffer; the other branch
        // has to set the viewport on its own.
        if (s.PanelSaved)
            RestoreRegion(s, 0, PanelTop, right, PanelBottom, s.PanelImage);
        else
            UseFullScreen(s);  // the first hide: nothing lies under the panel yet
        s.PanelShown = false;
    } else {
        UseFullScreen(s);
        // Without a buffer for the picture under it, the panel stays hidden.
        if (!SaveRegion(s, 0, PanelTop, right, PanelBottom, s.PanelImage)) return;
        // The band starts at column 1, so it would not by itself cover the full width that was
        // saved.
        UsePanelArea(s);
        s.Gfx->ClearViewPort();
        UseFullScreen(s);
        DrawHelpPanel(s);
    }
    // Set by the first hide. From then on a show from here has filled PanelImage before the next
    // hide restores it; a failed save returns with the panel still hidden.
    s.PanelSaved = true;
}

// Unlike RestoreRegion, this leaves PanelImage filled, so the real panel can still be hidden
// afterwards. It draws through a Graph of its own on `beneath`, and the state's viewport and
// colours stay untouched.
void PutBackBeneathPanel(const PaintState& s, Screen& beneath) {
    if (!s.PanelShown) return;
    Graph g(beneath, nullptr);
    g.SetViewPort(0, PanelTop, ScreenWidth - 1, PanelBottom, true);
    g.ClearViewPort();
    g.SetViewPort(0, 0, ScreenWidth - 1, ScreenHeight - 1, true);
    // XOR copies only because the rows were just cleared: a saved 4 over 0 gives 4, but over a
    // leftover 14 it would give 10.
    if (s.PanelSaved && !s.PanelImage.Empty())
        g.PutImage(0, PanelTop, s.PanelImage.Bytes(), PutOp::Xor);
}

// The panel is lifted off a copy, so `screen` keeps showing it. With the panel hidden the screen
// already is the drawing, and no copy is made.
SmallPicture SmallPictureBeneathPanel(const PaintState& s, const Screen& screen) {
    if (!s.PanelShown) return MakeSmallPicture(screen);
    const auto beneath = std::make_unique<Screen>(screen);
    PutBackBeneathPanel(s, *beneath);
    return MakeSmallPicture(*beneath);
}
