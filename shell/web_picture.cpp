// The page's pictures and their keys: the key script "Save picture" writes into its PNG (the text
// the window's F12 writes, from the same journal), and a PNG handed to the page, checked as the
// window checks one (shell/picture_session.h) at the program's next wait, where the replay can
// give the page its turns.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/history_file.h"
#include "platform/devices/web/kept_session.h"
#include "platform/devices/web/opened_picture.h"
#include "platform/devices/web/web_device.h"
#include "platform/files/script_file.h"
#include "platform/journal/picture_keys.h"
#include "shell/picture_session.h"

namespace {

std::string pictureKeys;
std::vector<std::uint8_t> pictureHistory;

// A file the page wrote, or nothing when it wrote none.
std::optional<std::string> PageFile(const char* path, std::size_t limit = MaxPngKeysTextBytes) {
    ScriptFileText file = ReadScriptFile(path, limit);
    if (!file.Ok()) return std::nullopt;
    return std::move(file.Text);
}

// What the page read of the PNG, as the window's reader gives it.
PngPicture PictureFromPage(int width, int height) {
    PngPicture picture;
    picture.Error = PageFile(OpenedPictureError).value_or("");
    picture.KeysError = PageFile(OpenedPictureKeysError).value_or("");
    picture.Keys = PageFile(OpenedPictureKeys);
    picture.Width = width;
    picture.Height = height;
    const std::string rgba = PageFile(OpenedPictureRgba).value_or("");
    if (width == ScreenWidth && height == ScreenHeight &&
        rgba.size() == std::size_t(ScreenWidth) * ScreenHeight * 4) {
        picture.Pixels.resize(std::size_t(ScreenWidth) * ScreenHeight);
        for (std::size_t i = 0; i < picture.Pixels.size(); ++i)
            picture.Pixels[i] = {std::uint8_t(rgba[i * 4]), std::uint8_t(rgba[i * 4 + 1]),
                                 std::uint8_t(rgba[i * 4 + 2])};
    }
    return picture;
}

}  // namespace

// Save picture: the session's keys as a picture holds them; their length (0: none), the text at
// keypaint_picture_keys_text.
extern "C" __attribute__((used)) int keypaint_picture_keys() {
    const std::optional<std::string> journal = PageFile(KeptJournalPath, MaxScriptFileBytes);
    pictureKeys = journal ? PictureKeys(*journal) : std::string();
    return static_cast<int>(pictureKeys.size());
}

extern "C" __attribute__((used)) const char* keypaint_picture_keys_text() {
    return pictureKeys.data();
}

// Open…: the PNG the page read into its files (opened_picture.h), `width` by `height` pixels,
// checked at the program's next wait; the page is told with PictureChecked.
extern "C" __attribute__((used)) void keypaint_open_picture(int width, int height) {
    WebDevice* device = WebDevice::Current();
    if (device == nullptr) return;
    device->WhenWaiting([device, width, height] {
        const std::string name = PageFile(OpenedPictureName).value_or("the picture");
        const PictureSession session =
            SessionOfPicture(PictureFromPage(width, height), name, "", device);
        pictureHistory =
            session.Error.empty() ? EncodeHistory(session.History) : std::vector<std::uint8_t>();
        PictureChecked(session.Error, pictureHistory);
    });
}
