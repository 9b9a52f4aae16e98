// The window's history (F8): the drawing at any moment of its session, stepped through by the
// runs of keys undo takes back, drawn over the session's screen, which is given back exactly as
// it was. Left and Right step, Home and End go to the start and the end, Enter draws from the
// moment shown (a new session; the one drawn here is kept whole), ESC goes back.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/device/device.h"
#include "shell/history_moments.h"

struct Screen;

// What the window's title says while the history is up: the moment shown.
class HistoryTitle final : public StatusSource {
  public:
    std::string Status() const override { return Words; }
    std::string Words;
};

// Starts a session drawn from the first `at` keys, the one drawn here kept; the reason when it
// cannot (shown on the history's line, which stays up), or empty once it is ready.
using DrawFrom = std::function<std::string(std::size_t at)>;

// Shows the history on `screen` from its last moment and reads its keys from `keys` until ESC
// (false) or a session drawn from a moment is ready (true); the screen is given back as it was
// either way. The driver and the fonts are read from `dataDir`. A close of the window throws the
// device's ProgramExit.
bool ShowHistory(Device& keys, Screen& screen, const HistoryMoments& moments,
                 const std::string& dataDir, HistoryTitle& title, const DrawFrom& drawFrom);
