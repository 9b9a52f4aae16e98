// One pass per handled key. The end-of-pass read swallows the next byte: for a character key
// that is a whole keystroke (so a character key acts only every second press), for an extended
// key only its leading 0, so the scan code is read at the start of the next pass.
#include "shell/key_loop.h"

#include <optional>

#include "core/beep.h"
#include "draw/cursor_movement.h"
#include "draw/cursor_sprite.h"
#include "draw/keys.h"
#include "draw/stroke.h"
#include "platform/device/console.h"
#include "platform/device/device.h"
#include "platform/kernel/graph.h"
#include "ui/extended_help.h"
#include "ui/help_panel.h"
#include "ui/quit_dialog.h"

namespace {

struct ColourKey {
    std::uint8_t Key;
    int Colour;
};

constexpr ColourKey ColourTable[] = {
    {'b', 1}, {0x02, 9},   // Ctrl-B
    {'g', 2}, {0x07, 10},  // Ctrl-G
    {'c', 3}, {0x03, 11},  // Ctrl-C, and the break key
    {'r', 4}, {0x12, 12},  // Ctrl-R
    {'p', 5}, {0x10, 13},  // Ctrl-P
    {'n', 6}, {'l', 7},   {'d', 8}, {'y', 14}, {'w', 15},
};

constexpr int CentreDivisor = 2;

void ApplyColourKey(PaintState& s) {
    for (const ColourKey& c : ColourTable)
        if (c.Key == s.Key) s.DrawColor = c.Colour;
}

void CentreCursor(PaintState& s) {
    s.CursorX = s.MaxX / CentreDivisor;
    s.CursorY = s.MaxY / CentreDivisor;
}

void ClearScreenKey(PaintState& s) {
    if (s.PanelShown) {
        ToggleHelpPanel(s);
        s.Gfx->ClearViewPort();
        ToggleHelpPanel(s);
    } else {
        s.Gfx->ClearViewPort();
        ToggleHelpPanel(s);
    }
    CentreCursor(s);
}

void LowerStep(PaintState& s) {
    if (s.Step >= 4)
        s.Step -= 4;
    else if (s.Step >= 3)
        s.Step -= 3;
    else if (s.Step >= 2)
        s.Step -= 2;
    else
        Beep(s);
}

// Tells the device where the program is for as long as it lives, and that it is drawing again
// afterwards.
class Phase {
  public:
    Phase(PaintState& s, ProgramPhase phase) : con_(*s.Con) { con_.EnterPhase(phase); }
    ~Phase() { con_.EnterPhase(ProgramPhase::Drawing); }
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

  private:
    Console& con_;
};

// The kernel's settings the quit dialog changes.
struct KernelSettings {
    int Colour;
    LineSettings Line;
    FillSettings Fill;
    TextSettings Text;
    ViewPort View;
};

KernelSettings SaveSettings(const Graph& g) {
    return {g.GetColor(), g.GetLineSettings(), g.GetFillSettings(), g.GetTextSettings(),
            g.GetViewPort()};
}

void RestoreSettings(Graph& g, const KernelSettings& k) {
    g.SetColor(k.Colour);
    g.SetLineStyle(k.Line.Style, k.Line.Pattern, k.Line.Thickness);
    g.SetFillStyle(k.Fill.Pattern, k.Fill.Colour);
    g.SetTextStyle(k.Text.Font, k.Text.Direction, k.Text.Size);
    g.SetViewPort(k.View.X1, k.View.Y1, k.View.X2, k.View.Y2, k.View.Clip);
}

// The window's close button while drawing: the quit dialog, drawn and put away as ESC's. Y ends
// the program; N leaves everything as it was before the close, kernel settings included, so
// the keys read in here (which no journal keeps) change nothing a replay would see.
void AskBeforeClosing(PaintState& s) {
    const KernelSettings settings = SaveSettings(*s.Gfx);
    const std::uint8_t key = s.Key;
    const Box box = s.DialogBox;
    const Caption caption = s.DialogCaption;
    {
        Phase dialog(s, ProgramPhase::QuitDialog);
        ConfirmQuit(s);
    }
    if (s.QuitRequested) throw ProgramExit{0};
    RestoreSettings(*s.Gfx, settings);
    s.Key = key;
    s.DialogBox = box;
    s.DialogCaption = caption;
}

// A key read of the key loop; a close of the window in the meantime asks first.
std::uint8_t ReadLoopKey(PaintState& s, LoopRead read) {
    s.Waiting = read;
    for (;;) {
        if (const std::optional<std::uint8_t> key = s.Con->ReadKeyOrClose()) return *key;
        AskBeforeClosing(s);
    }
}

void RunCommandKey(PaintState& s) {
    switch (s.Key) {
        case keys::F1: {
            Phase help(s, ProgramPhase::HelpWindow);
            ShowExtendedHelp(s);
            break;
        }
        case keys::F2:
            s.Gfx->SetBkColor(NextRandom(s, s.Gfx->GetMaxColor()));
            break;
        case keys::F6:
            ToggleEraseMode(s);
            break;
        case keys::F7:
            s.PenDown = !s.PenDown;
            break;
        case keys::F10:
            s.CursorVisible = !s.CursorVisible;
            break;
        case keys::Delete:
            ClearScreenKey(s);
            break;
        case keys::Backspace:
            CentreCursor(s);
            break;
        case '=':
            s.Step += 1;
            break;
        case '+':
            s.Step += 4;
            break;
        case '-':
            if (s.Step >= 1)
                s.Step -= 1;
            else
                Beep(s);
            break;
        case '_':
            LowerStep(s);
            break;
        case keys::AltMinus:
        case keys::AltEquals:
            s.Step = 1;
            break;
        case 'x':
            ToggleHelpPanel(s);
            break;
        default:
            break;
    }
}

}  // namespace

int NextRandom(PaintState& s, int n) {
    s.RandomSeed = s.RandomSeed * 134775813u + 1u;
    return static_cast<int>((std::uint64_t{s.RandomSeed} * static_cast<std::uint32_t>(n)) >> 32);
}

void ToggleEraseMode(PaintState& s) {
    if (!s.EraseMode) {
        s.SavedPenDown = s.PenDown;
        s.SavedWidth = s.LineWidth;
        s.SavedColor = s.DrawColor;
        s.DrawColor = 0;
        s.PenDown = true;
        s.EraseMode = true;
    } else {
        s.PenDown = s.SavedPenDown;
        s.LineWidth = s.SavedWidth;
        s.DrawColor = s.SavedColor;
        s.EraseMode = false;
    }
}

void KeyLoop(PaintState& s) {
    s.Con->EnterPhase(ProgramPhase::Drawing);
    // A fresh program starts a pass; a state put back goes on in the read it was taken in, its
    // cursor already removed or put back as that read found it.
    LoopRead from = s.Waiting;
    while (!s.QuitRequested) {
        const bool passKey = from == LoopRead::PassStart || from == LoopRead::PassKey;
        if (from == LoopRead::PassStart && s.CursorVisible) PutCursorSprite(s);
        if (passKey) s.Key = ReadLoopKey(s, LoopRead::PassKey);
        if (from == LoopRead::ScanCode || (passKey && s.Key == 0))
            s.Key = ReadLoopKey(s, LoopRead::ScanCode);

        if (from != LoopRead::EndOfPass) {
            AdjustLineAttributes(s);
            MoveCursor(s);
            if (!s.EraseMode) ApplyColourKey(s);
            RunCommandKey(s);

            PlaceCursorSprite(s);
            if (s.CursorVisible) PutCursorSprite(s);
        }

        if (ReadLoopKey(s, LoopRead::EndOfPass) == keys::Esc) {
            Phase dialog(s, ProgramPhase::QuitDialog);
            ConfirmQuit(s);
        }
        from = LoopRead::PassStart;
    }
}
