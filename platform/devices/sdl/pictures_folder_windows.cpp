// The pictures folder on Windows: the user's Pictures known folder.
#include "platform/devices/sdl/screenshot.h"
#include "platform/windows/known_folders.h"

UserFolders UserFoldersFromEnvironment() {
    UserFolders folders;
    folders.PicturesDir = PicturesKnownFolder();
    return folders;
}

std::string PicturesFolder(const UserFolders& folders) {
    return folders.PicturesDir;
}
