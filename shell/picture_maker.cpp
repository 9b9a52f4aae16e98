// One worker thread replays the sessions one after the other, on a headless device of its own;
// nothing of the window is touched from it. A replay ends at the end of its journal, or at the
// next key once the maker is going away.
#include "shell/picture_maker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal_reader.h"
#include "shell/end_picture.h"
#include "shell/program.h"
#include "shell/resume.h"

namespace {

struct Stopped {};

// Ends the replay at its next key read once `stop` is set.
class Stoppable : public DeviceFilter {
  public:
    Stoppable(Device& inner, const std::atomic<bool>* stop) : DeviceFilter(inner), stop_(stop) {}
    bool KeyWaiting() override {
        Check();
        return DeviceFilter::KeyWaiting();
    }
    KeyUnit ReadUnit() override {
        Check();
        return DeviceFilter::ReadUnit();
    }
    void Print(std::string_view /*line*/) override {}

  private:
    void Check() const {
        if (stop_ != nullptr && stop_->load(std::memory_order_relaxed)) throw Stopped{};
    }
    const std::atomic<bool>* stop_;
};

}  // namespace

std::optional<SmallPicture> ReplaySmallPicture(const std::string& path, const JournalStamp& stamp,
                                               const std::string& dataDir,
                                               const std::atomic<bool>* stop) {
    const ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok() || StampOf(file.Text) != stamp) return std::nullopt;
    const JournalText journal = ReadJournalText(file.Text);
    const std::vector<ScriptStep>& steps = journal.Script.Steps;
    // Only what a resume opens: a few words can ask for tens of millions of keys.
    if (!journal.Script.Ok || !TooManyKeystrokes(steps).empty()) return std::nullopt;
    // A kept history that is not of these keys is of no use: the journal is the truth.
    std::optional<HistoryRecord> kept = LoadHistory(HistoryCachePath(path));
    if (kept && (kept->JournalUnits > UnitCount(steps) ||
                 HashOfFirstUnits(steps, kept->JournalUnits) != kept->JournalHash))
        kept.reset();
    HeadlessDevice headless;
    headless.Add(kept ? UnitsAfter(steps, kept->JournalUnits) : steps);
    Stoppable stoppable(headless, stop);
    EndPicture end(stoppable);
    Session session(end, dataDir);
    end.Watch(session);
    if (kept) session.history().Resume(std::move(*kept));
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
    } catch (const ScriptEnded&) {
    } catch (const Stopped&) {
        return std::nullopt;
    }
    const SmallPicture picture = end.Picture(session);
    KeepMadePicture(path, picture, stamp);
    return picture;
}

bool KeepMadePicture(const std::string& path, const SmallPicture& picture,
                     const JournalStamp& stamp) {
    const std::string cache = SmallPictureCachePath(path);
    if (!SaveSmallPicture(cache, picture, stamp).empty()) return false;
    // A deletion moves the journal before it removes the cache, so a journal still there now
    // either stays or has its cache removed after this write.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return true;
    ::unlink(cache.c_str());
    return false;
}

PictureMaker::PictureMaker(std::string dataDir) : dataDir_(std::move(dataDir)) {}

PictureMaker::~PictureMaker() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PictureMaker::Ask(const std::string& path, const JournalStamp& stamp) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({path, stamp});
        ++pending_;
    }
    if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
    wake_.notify_one();
}

std::vector<PictureMaker::Made> PictureMaker::TakeMade() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(made_, {});
}

bool PictureMaker::Busy() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return pending_ > 0;
}

void PictureMaker::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
            if (ending_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        std::optional<SmallPicture> picture =
            ReplaySmallPicture(job.Path, job.Stamp, dataDir_, &stop_);
        const std::lock_guard<std::mutex> lock(mutex_);
        made_.push_back({std::move(job.Path), std::move(picture)});
        --pending_;
    }
}
