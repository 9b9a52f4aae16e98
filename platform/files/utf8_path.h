// The program's paths, UTF-8 text, as std::filesystem paths and back. A path made from a plain
// string takes the system's narrow text, which on Windows is its code page, not UTF-8; made from
// UTF-8 text, a name in any script survives the trip.
#pragma once

#include <filesystem>
#include <string>

inline std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
