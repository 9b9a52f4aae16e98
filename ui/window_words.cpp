// One phase, one window: the splash while starting, the help window, the quit dialog.
#include "ui/window_words.h"

#include "ui/extended_help.h"
#include "ui/quit_dialog.h"
#include "ui/splash.h"

std::string WindowWords(ProgramPhase phase) {
    switch (phase) {
        case ProgramPhase::Starting:
            return SplashWords();
        case ProgramPhase::HelpWindow:
            return ExtendedHelpWords();
        case ProgramPhase::QuitDialog:
            return QuitDialogWords();
        case ProgramPhase::Drawing:
            break;
    }
    return {};
}
