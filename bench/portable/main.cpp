// keypaint-bench-portable: keypaint-bench's cases on the small timing loop of
// benchmark/benchmark.h, for a machine or a target without Google Benchmark (WebAssembly under
// node). Prints one line per case: its median time per iteration in nanoseconds over the
// repetitions, each of which runs at least --min-time seconds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_session.h"

namespace benchmark {

std::deque<Benchmark>& Registered() {
    static std::deque<Benchmark> cases;
    return cases;
}

Benchmark* RegisterBenchmark(const char* name, void (*function)(State&)) {
    Registered().push_back(Benchmark{name, function});
    return &Registered().back();
}

}  // namespace benchmark

namespace {

constexpr std::int64_t MaxIterations = std::int64_t{1} << 30;

struct Options {
    std::string Filter = ".*";
    double MinSeconds = 0.2;
    int Repetitions = 5;
};

bool Value(std::string_view arg, std::string_view flag, std::string& out) {
    if (!arg.starts_with(flag) || arg.size() <= flag.size() || arg[flag.size()] != '=')
        return false;
    out = std::string(arg.substr(flag.size() + 1));
    return true;
}

// Runs the case with more and more iterations until one run fills the minimum time (or with the
// iterations it asks for); returns the seconds per iteration, or a negative number when the
// case stopped with an error.
double Measure(const benchmark::Benchmark& c, double minSeconds, std::string& error) {
    for (std::int64_t n = std::max<std::int64_t>(c.Iterations_, 1);;) {
        benchmark::State state(n);
        c.Function(state);
        if (state.Skipped()) {
            error = state.Error();
            return -1;
        }
        if (c.Iterations_ > 0 || state.Seconds() >= minSeconds || n >= MaxIterations)
            return state.Seconds() / n;
        // Aim a little past the minimum, as Google Benchmark does, but grow at most tenfold.
        const double perIteration = std::max(state.Seconds() / n, 1e-9);
        const auto next = static_cast<std::int64_t>(minSeconds * 1.4 / perIteration);
        n = std::clamp(next, n + 1, n * 10);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (Value(argv[i], "--filter", value)) {
            options.Filter = value;
        } else if (Value(argv[i], "--min-time", value)) {
            options.MinSeconds = std::atof(value.c_str());
        } else if (Value(argv[i], "--repetitions", value)) {
            options.Repetitions = std::max(1, std::atoi(value.c_str()));
        } else {
            std::cerr << "usage: keypaint-bench-portable [--filter=REGEX] [--min-time=SECONDS] "
                         "[--repetitions=N]\n";
            return 2;
        }
    }
    if (BenchSession probe; probe.openResult != GraphOk) {
        std::cerr << "keypaint-bench-portable: the graphics kernel did not open: no vga.drv\n";
        return 1;
    }

    const std::regex filter(options.Filter);
    int status = 0;
    for (const benchmark::Benchmark& c : benchmark::Registered()) {
        if (!std::regex_search(c.Name, filter)) continue;
        std::vector<double> times;
        std::string error;
        for (int r = 0; r < options.Repetitions && error.empty(); ++r) {
            const double t = Measure(c, options.MinSeconds, error);
            if (t >= 0) times.push_back(t);
        }
        if (!error.empty()) {
            std::printf("%-26s error: %s\n", c.Name, error.c_str());
            status = 1;
            continue;
        }
        std::sort(times.begin(), times.end());
        std::printf("%-26s %14.1f ns\n", c.Name, times[times.size() / 2] * 1e9);
        std::fflush(stdout);
    }
    return status;
}
