// Screenshots from the window: Print Screen saves the picture as shown into the user's pictures
// folder, named by date and time, never over a file that is there. The program itself loads and
// saves nothing; this is the window's own service to the person using it.
#pragma once

#include <ctime>
#include <string>

struct Screen;

// Where a user's folders are looked up: their home, $XDG_PICTURES_DIR and $XDG_CONFIG_HOME
// (empty when unset).
struct UserFolders {
    std::string Home;
    std::string PicturesDir;
    std::string ConfigHome;
};

// The places from this process's environment (the home falls back to the password entry).
UserFolders UserFoldersFromEnvironment();

// The pictures folder as xdg-user-dir finds it: $XDG_PICTURES_DIR if it is an absolute path,
// else the XDG_PICTURES_DIR line of user-dirs.dirs in the config folder (~/.config when
// $XDG_CONFIG_HOME is unset), else ~/Pictures.
std::string PicturesFolder(const UserFolders& folders);

// Called by the window on Print Screen. Writes folder/keypaint-YYYY-MM-DD-HHMMSS.png for the
// local time `when`, adding -1, -2, ... when that name is taken, and creates the folder if
// needed. Returns the file's path, or an empty string if nothing could be written.
std::string SaveScreenshot(const Screen& screen, const std::string& folder, const std::tm& when);
