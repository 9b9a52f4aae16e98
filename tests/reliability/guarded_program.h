// The fixture of the reliability tests: the key loop as start-up leaves it (panel drawn, cursor
// shown), on a screen with canaries on both sides of its pixels, so a test can tell that nothing
// was ever written outside them, and on a headless device that lets a test look at the screen
// each time the program asks for a key byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "core/paint_state.h"
#include "core/session.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/kernel/graph.h"

// The headless device, calling a test's hook before it hands out each byte, with the number of
// bytes handed out before it.
class HookedDevice : public HeadlessDevice {
  public:
    std::function<void(std::size_t index)> BeforeRead;

    KeyUnit ReadUnit() override {
        if (BeforeRead) BeforeRead(read_);
        ++read_;
        return HeadlessDevice::ReadUnit();
    }

  private:
    std::size_t read_ = 0;
};

// The screen between two canaries of a row each: a write past either end of the pixels lands
// in one of them or in the palette, which lies right after the pixels.
struct GuardedScreen {
    static constexpr std::uint8_t CanaryByte = 0xA5;
    static constexpr std::size_t CanaryBytes = ScreenWidth;

    std::array<std::uint8_t, CanaryBytes> Before;
    Screen Picture;
    std::array<std::uint8_t, CanaryBytes> After;

    GuardedScreen() {
        Before.fill(CanaryByte);
        After.fill(CanaryByte);
    }
};

struct GuardedProgram {
    std::unique_ptr<GuardedScreen> guarded = std::make_unique<GuardedScreen>();
    HookedDevice device;
    Session session{device, KEYPAINT_BUILD_DIR, guarded->Picture};
    Graph& gfx = session.graph();
    PaintState& state = session.state();

    GuardedProgram();

    // Runs the key loop on the steps, added to any keys still waiting, until it ends or the keys
    // run out; true when it ended (the quit dialog was answered Y).
    bool run(std::span<const ScriptStep> steps);
    // The same for key script words; fails the test for an unknown word.
    bool run(std::string_view script);

    const Screen& screen() const { return guarded->Picture; }
    // True when the canaries and the palette are as the kernel opened them. A cursor put past
    // the screen's edge is taken off again, so a test looks while it is shown.
    bool OnlyPixelsWritten() const;

  private:
    std::array<Rgb, ColourCount> openedPalette_{};
};
