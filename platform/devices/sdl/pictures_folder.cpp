// The pictures folder by the XDG user-dirs rules.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "platform/devices/sdl/screenshot.h"

namespace {

// Unset and empty variables both come back as "", so callers need only one test for empty.
std::string FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool Absolute(std::string_view path) {
    return !path.empty() && path.front() == '/';
}

// The value of the XDG_PICTURES_DIR line of a user-dirs.dirs file: "$HOME/Pictures" or an
// absolute path, in double quotes. Empty if there is no such line or it is not of that form.
std::string PicturesLine(const std::string& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    constexpr std::string_view Key = "XDG_PICTURES_DIR=";
    constexpr std::string_view HomePrefix = "$HOME";
    // A file that cannot be opened fails the first read, so it ends in "" like a file without the
    // line.
    while (std::getline(in, line)) {
        std::string_view v = line;
        while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
        if (!v.starts_with(Key)) continue;
        v.remove_prefix(Key.size());
        if (v.size() < 2 || v.front() != '"') continue;
        v.remove_prefix(1);
        const auto close = v.find('"');
        if (close == std::string_view::npos) continue;
        v = v.substr(0, close);
        // The prefix counts only as a whole word: with home /home/u, "$HOME/Pictures" gives
        // /home/u/Pictures and "$HOME" alone gives /home/u, while "$HOMEWORK" falls through to the
        // test below and is refused as not absolute.
        if (v.starts_with(HomePrefix) &&
            (v.size() == HomePrefix.size() || v[HomePrefix.size()] == '/'))
            return home + std::string(v.substr(HomePrefix.size()));
        // A relative value does not end the search; a later line may still give a usable one.
        if (Absolute(v)) return std::string(v);
    }
    return "";
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
    UserFolders folders;
    folders.Home = FromEnvironment("HOME");
    if (folders.Home.empty()) {
        // The entry's memory belongs to the C library, so the path is copied into Home at once.
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
            folders.Home = entry->pw_dir;
    }
    folders.PicturesDir = FromEnvironment("XDG_PICTURES_DIR");
    folders.ConfigHome = FromEnvironment("XDG_CONFIG_HOME");
    return folders;
}

std::string PicturesFolder(const UserFolders& folders) {
    if (Absolute(folders.PicturesDir)) return folders.PicturesDir;
    // A relative $XDG_CONFIG_HOME counts as unset, just as a relative $XDG_PICTURES_DIR does
    // above.
    const std::string config =
        Absolute(folders.ConfigHome) ? folders.ConfigHome : folders.Home + "/.config";
    if (std::string line = PicturesLine(config + "/user-dirs.dirs", folders.Home); !line.empty())
        return line;
    return folders.Home + "/Pictures";
}
