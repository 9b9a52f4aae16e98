// One session of keypaint put together: a screen, the graphics kernel and the console on a
// device, and the state record wired to them. Every entry point builds its session here (the
// window, the web page, keypaint-replay, the tests, the benchmark and the fuzzer) and hands it
// to RunKeypaint or to the routines it tests, so the wiring is written once.
#pragma once

#include <memory>
#include <string>

#include "core/history.h"
#include "core/paint_state.h"
#include "platform/device/console.h"
#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/kernel/graph.h"

class Session final : private StatusSource {
  public:
    // Wires a fresh screen, kernel, console and state record to `device`. The kernel reads its
    // driver and fonts from `dataDir` when it opens (empty: the current folder, as the program
    // itself does). Nothing is opened yet.
    Session(Device& device, std::string dataDir);
    // The same on a screen the caller owns, which outlives the session (a test that guards the
    // memory around the pixels).
    Session(Device& device, std::string dataDir, Screen& screen);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Device& device() { return device_; }
    // Undo and redo stand between the program and the device: the kernel and the console use
    // it, and an entry point gives it a resumed session's record.
    History& history() { return history_; }
    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    Graph& graph() { return graph_; }
    Console& console() { return console_; }
    PaintState& state() { return state_; }
    const PaintState& state() const { return state_; }
    const std::string& dataDir() const { return dataDir_; }

  private:
    Session(Device& device, std::string dataDir, std::unique_ptr<Screen> own, Screen* external);
    // What the device shows of the state: the title's words (core/status_title.h), and where
    // the cursor is.
    std::string Status() const override;
    CursorPlace Cursor() const override;

    Device& device_;
    History history_;
    std::string dataDir_;
    std::unique_ptr<Screen> ownScreen_;  // 300 KB: kept off the stack
    Screen& screen_;
    Graph graph_;
    Console console_;
    PaintState state_;
};
