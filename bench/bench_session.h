// The benchmark's wiring: a screen, the graphics kernel and the console on the headless device,
// opened on the build folder's driver file, and a state record with its start values, just as
// the program starts. Every case builds one before its timed loop.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/paint_state.h"
#include "core/session.h"
#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/kernel/graph.h"

// The folder holding vga.drv and the fonts: the executable's own folder when they are there
// (build/keypaint-bench), else the build folder this benchmark was configured in, else the
// current directory, as the program itself opens it.
std::string BenchDriverDir();

// The headless device, ending the key loop after a fixed number of key reads: the last read of
// a pass sets the state's QuitRequested, so KeyLoop returns after exactly that pass instead of
// ending by an exception at the next read.
class PassDevice : public HeadlessDevice {
  public:
    // The `reads`-th read from now on (and every `reads`-th after it) ends the loop.
    void EndLoopEvery(int reads, bool* quit) {
        readsPerPass_ = reads;
        readsLeft_ = reads;
        quit_ = quit;
    }

    KeyUnit ReadUnit() override;

  private:
    int readsPerPass_ = 0;
    int readsLeft_ = 0;
    bool* quit_ = nullptr;
};

struct BenchSession {
    PassDevice device;
    Session session{device, BenchDriverDir()};
    Graph& gfx = session.graph();
    PaintState& state = session.state();
    Screen* screen = &session.screen();
    int openResult = GraphOk;

    // Opens the kernel and assigns the start values; openResult says whether it opened.
    BenchSession();
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;
};

// Called by every case that draws, before its timed loop: true when the session's kernel
// opened; otherwise marks the case failed and it runs no iterations.
bool SkipUnlessOpen(benchmark::State& state, const BenchSession& b);

// A session as a person draws, `keys` keys long, as its journal would hold it: mostly runs of
// arrow keys, colours now and then, a width or a style changed, the pen lifted, a new
// background, the screen cleared once in a while, and pauses between.
std::string DrawingJournal(int keys);

// A folder of the case's own, removed with what is in it afterwards; while it lives, the
// program's cache folder is inside it, so no case writes into the user's cache.
class BenchFolder {
  public:
    BenchFolder();
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    std::string cacheBefore_;
    bool hadCache_ = false;
};
