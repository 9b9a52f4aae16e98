// What the Pictures screen lists: the kept sessions, newest first, with the session being drawn
// first of all, each with its journal's stamp as it was read and its small picture when the
// cache holds one made of that journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/small_picture.h"
#include "platform/journal/sessions.h"

struct PictureEntry {
    KeptSession Session;
    JournalStamp Stamp;                   // the journal as it was when listed
    std::optional<SmallPicture> Picture;  // none: none kept for this journal (yet)
    bool Unmade = false;                  // a replay could make none
    // Why it cannot be opened, in a few words, when it can be read but not opened ("too many
    // keys"): no picture is shown or made for it.
    std::string CannotOpen;
    bool Current = false;  // the session being drawn in this window
};

// The sessions in `folder`; the one journaling to `currentJournal` (empty: none) comes first.
std::vector<PictureEntry> ListPictures(const std::string& folder,
                                       const std::string& currentJournal);

// The stamp of the journal at `path` now (of its first `upTo` bytes, when given: what a picture
// taken then was made of), or nothing when it cannot be read.
std::optional<JournalStamp> StampOfJournal(const std::string& path,
                                           std::optional<std::uint64_t> upTo = std::nullopt);
