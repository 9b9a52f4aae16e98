// The capture is a copy of the history's keys and of its checkpoints' shared pointers: their
// packed bytes are never changed once made, so the writing thread reads them while the program
// goes on, and drops its references when the write is done. Encoding and the file's sync, the
// costly part, happen on that thread alone.
//
// A kill in the middle of a write leaves its temporary file (megabytes, at a long session's
// length) beside the cache. Only the keypaint that holds a journal's lock writes its cache, so
// a temporary of that cache from another process is such a leftover, and the next write removes
// it.
#include "shell/history_keeper.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "core/history_file.h"
#include "core/session.h"

namespace {

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int Until(std::int64_t when, std::int64_t now) {
    return when <= now ? 0 : static_cast<int>(when - now);
}

}  // namespace

void RemoveLeftTemporaries(const std::string& cachePath) {
    const std::size_t slash = cachePath.rfind('/');
    if (slash == std::string::npos) return;
    const std::string folder = cachePath.substr(0, slash);
    std::string prefix = ".";
    prefix.append(cachePath, slash + 1);
    prefix += '.';
    std::string ours = prefix;
    ours += std::to_string(::getpid());
    ours += '-';
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix) && name.ends_with(".tmp") && !name.starts_with(ours))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

std::string WriteHistoryCache(const std::string& journalPath, const HistoryRecord& record) {
    if (journalPath.empty()) return "no journal";
    const std::string cachePath = HistoryCachePath(journalPath);
    RemoveLeftTemporaries(cachePath);
    return SaveHistory(cachePath, record);
}

HistoryKeeper::HistoryKeeper(Session& session, JournalPath journal, Write write, Clock clock)
    : session_(session),
      journal_(std::move(journal)),
      write_(std::move(write)),
      clock_(clock ? std::move(clock) : SteadyMilliseconds) {
    keptUnits_ = seenUnits_ = session_.history().LandedUnits();
    session_.device().AddIdleWork(this);
}

HistoryKeeper::~HistoryKeeper() {
    Stop();
    session_.device().RemoveIdleWork(this);
}

void HistoryKeeper::Stop() {
    stopped_ = true;
    WaitForWrite();
}

void HistoryKeeper::WaitForWrite() {
    if (writer_.joinable()) writer_.join();
    Collect();
}

bool HistoryKeeper::Collect() {
    if (!done_.load(std::memory_order_acquire)) return !writer_.joinable();
    if (writer_.joinable()) writer_.join();
    done_.store(false, std::memory_order_relaxed);
    problem_ = std::exchange(result_, {});
    if (problem_.empty())
        keptUnits_ = writingUnits_;
    else
        retryAt_ = clock_() + RetryMs;
    return true;
}

int HistoryKeeper::RunIdle() {
    if (stopped_) return -1;
    if (!Collect()) return PollMs;
    const std::int64_t now = clock_();
    const std::uint64_t units = session_.history().LandedUnits();
    if (units != seenUnits_) {
        seenUnits_ = units;
        lastKeyAt_ = now;
        if (!unkeptSince_) unkeptSince_ = now;
    }
    if (units == keptUnits_) {
        unkeptSince_.reset();
        return -1;
    }
    if (!unkeptSince_) unkeptSince_ = now;  // an undo back to what the cache holds, then on
    std::int64_t due = std::min(lastKeyAt_ + QuietMs, *unkeptSince_ + LatestMs);
    due = std::max(due, retryAt_);
    if (now < due) return Until(due, now);

    std::string journal = journal_();
    if (journal.empty()) {  // the journal is not whole on file now: its keys come first
        retryAt_ = now + QuietMs;
        return static_cast<int>(QuietMs);
    }
    HistoryRecord record = session_.history().Record();
    writingUnits_ = record.JournalUnits;
    unkeptSince_.reset();  // the next key is the first this write lacks
    std::function<void(const std::string&)> beside = beside_ ? beside_() : nullptr;
    // The record is dropped on the writing thread too, with the write.
    writer_ = std::thread([this, journal = std::move(journal), record = std::move(record),
                           beside = std::move(beside)] {
        result_ = write_(journal, record);
        if (result_.empty() && beside) beside(journal);
        done_.store(true, std::memory_order_release);
    });
    return PollMs;
}
