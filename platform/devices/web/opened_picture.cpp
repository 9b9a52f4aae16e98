/*
 * Passes a picture check's outcome to the page's script, copying the history out so the caller's
 * bytes need last only for the call.
 */
#include "platform/devices/web/opened_picture.h"

#include <emscripten.h>

#include <string>

// clang-format off
EM_JS(void, kp_picture_checked, (const char* error, const std::uint8_t* history, int length), {
    KP.pictureChecked(UTF8ToString(error), HEAPU8.slice(history, history + length));
});
// clang-format on

void PictureChecked(std::string_view error, std::span<const std::uint8_t> history) {
    // UTF8ToString reads up to a NUL, which a string_view need not have; the temporary string adds
    // one.
    kp_picture_checked(std::string(error).c_str(), history.data(),
                       static_cast<int>(history.size()));
}
