// The page's kept session, seen from the program: the key script the page found in the
// browser's storage (or in a share link) for this tab, and the journal file through which every
// key read is handed to the page as the window writes it to disk. The page's script (store.js)
// keeps both in IndexedDB, with the undo history kept for the session; this is the only way the
// C++ reaches them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The journal's path in the page's file system: a file whose every write goes straight to the
// session's record in the browser's storage, at the offset written, and whose reads read it.
inline constexpr const char* KeptJournalPath = "/journal.keys";

// The file holding the script to open on (the tab's kept session, or a share link's), when
// there is one.
std::optional<std::string> KeptScriptPath();

// Where the page puts the undo history it kept for that session (core/history_file.h's bytes),
// when it has one: the session then opens at its last checkpoint instead of replaying it all.
inline constexpr const char* KeptHistoryPath = "/open.history";

// The script was read: the session goes on from it. `rewritten` is the script as it goes on
// when something was left out of it (a quit at its end, a cut last word); `fromHistory` is how
// many of its keys the kept history stood for.
void KeptScriptTaken(const std::optional<std::string>& rewritten, std::uint64_t fromHistory);

// The session's undo history, for the page to keep beside its script.
void KeepHistory(std::span<const std::uint8_t> bytes);

// The script cannot be opened on (`why`): the page drops it and the session starts afresh.
void KeptScriptRefused(std::string_view why);
