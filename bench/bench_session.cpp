// Finding the driver folder and the session's start-up, shared by every case.
#include "bench/bench_session.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/kernel/driver_file.h"
#include "platform/script/key_script.h"
#include "platform/script/key_script_writer.h"
#include "shell/startup.h"

namespace {

// Finds the folder with the driver file and opens the kernel from it, so that a case starts with a
// ready session or a recorded failure to check. For timing the key loop, the device counts its
// reads and raises a quit flag at the end of each pass. For replay cases, a generated key script
// supplies the input, and a temporary folder holds files while the cache variable points inside
// it.
bool HoldsDriver(const std::filesystem::path& dir) {
    std::error_code error;
    // With an error code passed in, a missing or unreadable path counts as false instead of
    // throwing.
    return std::filesystem::is_regular_file(dir / DriverFileName, error);
}

}  // namespace

std::string BenchDriverDir() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && HoldsDriver(self.parent_path())) return self.parent_path().string();
#ifdef KEYPAINT_BUILD_DIR
    if (HoldsDriver(KEYPAINT_BUILD_DIR)) return KEYPAINT_BUILD_DIR;
#endif
    return "";
}

KeyUnit PassDevice::ReadUnit() {
    const KeyUnit unit = HeadlessDevice::ReadUnit();
    // The count changes only after the read has returned, so a read that throws is not counted.
    // After EndLoopEvery(3, ...), the third read sets the flag and restores the count to 3, and
    // its unit is still delivered.
    if (quit_ != nullptr && --readsLeft_ == 0) {
        *quit_ = true;
        readsLeft_ = readsPerPass_;
    }
    return unit;
}

BenchSession::BenchSession() {
    openResult = gfx.Open(session.dataDir());
    if (openResult == GraphOk) AssignStartValues(state);
}

bool SkipUnlessOpen(benchmark::State& state, const BenchSession& b) {
    if (b.openResult == GraphOk) return true;
    state.SkipWithError("the graphics kernel did not open: no vga.drv found");
    return false;
}

std::string DrawingJournal(int keys) {
    static const char* const moves[] = {"Right", "Left", "Up", "Down", "Home", "PgDn"};
    static const char* const others[] = {"r",  "g",  "b",  "w", "Ctrl-r", "F4", "Shift-F4",
                                         "F5", "F7", "F2", "+", "-",      "x",  "Delete"};
    // A fixed seed gives the same journal on each run, so timings compare like with like.
    std::mt19937 random(100000);
    std::string script = "wait:1800 Space";
    // The opening Space is the first key; waits are not counted. Both inner loops recheck the
    // total, so a run of 40 moves is cut short when fewer keys remain.
    int typed = 1;
    while (typed < keys) {
        const int run = 1 + static_cast<int>(random() % 40);
        const char* move = moves[random() % std::size(moves)];
        for (int i = 0; i < run && typed < keys; ++i, ++typed) script += std::string(" ") + move;
        if (random() % 4 == 0) script += " wait:" + std::to_string(100 + random() % 3000);
        for (int i = 0; i < 2 && typed < keys; ++i, ++typed)
            script += std::string(" ") + others[random() % std::size(others)];
    }
    return WriteKeyScript(ParseKeyScript(script).Steps);
}

BenchFolder::BenchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "keypaint-bench-XXXXXX").string();
    // mkdtemp replaces the Xs inside the buffer, so the pattern is the folder's real name only
    // once the call has succeeded.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) {
        // Kept apart from the value, so that a variable set to empty is restored as empty and an
        // unset one is unset again.
        hadCache_ = true;
        cacheBefore_ = cache;
    }
    ::setenv("XDG_CACHE_HOME", (path_ + "/cache").c_str(), 1);
}

BenchFolder::~BenchFolder() {
    if (hadCache_)
        ::setenv("XDG_CACHE_HOME", cacheBefore_.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
