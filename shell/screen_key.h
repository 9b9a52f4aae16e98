// A keystroke read by a screen the window puts over the program (the Pictures screen, F8's
// history), which reads its own keys from the device: the character, or 0 and then the scan
// code, as the basic read gives them.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/device/device.h"

struct ScreenKey {
    bool Undo = false;  // an undo (Alt-Backspace, a gamepad's B) rather than a key
    std::uint8_t Char = 0;
    std::optional<std::uint8_t> Scan;  // after a character 0
};

// The next keystroke or undo; nothing for a redo, which the screens ignore (also one that comes
// between a 0 and its scan code). A close of the window ends keypaint.
inline std::optional<ScreenKey> ReadScreenKey(Device& keys) {
    const KeyUnit unit = keys.ReadUnit();
    if (unit.Close) throw ProgramExit{0};
    if (unit.Edit == HistoryEdit::Undo)
        return ScreenKey{.Undo = true, .Char = 0, .Scan = std::nullopt};
    if (unit.Edit != HistoryEdit::NoEdit) return std::nullopt;
    if (unit.Byte != 0) return ScreenKey{.Undo = false, .Char = unit.Byte, .Scan = std::nullopt};
    const KeyUnit scan = keys.ReadUnit();
    if (scan.Close) throw ProgramExit{0};
    if (scan.Edit != HistoryEdit::NoEdit) return std::nullopt;
    return ScreenKey{.Undo = false, .Char = 0, .Scan = scan.Byte};
}
