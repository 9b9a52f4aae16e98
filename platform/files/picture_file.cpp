// Chooses the picture writer by the file name's extension.
#include "platform/files/picture_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/files/png_writer.h"

namespace {

// Compares backwards from the last character, lowering only the path's side, so `extension` must
// be given in lower case: "A.PNG" matches ".png".
bool EndsWith(const std::string& path, const char* extension) {
    const std::string ext = extension;
    // Keeps the backward walk inside `path`, and refuses a path that is nothing but the extension,
    // such as ".png".
    if (path.size() <= ext.size()) return false;
    return std::equal(ext.rbegin(), ext.rend(), path.rbegin(), [](char a, char b) {
        // tolower is undefined for a negative char, which a UTF-8 byte can be.
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

PictureFormat PictureFormatFor(const std::string& path) {
    if (EndsWith(path, ".pgm")) return PictureFormat::Pgm;
    if (EndsWith(path, ".ppm")) return PictureFormat::Ppm;
    if (EndsWith(path, ".png")) return PictureFormat::Png;
    return PictureFormat::Unknown;
}

FileResult WritePicture(const std::string& path, const Screen& screen, std::string_view keys) {
    switch (PictureFormatFor(path)) {
        case PictureFormat::Pgm:
            return WritePgm(path, screen);
        case PictureFormat::Ppm:
            return WritePpm(path, screen);
        case PictureFormat::Png:
            return WritePng(path, screen, keys);
        case PictureFormat::Unknown:
            break;
    }
    // Reached before any writer runs, so a file already at `path` stays untouched; EINVAL is set
    // here, not taken from errno.
    return {"cannot write '" + path + "': not a .pgm, .ppm or .png file", EINVAL};
}
