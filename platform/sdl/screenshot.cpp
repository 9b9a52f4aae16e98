// The pictures folder by the XDG user-dirs rules, and writing a screenshot there under a name
// that is new: the file is created with O_EXCL, so an existing picture is never replaced, even
// by a second keypaint saving at the same second.
#include "platform/sdl/screenshot.h"

#include <fcntl.h>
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

#include "platform/png_writer.h"

namespace {

constexpr int MaxNameTries = 1000;
constexpr mode_t PictureMode = 0644;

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

std::string TwoDigits(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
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

std::string SaveScreenshot(const Screen& screen, const std::string& folder, const std::tm& when) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error)) return "";

    const std::string stem = folder + "/keypaint-" + std::to_string(when.tm_year + 1900) + "-" +
                             TwoDigits(when.tm_mon + 1) + "-" + TwoDigits(when.tm_mday) + "-" +
                             TwoDigits(when.tm_hour) + TwoDigits(when.tm_min) +
                             TwoDigits(when.tm_sec);
    const std::vector<std::uint8_t> png = EncodePng(screen);
    for (int n = 0; n < MaxNameTries; ++n) {
        const std::string path = stem + (n == 0 ? "" : "-" + std::to_string(n)) + ".png";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, PictureMode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return "";
        }
        const bool written = WriteAll(fd, png);
        if (::close(fd) != 0 || !written) {
            ::unlink(path.c_str());  // a half-written picture is worse than none
            return "";
        }
        return path;
    }
    return "";
}
