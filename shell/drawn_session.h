// A session drawn from a moment of another: a new journal in the sessions folder holding the
// other's keys up to that moment, after a line that names where they came from, and the history
// of those keys in the cache beside it, so that it opens at once. The other is left as it was.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "shell/history_moments.h"

struct DrawnSession {
    std::string Path;     // the new journal; empty when none could be made
    std::string Problem;  // why not, in a line
};

// Writes the journal of a session started at `started` from the first `at` keys of `moments`,
// which are the keys of the journal at `origin` (empty: a session that kept none).
DrawnSession WriteDrawnSession(const std::string& sessionsFolder, const std::tm& started,
                               const std::string& origin, const HistoryMoments& moments,
                               std::size_t at);
