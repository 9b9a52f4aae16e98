// libFuzzer target: the key script reader on any bytes, as keypaint-replay reads a script file.
// A script either parses into keystrokes and pauses or names the first unknown word and where
// it is; nothing else may happen.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/headless/key_script.h"

namespace {
void Check(bool holds) {
    if (!holds) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const KeyScript script = ParseKeyScript(text);
    if (!script.Ok) {
        // The unknown word is a word of the text, on a line and column that exist.
        Check(script.Steps.empty() && !script.Error.Word.empty());
        Check(script.Error.Line >= 1 && script.Error.Column >= 1);
        Check(text.find(script.Error.Word) != std::string_view::npos);
        Check(!script.Error.Message().empty());
        return 0;
    }
    for (const ScriptStep& step : script.Steps) {
        // A pause carries no bytes; a keystroke that delivers nothing is dropped.
        Check(step.IsWait() ? step.Bytes.empty() : !step.Bytes.empty());
        // A keystroke is at most two bytes: a character, or 0 and a scan code.
        Check(step.Bytes.size() <= 2);
    }
    return 0;
}
