// The user's own folders where keypaint keeps its files: the state (the session journals) and
// the cache (the undo history and the small pictures), each empty when there is none; and where
// the system's paths divide into folders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// $XDG_STATE_HOME/keypaint, or ~/.local/state/keypaint when that is unset or not an absolute
// path. Windows: %LOCALAPPDATA%/keypaint (the known folder, FOLDERID_LocalAppData).
std::string UserStateFolder();
// $XDG_CACHE_HOME/keypaint, or ~/.cache/keypaint. Windows: %LOCALAPPDATA%/keypaint/history.
std::string UserCacheFolder();

// Where the file's name starts in `path`, after its last folder: after the last '/' (on Windows,
// '/' or '\\'); npos when it names no folder.
std::size_t LastPathSeparator(std::string_view path);
