// Small pictures made by replaying: a session whose cache holds none that matches its journal
// is run headless from its journal (from its kept history's last checkpoint when there is one)
// to its end, and the picture is kept in the cache. The Pictures screen asks for them in the
// background, so it shows at once, with placeholders, and fills them in as they come.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/small_picture.h"

// Replays the journal at `path` (driver and fonts from `dataDir`) and keeps its small picture.
// Nothing when the journal cannot be read, has more keys than a resume opens, is no longer of
// `stamp`, or `stop` was set.
std::optional<SmallPicture> ReplaySmallPicture(const std::string& path, const JournalStamp& stamp,
                                               const std::string& dataDir,
                                               const std::atomic<bool>* stop = nullptr);

// Keeps `picture`, made of the journal at `path` with `stamp`, in the cache beside it, unless
// the journal is gone once it is written (thrown away while it was made): no small picture
// outlives its session. True when it is kept.
bool KeepMadePicture(const std::string& path, const SmallPicture& picture,
                     const JournalStamp& stamp);

class PictureMaker {
  public:
    explicit PictureMaker(std::string dataDir);
    // Stops at the replay's next key and waits for the thread.
    ~PictureMaker();
    PictureMaker(const PictureMaker&) = delete;
    PictureMaker& operator=(const PictureMaker&) = delete;

    void Ask(const std::string& path, const JournalStamp& stamp);

    struct Made {
        std::string Path;
        std::optional<SmallPicture> Picture;  // none: it could not be made
    };
    // What was made since the last call.
    std::vector<Made> TakeMade();
    // Something asked for is not made yet.
    bool Busy();

  private:
    struct Job {
        std::string Path;
        JournalStamp Stamp;
    };
    void Work();

    std::string dataDir_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Made> made_;
    int pending_ = 0;
    bool ending_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
