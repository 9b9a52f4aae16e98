// Writing a screenshot into the pictures folder under a name that is new: the file is written as a
// new file (WriteNewFile), which never replaces one, so an existing picture stays even when a
// second keypaint saves at the same second.
#include "platform/devices/sdl/screenshot.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/png_writer.h"
#include "platform/files/safe_file.h"
#include "platform/files/utf8_path.h"

namespace {

constexpr int MaxNameTries = 1000;

}  // namespace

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
                               WriteCall write) {
    std::error_code error;
    std::filesystem::create_directories(PathFromUtf8(folder), error);
    if (error) return {"", "cannot make the folder '" + folder + "': " + error.message()};

    const std::vector<std::uint8_t> png = EncodePng(screen);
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
