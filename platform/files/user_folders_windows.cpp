// The user's folders on Windows: everything under %LOCALAPPDATA%\keypaint.
#include "platform/files/user_folders.h"
#include "platform/windows/known_folders.h"

std::string UserStateFolder() {
    const std::string data = LocalAppDataFolder();
    // An empty folder must stay empty: "/keypaint" alone would name a folder at the drive's root.
    return data.empty() ? std::string() : data + "/keypaint";
}

std::string UserCacheFolder() {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string() : state + "/history";
}

std::size_t LastPathSeparator(std::string_view path) {
    // Either separator counts, whichever comes last: "C:\a/b" gives 4.
    return path.find_last_of("/\\");
}
