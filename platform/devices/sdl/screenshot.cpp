// The pictures folder by the XDG user-dirs rules, and writing a screenshot there under a name
// that is new: the file is written as a new file (WriteNewFile), which never replaces one, so an
// existing picture stays even when a second keypaint saves at the same second.
#include "platform/devices/sdl/screenshot.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/png_writer.h"
#include "platform/files/safe_file.h"

namespace {

constexpr int MaxNameTries = 1000;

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
        if (v.starts_with(HomePrefix) &&
            (v.size() == HomePrefix.size() || v[HomePrefix.size()] == '/'))
            return home + std::string(v.substr(HomePrefix.size()));
        if (Absolute(v)) return std::string(v);
    }
    return "";
}

}  // namespace

UserFolders UserFoldersFromEnvironment() {
    UserFolders folders;
    folders.Home = FromEnvironment("HOME");
    if (folders.Home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir)
            folders.Home = entry->pw_dir;
    }
    folders.PicturesDir = FromEnvironment("XDG_PICTURES_DIR");
    folders.ConfigHome = FromEnvironment("XDG_CONFIG_HOME");
    return folders;
}

std::string PicturesFolder(const UserFolders& folders) {
    if (Absolute(folders.PicturesDir)) return folders.PicturesDir;
    const std::string config =
        Absolute(folders.ConfigHome) ? folders.ConfigHome : folders.Home + "/.config";
    if (std::string line = PicturesLine(config + "/user-dirs.dirs", folders.Home); !line.empty())
        return line;
    return folders.Home + "/Pictures";
}

std::string ScreenshotName(const std::tm& when, int attempt) {
    // One formatted write: every field is an int, so the buffer holds any value of them.
    char name[96];
    const int n = std::snprintf(name, sizeof name, "keypaint-%04d-%02d-%02d-%02d%02d%02d",
                                when.tm_year + 1900, when.tm_mon + 1, when.tm_mday, when.tm_hour,
                                when.tm_min, when.tm_sec);
    // Appends only: GCC 12 at -O3 reports a false -Wrestrict on "literal" + std::string.
    std::string result(name, static_cast<std::size_t>(n));
    if (attempt > 0) {
        result += '-';
        result += std::to_string(attempt);
    }
    result += ".png";
    return result;
}

SavedScreenshot SaveScreenshot(const Screen& screen, const std::string& folder, const std::tm& when,
                               WriteCall write, std::string_view keys) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return {"", "cannot make the folder '" + folder + "': " + error.message()};

    const std::vector<std::uint8_t> png = EncodePng(screen, keys);
    if (png.empty()) return {"", "cannot make the picture: out of memory"};
    FileResult written;
    for (int attempt = 0; attempt < MaxNameTries; ++attempt) {
        std::string path = folder;
        path += '/';
        path += ScreenshotName(when, attempt);
        written = WriteNewFile(path, png, write);
        if (written) return {path, ""};
        if (written.Errno != EEXIST) break;
    }
    return {"", written.Error};
}
