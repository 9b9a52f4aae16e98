// The user's folders by the XDG base directory rules.
#include "platform/files/user_folders.h"

#include <cstdlib>

namespace {

// $`variable`/keypaint, or ~/`fallback`/keypaint.
std::string Folder(const char* variable, const char* fallback) {
    const char* set = std::getenv(variable);
    // An empty value fails this test too, as its first character is the closing NUL, and HOME is
    // used.
    if (set != nullptr && set[0] == '/') return std::string(set) + "/keypaint";
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/" + fallback + "/keypaint";
}

}  // namespace

std::string UserStateFolder() {
    return Folder("XDG_STATE_HOME", ".local/state");
}

std::string UserCacheFolder() {
    return Folder("XDG_CACHE_HOME", ".cache");
}

std::size_t LastPathSeparator(std::string_view path) {
    // The index is that of the slash itself: "/a/b.keys" gives 2, and the name starts at 3.
    return path.rfind('/');
}
