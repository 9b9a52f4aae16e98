// The room a kept session has for keys. A journal is opened again only while it holds at most
// MaxReplayedKeystrokes (journal_reader.h), so the journaling device takes no keystroke that
// would carry it past that: the picture is full, and says so. The last few places are kept for
// the help window and the quit dialog, so that one open as the drawing fills can still be
// answered and closed; the drawing itself stops KeystrokesForWindows short of the cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/journal/journal_reader.h"

constexpr std::int64_t KeystrokesForWindows = 10;
constexpr std::int64_t DrawingKeystrokes = MaxReplayedKeystrokes - KeystrokesForWindows;
// From this many keys left, the title says how many.
constexpr std::int64_t NearlyFullKeystrokes = 10000;

class KeystrokeBudget {
  public:
    // `used`: the keystrokes the journal holds already (KeystrokeCount of its steps).
    explicit KeystrokeBudget(std::int64_t used = 0) : used_(used) {}

    // Whether the next byte read is taken. A keystroke's first byte takes a place, an extended
    // key's scan code goes where its 0 went. `inWindow`: the help window or the quit dialog
    // reads it, which may use the places kept for them.
    bool TakeByte(std::uint8_t byte, bool inWindow);
    // The same for an undo or a redo.
    bool TakeEdit(bool inWindow);
    // True when the next keystroke would not be taken (nor the scan code of a 0 that was not).
    bool Full(bool inWindow) const;

    std::int64_t Used() const { return used_; }
    // The drawing's keys left: none once it is full.
    std::int64_t Left() const;
    // For the title: empty while far from full, "9990 keys left before this picture is full",
    // or "This picture is full: it takes no more keys" followed by "; " and `whatNext`.
    std::string Words(std::string_view whatNext) const;

  private:
    bool Fits(bool inWindow) const;

    std::int64_t used_;
    bool afterZero_ = false;     // the byte taken last was an extended key's 0
    bool droppingScan_ = false;  // the byte refused last was an extended key's 0
};
