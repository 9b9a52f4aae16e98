// The calls into the page's store (KP.store in store.js). The script to open on is written into
// the page's file system by the page before the program starts.
#include "platform/devices/web/kept_session.h"

#include <emscripten.h>
#include <unistd.h>

// clang-format off
EM_JS(void, kp_store_taken, (const char* rewritten, int length, double fromHistory), {
    KP.store.taken(rewritten ? HEAPU8.subarray(rewritten, rewritten + length) : null, fromHistory);
});
EM_JS(void, kp_store_history, (const std::uint8_t* bytes, int length), {
    KP.store.keepHistory(HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, kp_store_refused, (const char* why), { KP.store.refused(UTF8ToString(why)); });
// clang-format on

namespace {

constexpr const char* ScriptPath = "/open.keys";

}  // namespace

std::optional<std::string> KeptScriptPath() {
    if (::access(ScriptPath, F_OK) != 0) return std::nullopt;
    return ScriptPath;
}

void KeptScriptTaken(const std::optional<std::string>& rewritten, std::uint64_t fromHistory) {
    kp_store_taken(rewritten ? rewritten->data() : nullptr,
                   rewritten ? static_cast<int>(rewritten->size()) : 0,
                   static_cast<double>(fromHistory));
}

void KeepHistory(std::span<const std::uint8_t> bytes) {
    kp_store_history(bytes.data(), static_cast<int>(bytes.size()));
}

void KeptScriptRefused(std::string_view why) {
    kp_store_refused(std::string(why).c_str());
}
