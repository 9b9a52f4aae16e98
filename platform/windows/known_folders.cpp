/*
 * Asks the shell for a user folder, creating it if it is missing, and returns its path through
 * ProgramPath.
 */
#include "platform/windows/known_folders.h"

#include <windows.h>
// windows.h first: the shell's headers build on it.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/windows/utf16.h"

namespace {

std::string KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::string result;
    if (SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK)
        result = ProgramPath(path);
    // Needed after a failure too; CoTaskMemFree accepts null.
    CoTaskMemFree(path);
    return result;
}

}  // namespace

std::string LocalAppDataFolder() {
    return KnownFolder(FOLDERID_LocalAppData);
}

std::string PicturesKnownFolder() {
    return KnownFolder(FOLDERID_Pictures);
}
