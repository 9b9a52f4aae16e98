// A small stand-in for the part of Google Benchmark's API that keypaint's cases use, so the same
// case files build where Debian has no Google Benchmark: for WebAssembly, under node. Each case
// runs as many iterations as fill a minimum time (or the count it asks for), several times over;
// the median of the times per iteration is its result.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

class State {
  public:
    explicit State(std::int64_t iterations) : iterations_(iterations) {}

    // What `for (auto _ : state)` names; never used, so never warned about.
    struct __attribute__((unused)) Value {};
    class Iterator {
      public:
        Iterator(State* state, std::int64_t left) : state_(state), left_(left) {}
        Value operator*() const { return {}; }
        Iterator& operator++() {
            --left_;
            return *this;
        }
        bool operator!=(const Iterator&) {
            if (left_ > 0 && !state_->skipped_) return true;
            state_->StopTimer();
            return false;
        }

      private:
        State* state_;
        std::int64_t left_;
    };
    Iterator begin() {
        StartTimer();
        return Iterator(this, iterations_);
    }
    Iterator end() { return Iterator(this, 0); }

    std::int64_t iterations() const { return iterations_; }
    // Figures a case reports beside its time (kept, not printed, here).
    std::map<std::string, double> counters;
    void PauseTiming() { StopTimer(); }
    void ResumeTiming() { StartTimer(); }
    void SetBytesProcessed(std::int64_t) {}
    void SetLabel(const std::string& label) { label_ = label; }
    void SkipWithError(const char* message) {
        skipped_ = true;
        error_ = message;
    }

    double Seconds() const { return seconds_; }
    bool Skipped() const { return skipped_; }
    const std::string& Error() const { return error_; }
    const std::string& Label() const { return label_; }

  private:
    using Clock = std::chrono::steady_clock;
    void StartTimer() {
        if (!running_) started_ = Clock::now();
        running_ = true;
    }
    void StopTimer() {
        if (running_) seconds_ += std::chrono::duration<double>(Clock::now() - started_).count();
        running_ = false;
    }

    std::int64_t iterations_;
    bool running_ = false;
    bool skipped_ = false;
    Clock::time_point started_;
    double seconds_ = 0;
    std::string label_;
    std::string error_;
};

struct Benchmark {
    const char* Name;
    void (*Function)(State&);
    TimeUnit Unit_ = kNanosecond;
    std::int64_t Iterations_ = 0;  // 0: as many as fill the minimum time
    Benchmark* Unit(TimeUnit unit) {
        Unit_ = unit;
        return this;
    }
    Benchmark* Iterations(std::int64_t iterations) {
        Iterations_ = iterations;
        return this;
    }
};

// Every case, in the order the files registered them.
std::deque<Benchmark>& Registered();
Benchmark* RegisterBenchmark(const char* name, void (*function)(State&));

// Keeps the compiler from dropping a value or the stores before this point.
template <class T>
inline void DoNotOptimize(T const& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
inline void ClobberMemory() {
    asm volatile("" : : : "memory");
}

}  // namespace benchmark

#define KEYPAINT_BENCHMARK_NAME(line) keypaint_benchmark_##line
#define KEYPAINT_BENCHMARK_AT(line, function)                                       \
    [[maybe_unused]] static ::benchmark::Benchmark* KEYPAINT_BENCHMARK_NAME(line) = \
        ::benchmark::RegisterBenchmark(#function, function)
#define KEYPAINT_BENCHMARK_EXPAND(line, function) KEYPAINT_BENCHMARK_AT(line, function)
#define BENCHMARK(function) KEYPAINT_BENCHMARK_EXPAND(__LINE__, function)
