// libFuzzer target: the whole program, splash screen first, on the headless device, with the
// input as the keyboard. Every byte is a key byte typed ahead, so any state is reachable, and
// between key reads the fuzzer checks what must hold in every state; a violation traps.
//
// Input: the first byte picks a start (bit 0: width raised to 300 first, bit 1: Step raised to
// 201 first), typed as real keys before the rest. Then every byte is typed as it is, except
// 0xFF: 0xFF 0xFF types 0xFF, and 0xFF N lets N * 10 ms of virtual time pass once the program
// has taken every byte before it, so the splash's timing and the help window's blinking run.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/paint_state.h"
#include "core/session.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/kernel/graph.h"
#include "shell/program.h"

namespace {

constexpr std::uint8_t TimeEscape = 0xFF;
constexpr int PauseUnitMs = 10;

constexpr std::uint8_t StartWide = 1 << 0;
constexpr std::uint8_t StartLongStep = 1 << 1;
constexpr int WidestLine = 300;
constexpr int NarrowestLine = 2;
constexpr int LongStepPresses = 50;  // '+' four at a time, from 1: Step 201

// Extended keys (a 0 and the code) are acted on every press, where a character key is acted on
// only every second one, so the presets type their keys that way.
constexpr std::uint8_t F5 = 0x3F;
constexpr std::uint8_t Plus = '+';

// The cursor stays strictly inside its exclusive limits 1..638 and 1..479.
constexpr int CursorLeft = 2, CursorRight = 637, CursorTop = 2, CursorBottom = 478;

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// What holds at every key read and key test of the key loop, whatever was typed before.
// Start-up has made the cursor sprite just before the loop, and it is held until the end.
void CheckState(const PaintState& s, bool keyRead) {
    if (s.CursorSprite.Empty()) return;  // the splash screen, before the key loop
    Check(s.CursorX >= CursorLeft && s.CursorX <= CursorRight);
    Check(s.CursorY >= CursorTop && s.CursorY <= CursorBottom);
    Check(s.Step >= 0);
    Check(s.LineWidth >= NarrowestLine && s.LineWidth <= WidestLine);
    Check(s.LineStyle >= 0 && s.LineStyle <= 3);
    Check(s.DrawColor >= 0 && s.DrawColor < ColourCount);
    Check(s.LastWidth == 0 || (s.LastWidth >= NarrowestLine && s.LastWidth <= WidestLine));
    if (s.EraseMode) {
        Check(s.DrawColor == 0);
        Check(s.SavedWidth >= NarrowestLine && s.SavedWidth <= WidestLine);
    }
    // The picture under the panel is held exactly while a panel that has been hidden before
    // is shown; every other buffer is released by the restore that closes its window.
    Check(s.PanelImage.Empty() == !(s.PanelShown && s.PanelSaved));
    // Only the help window tests for keys with its buffer held; only the quit dialog reads
    // keys with its own.
    if (keyRead) Check(s.HelpImage.Empty());
    if (!keyRead) Check(s.DialogImage.Empty());
    // Every routine that narrows the viewport sets it back before it waits.
    Check(s.Gfx->GetViewPort() == ViewPort{});
}

// The headless device, checking the state record each time the program asks for a key.
class CheckingDevice : public HeadlessDevice {
  public:
    const PaintState* Watched = nullptr;

    bool KeyWaiting() override {
        if (Watched) CheckState(*Watched, false);
        return HeadlessDevice::KeyWaiting();
    }
    KeyUnit ReadUnit() override {
        if (Watched) CheckState(*Watched, true);
        return HeadlessDevice::ReadUnit();
    }
};

void Type(HeadlessDevice& device, std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty()) device.AddBytes(bytes);
    bytes.clear();
}

void TypeInput(HeadlessDevice& device, const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    const std::uint8_t start = size > 0 ? data[0] : 0;
    if (start & StartWide)
        for (int w = NarrowestLine; w < WidestLine; ++w) bytes.insert(bytes.end(), {0, F5});
    if (start & StartLongStep)
        for (int i = 0; i < LongStepPresses; ++i) bytes.insert(bytes.end(), {0, Plus});
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] != TimeEscape) {
            bytes.push_back(data[i]);
        } else if (i + 1 < size && data[i + 1] == TimeEscape) {
            bytes.push_back(TimeEscape);
            ++i;
        } else if (i + 1 < size) {
            Type(device, bytes);
            ScriptStep pause;
            pause.WaitMs = data[++i] * PauseUnitMs;
            device.Add(std::span(&pause, 1));
        }
    }
    Type(device, bytes);
}

// What holds of the picture whatever happened: every pixel a colour index.
void CheckScreen(const Screen& screen) {
    std::uint8_t all = 0;
    for (std::uint8_t p : screen.Pixels) all |= p;
    Check(all < ColourCount);
    Check(screen.Background >= 0 && screen.Background < ColourCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckingDevice device;
    Session session(device, KEYPAINT_BUILD_DIR);  // the build's own files
    device.Watched = &session.state();
    TypeInput(device, data, size);
    // The break key's handler is left out, since the fuzzer wants its own Ctrl-C.
    try {
        const int code = RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        // Only Y in the quit dialog ends the program, and the dialog has given its pixels back.
        const PaintState& s = session.state();
        Check(code == 0 && s.QuitRequested && s.DialogImage.Empty() && s.HelpImage.Empty());
    } catch (const ScriptEnded&) {
    }
    device.Watched = nullptr;
    CheckScreen(session.screen());
    return 0;
}
