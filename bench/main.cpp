// keypaint-bench: the Google Benchmark cases of the kernel and the program on the headless
// device. With --ratios it also prints each case's ratio to its baseline against its goal,
// taking medians of five repetitions run in a shuffled order unless the command line asks for
// something else.
#include <benchmark/benchmark.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "bench/bench_session.h"
#include "bench/ratio_report.h"

namespace {

constexpr std::string_view RatiosFlag = "--ratios";
constexpr std::string_view RepetitionsFlag = "--benchmark_repetitions";
const char* DefaultRepetitions = "--benchmark_repetitions=5";
const char* AggregatesOnly = "--benchmark_display_aggregates_only=true";
constexpr std::string_view InterleavingFlag = "--benchmark_enable_random_interleaving";
const char* Interleaving = "--benchmark_enable_random_interleaving=true";

bool HasFlag(const std::vector<char*>& args, std::string_view flag) {
    for (const char* arg : args)
        if (std::string_view(arg).starts_with(flag)) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bool ratios = false;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && std::string_view(argv[i]) == RatiosFlag) {
            ratios = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    if (ratios && !HasFlag(args, RepetitionsFlag)) {
        args.push_back(const_cast<char*>(DefaultRepetitions));
        args.push_back(const_cast<char*>(AggregatesOnly));
    }
    // Running the repetitions of all cases in a shuffled order spreads a slow spell of the
    // machine over every case, instead of putting it into one ratio.
    if (ratios && !HasFlag(args, InterleavingFlag)) args.push_back(const_cast<char*>(Interleaving));
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    // Every drawing case needs the driver file; say so once rather than twelve times.
    if (BenchSession probe; probe.openResult != GraphOk) {
        std::cerr << "keypaint-bench: the graphics kernel did not open (result " << probe.openResult
                  << "): vga.drv is not next to keypaint-bench, in "
                  << "the build folder or in the current directory\n";
        return 1;
    }

    int status = 0;
    if (ratios) {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios(std::cout);
        if (reporter.AnyError()) status = 1;
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return status;
}
