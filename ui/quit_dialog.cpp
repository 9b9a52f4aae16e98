// The quit dialog reads single bytes without extended-key handling, so an extended key's scan
// code can answer it (Shift-F6 is 'Y', Alt-2 'y', Alt-F7 'n').
#include "ui/quit_dialog.h"

#include "core/beep.h"
#include "core/viewports.h"
#include "platform/device/console.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"
#include "ui/dialog.h"

namespace {
constexpr const char* Question = "Really Quit? (Y/N)";
}  // namespace

std::string QuitDialogWords() {
    return Question;
}

void ConfirmQuit(PaintState& s) {
    const int x1 = s.ScreenMaxX / 2 - 130;
    const int y1 = s.ScreenMaxY / 2 + 50;
    s.DialogBox = {x1, y1, s.ScreenMaxX - x1, y1 + 50};
    s.DialogCaption = {Question, x1 + 34, y1 + 8, GothicFont, 0, 3, Red};

    UseFullScreen(s);
    // Without a buffer for what the box covers, the question is asked with a beep instead, so
    // Y still quits and N leaves the picture as it was.
    const bool shown = OpenDialog(s, s.DialogBox, SolidFill, White, LightGray, DarkGray,
                                  s.DialogImage, s.DialogCaption);
    if (!shown) Beep(s);
    s.Gfx->SetLineStyle(LineStyle::Solid, 0, 1);

    for (;;) {
        s.Key = s.Con->ReadKey();
        const bool yes = s.Key == 'y' || s.Key == 'Y';
        const bool no = s.Key == 'n' || s.Key == 'N';
        if ((yes || no) && shown)
            PressDialog(s, s.DialogBox, LightGray, DarkGray, SolidFill, s.DialogImage,
                        s.DialogCaption);
        if (yes) s.QuitRequested = true;
        if (yes || no) return;
    }
}
