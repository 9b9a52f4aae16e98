// The undo history kept up to date while drawing: while the window waits for a key and keys have
// come since the last write, the history is captured (on the program's thread, between keys)
// and written into the cache by a thread of its own, whole, so a session killed by a signal, a
// crash or a power cut resumes as fast as one that ended. A failed write leaves the last whole
// cache in place and is tried again later; no key ever waits for it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "core/history.h"
#include "platform/device/device.h"

class Session;

// Writes the history of the journal at `journalPath` into the cache beside it, whole (a
// temporary file renamed over): the one write of the cache, at a session's end and in the
// background alike. Empty, or why not. Temporary files of that cache a killed write left behind
// are removed first.
std::string WriteHistoryCache(const std::string& journalPath, const HistoryRecord& record);

// Removes the temporary files of the cache at `cachePath` that another process left (a kill in
// the middle of its write); the caller holds the journal's lock, so no other process writes it.
void RemoveLeftTemporaries(const std::string& cachePath);

class HistoryKeeper final : private IdleWork {
  public:
    // Milliseconds on a clock that only goes forward.
    using Clock = std::function<std::int64_t()>;
    // The journal the history stands for, or empty while there is none whole on file.
    using JournalPath = std::function<std::string()>;
    using Write = std::function<std::string(const std::string& journalPath, const HistoryRecord&)>;

    // A write comes once no key has come for QuietMs, or LatestMs after the first key it takes
    // while keys keep coming; after a failed one, not before RetryMs.
    static constexpr std::int64_t QuietMs = 2000;
    static constexpr std::int64_t LatestMs = 25000;
    static constexpr std::int64_t RetryMs = 10000;
    // How soon a wait looks again at a write under way.
    static constexpr int PollMs = 100;

    // Keeps the history of `session`, whose device runs the idle work, from now on; what it
    // holds now is taken as kept already (a resumed session's cache, or nothing).
    HistoryKeeper(Session& session, JournalPath journal, Write write = WriteHistoryCache,
                  Clock clock = {});
    // Stops (Stop) and takes its work back from the device.
    ~HistoryKeeper();
    HistoryKeeper(const HistoryKeeper&) = delete;
    HistoryKeeper& operator=(const HistoryKeeper&) = delete;

    // Waits for a write under way and writes no more: before the session's last write at its
    // end, which must not race with one in the background.
    void Stop();
    // Waits for a write under way to end (a test that wants every run alike).
    void WaitForWrite();

    // What is taken beside each background write, on the program's thread as the history is,
    // and done on the writing thread once the history is written: the session's small picture.
    using Beside = std::function<std::function<void(const std::string& journalPath)>()>;
    void KeepBeside(Beside beside) { beside_ = std::move(beside); }

    // The idle work itself, for a test to run as the window's waits do.
    int RunIdle() override;

    // The journal's units the cache held after the last write that succeeded.
    std::uint64_t KeptUnits() const { return keptUnits_; }
    // Why the last write failed; empty after one that succeeded.
    const std::string& Problem() const { return problem_; }

  private:
    // Takes the result of a finished write; false while it is still under way.
    bool Collect();

    Session& session_;
    JournalPath journal_;
    Write write_;
    Clock clock_;
    Beside beside_;
    bool stopped_ = false;

    std::uint64_t keptUnits_ = 0;
    std::uint64_t seenUnits_ = 0;
    std::int64_t lastKeyAt_ = 0;
    std::optional<std::int64_t> unkeptSince_;  // when the first key the cache lacks came
    std::int64_t retryAt_ = 0;
    std::string problem_;

    // The write under way: its thread, the units it takes, and its result once `done_`.
    std::thread writer_;
    std::uint64_t writingUnits_ = 0;
    std::atomic<bool> done_{false};
    std::string result_;
};
