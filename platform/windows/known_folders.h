// Windows' known folders (SHGetKnownFolderPath) as the program's paths: UTF-8, forward slashes.
#pragma once

#include <string>

// %LOCALAPPDATA%, the user's own folder for programs' data; empty when Windows has none.
std::string LocalAppDataFolder();
// The user's Pictures folder; empty when Windows has none.
std::string PicturesKnownFolder();
