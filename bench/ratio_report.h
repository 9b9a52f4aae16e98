// The goals each case is held to, as a ratio of its real time to a baseline measured in the
// same run, and the reporter that collects the times and prints the table. keypaint-bench's
// main uses it for --ratios; the table informs, it never fails a run for being slow.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

struct RatioGoal {
    const char* Case;
    const char* Baseline;
    double Limit;  // the case may take at most this many times the baseline
};

extern const std::vector<RatioGoal> RatioGoals;

// Shows the usual console output and keeps each case's real time per iteration: the median
// when the run has repetitions, else the one measurement.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override;

    // Called once the benchmarks have run: one line per goal, with the ratio and PASS or OVER.
    void PrintRatios(std::ostream& out) const;
    // True when some case stopped with an error (the kernel did not open, a pass misbehaved).
    bool AnyError() const { return anyError_; }

  private:
    // Real time per iteration in nanoseconds, or a negative number for a case that did not run.
    double NanosecondsOf(const std::string& name) const;

    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> medians_;
    bool anyError_ = false;
};
