// Screenshots from the window: Print Screen saves the picture as shown into the user's pictures
// folder, named by date and time, never over a file that is there. The program itself loads and
// saves nothing; this is the window's own service to the person using it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/files/safe_file.h"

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

// The picture a screenshot wrote, or why there is none.
struct SavedScreenshot {
    std::string Path;   // empty when nothing was written
    std::string Error;  // then the reason, e.g. "cannot create '...': Permission denied"
};

// The file name for the local time `when` and the number of earlier tries at it:
// keypaint-YYYY-MM-DD-HHMMSS.png, then keypaint-YYYY-MM-DD-HHMMSS-1.png, -2, ...
std::string ScreenshotName(const std::tm& when, int attempt);

// Called by the window on F12 and Print Screen. Writes the picture under the first ScreenshotName
// that is free in `folder`, creating the folder if needed, with the session's `keys` in it when
// there are any (platform/files/png_keys.h). A test puts in a `write` that fails (a full disk);
// a failed write leaves no file.
SavedScreenshot SaveScreenshot(const Screen& screen, const std::string& folder, const std::tm& when,
                               WriteCall write = nullptr, std::string_view keys = {});
