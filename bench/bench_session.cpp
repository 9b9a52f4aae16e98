// Finding the driver folder and the session's start-up, shared by every case.
#include "bench/bench_session.h"

#include <filesystem>
#include <system_error>

#include "platform/kernel/driver_file.h"
#include "shell/startup.h"

namespace {

bool HoldsDriver(const std::filesystem::path& dir) {
    std::error_code error;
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

std::uint8_t PassDevice::ReadByte() {
    const std::uint8_t byte = HeadlessDevice::ReadByte();
    if (quit_ != nullptr && --readsLeft_ == 0) {
        *quit_ = true;
        readsLeft_ = readsPerPass_;
    }
    return byte;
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
