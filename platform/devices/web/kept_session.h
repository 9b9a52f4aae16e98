// The page's kept session, seen from the program: the key script the page found in the
// browser's storage (or in a share link) for this tab, and the journal file through which every
// key read is handed to the page as the window writes it to disk. The page's script (store.js)
// keeps both in IndexedDB; this is the only way the C++ reaches them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The journal's path in the page's file system: a device whose every write goes straight to
// the session's record in the browser's storage, at the offset written.
inline constexpr const char* KeptJournalPath = "/journal.keys";

// The file holding the script to open on (the tab's kept session, or a share link's), when
// there is one.
std::optional<std::string> KeptScriptPath();

// The script was read: the session goes on from it. `rewritten` is the script as it goes on
// when something was left out of it (a quit at its end, a cut last word).
void KeptScriptTaken(const std::optional<std::string>& rewritten);

// The script cannot be opened on (`why`): the page drops it and the session starts afresh.
void KeptScriptRefused(std::string_view why);
