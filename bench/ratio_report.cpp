// Collecting the times and printing the ratio table.
#include "bench/ratio_report.h"

#include <algorithm>
#include <cstdio>

namespace {

// Collects the time per iteration of each case while the library reports its runs, then sets the
// cases against their baselines. Times are stored in nanoseconds under the function name, with
// single measurements and reported medians kept apart. The table is printed from those stores, so
// the benchmarks must have run before it; a reported median takes precedence over the samples.
constexpr double NanosecondsPerSecond = 1e9;

// Sorts its own copy, leaving the caller's samples in order. The list must not be empty. For 4, 1,
// 3, 2 the middle pair is 2 and 3, giving 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

const std::vector<RatioGoal> RatioGoals = {
    {"BM_ClearDevice", "BM_MemsetScreen", 1.5},
    {"BM_BarScreen", "BM_MemsetScreen", 1.5},
    {"BM_BarPattern9Screen", "BM_MemsetScreen", 2},
    {"BM_HorizontalLinesScreen", "BM_MemsetScreen", 1.5},
    {"BM_VerticalLinesScreen", "BM_VerticalStoresScreen", 1.2},
    {"BM_GetImagePanel", "BM_MemcpyPanel", 1.5},
    {"BM_PutImageXorPanel", "BM_MemcpyPanel", 2},
    {"BM_KeyPassWide", "BM_MemsetScreen", 0.5},
    {"BM_KeyPassWideVertical", "BM_MemsetScreen", 1},
    {"BM_DrawHelpPanel", "BM_MemsetScreen", 20},
};

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // A failed run leaves no time behind, only the flag that main turns into the exit status.
        if (run.error_occurred) {
            anyError_ = true;
            continue;
        }
        // The bare function name is shared by all repetitions of a case and matches the names in
        // the goal table.
        const std::string& name = run.run_name.function_name;
        // The adjusted time is in the run's own unit. For 2 ms, dividing by the multiplier 1000
        // gives 0.002 s, hence 2,000,000 ns.
        const double ns = run.GetAdjustedRealTime() /
                          benchmark::GetTimeUnitMultiplier(run.time_unit) * NanosecondsPerSecond;
        if (run.run_type == Run::RT_Iteration) {
            samples_[name].push_back(ns);
        } else if (run.aggregate_name == "median") {
            medians_[name] = ns;
        }
    }
    // The base class gets the whole list, failed runs included, so the console output stays
    // complete.
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::NanosecondsOf(const std::string& name) const {
    if (const auto median = medians_.find(name); median != medians_.end()) return median->second;
    if (const auto sample = samples_.find(name);
        sample != samples_.end() && !sample->second.empty()) {
        return Median(sample->second);
    }
    return -1;
}

void RatioReporter::PrintRatios(std::ostream& out) const {
    char line[160];
    std::snprintf(line, sizeof line, "\n%-26s %12s  %-20s %7s  %6s  %s\n", "case", "real ns",
                  "baseline", "ratio", "goal", "");
    out << line;
    for (const RatioGoal& goal : RatioGoals) {
        const double time = NanosecondsOf(goal.Case);
        const double base = NanosecondsOf(goal.Baseline);
        // The baseline must be above zero because it is the divisor; a negative time marks a case
        // without a result.
        if (time < 0 || base <= 0) {
            std::snprintf(line, sizeof line, "%-26s %12s  %-20s %7s  %6.2f  not run\n", goal.Case,
                          "-", goal.Baseline + 3, "-", goal.Limit);
        } else {
            const double ratio = time / base;
            // The limit itself still passes: 15,000 ns against 10,000 ns is 1.5, a PASS for a goal
            // of 1.5. Adding 3 to the baseline's name skips its BM_ prefix.
            std::snprintf(line, sizeof line, "%-26s %12.0f  %-20s %7.3f  %6.2f  %s\n", goal.Case,
                          time, goal.Baseline + 3, ratio, goal.Limit,
                          ratio <= goal.Limit ? "PASS" : "OVER");
        }
        out << line;
    }
    for (const char* baseline : {"BM_MemsetScreen", "BM_MemcpyPanel", "BM_VerticalStoresScreen"}) {
        std::snprintf(line, sizeof line, "%-26s %12.0f  (baseline)\n", baseline,
                      NanosecondsOf(baseline));
        out << line;
    }
}
