// The user's folders on Windows: everything under %LOCALAPPDATA%\keypaint.
#include "platform/files/user_folders.h"
#include "platform/windows/known_folders.h"

std::string UserStateFolder() {
    const std::string data = LocalAppDataFolder();
    return data.empty() ? std::string() : data + "/keypaint";
}

std::string UserCacheFolder() {
    const std::string state = UserStateFolder();
    return state.empty() ? std::string() : state + "/history";
}
