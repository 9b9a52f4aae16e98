// A drawing's moments: the picture after any number of its keys, found the way undo finds one
// (the nearest checkpoint at or before it put back, the keys after it replayed unseen), and the
// keys up to a moment written as a journal, for a session drawn from there. The window's F8 and
// the page's history slider show moments through it; nothing here changes the session itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/history.h"
#include "platform/device/screen.h"

class HistoryMoments {
  public:
    // The moments of `record` (a running session's History::Record()) up to its present; the
    // driver and the fonts are read from `dataDir`, as the program reads them.
    HistoryMoments(HistoryRecord record, std::string dataDir);

    // The last moment: the keys the program had read when the record was taken.
    std::size_t Last() const { return record_.Present; }
    // One step back and one on from `at`, by the runs of one key that undo takes back and redo
    // puts back; 0 and Last() are the ends.
    std::size_t Before(std::size_t at) const;
    std::size_t After(std::size_t at) const;

    // Puts the picture after the first `at` keys (at most Last()) into `out`: its pixels, its
    // palette and its background. False, leaving `out` alone, when the program would not run.
    bool Show(std::size_t at, Screen& out) const;

    // The first `at` keys as the journal writes them, a pause before each key a help window
    // waited for, so that a replay of them, a resume and a time-lapse all reach that moment.
    std::string KeysUpTo(std::size_t at) const;
    // The same keys as a journal records them: each byte, with the pause before it.
    void TypeUpTo(std::size_t at,
                  const std::function<void(std::uint8_t byte, std::int64_t idleMs)>& type) const;
    // The history of those keys, for the journal that holds them alone (KeysUpTo after a
    // header), so that it opens at once from its checkpoints.
    HistoryRecord RecordUpTo(std::size_t at) const;

  private:
    HistoryRecord record_;
    std::string dataDir_;
};

// "key 1,200 of 3,400": the moment `at` of `last`, as the title and the page say it.
std::string MomentText(std::size_t at, std::size_t last);

// The comment line that says where a session drawn from another came from, with its newline:
// "# drawn from 2026-12-25-100803.keys at key 1,200 of 3,400".
std::string DrawnFromLine(const std::string& origin, std::size_t at, std::size_t last);
