// The user's own folders where keypaint keeps its files: the state (the session journals) and
// the cache (the undo history and the small pictures). Each is empty when there is none.
#pragma once

#include <string>

// $XDG_STATE_HOME/keypaint, or ~/.local/state/keypaint when that is unset or not an absolute
// path. Windows: %LOCALAPPDATA%/keypaint (the known folder, FOLDERID_LocalAppData).
std::string UserStateFolder();
// $XDG_CACHE_HOME/keypaint, or ~/.cache/keypaint. Windows: %LOCALAPPDATA%/keypaint/history.
std::string UserCacheFolder();
