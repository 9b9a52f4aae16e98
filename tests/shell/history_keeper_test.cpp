// The history kept up to date while drawing, on the headless device with the window's waits
// played by a device that runs the idle work at every key read: a write comes after a quiet
// spell or within the bound while keys keep coming, on a thread of its own, and the cache it
// leaves lets a session that never ended resume without replaying the keys it covers; a
// failed write leaves the cache as it was and is tried again later.
#include "shell/history_keeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journaling_device.h"
#include "shell/program.h"
#include "shell/resume.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// Runs the idle work as the window does while it waits: as the wait for each key begins and
// as the pause before the key ends. `settle` lets a background write end first, so a run is the
// same every time.
class WaitingDevice : public DeviceFilter {
  public:
    explicit WaitingDevice(Device& inner) : DeviceFilter(inner) {}
    void AddIdleWork(IdleWork* work) override { work_.push_back(work); }
    void RemoveIdleWork(IdleWork* work) override { std::erase(work_, work); }
    KeyUnit ReadUnit() override {
        RunIdle();
        const KeyUnit unit = DeviceFilter::ReadUnit();
        ++reads;
        RunIdle();
        return unit;
    }

    std::function<void()> settle;
    // Told what each piece of idle work said of when it wants to run again.
    std::function<void(int wake)> ran;
    std::atomic<int> reads{0};  // units the program has read

  private:
    void RunIdle() {
        if (settle) settle();
        for (IdleWork* work : work_) {
            const int wake = work->RunIdle();
            if (ran) ran(wake);
        }
    }
    std::vector<IdleWork*> work_;
};

// A write as the keeper hands it over: the units it stands for and the thread it ran on.
struct WriteSeen {
    std::uint64_t units;
    std::thread::id thread;
};

// The cache folder is the test's own while it runs.
class CacheFolder {
  public:
    explicit CacheFolder(const std::string& folder) {
        if (const char* old = std::getenv("XDG_CACHE_HOME")) saved_ = old;
        ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    }
    ~CacheFolder() {
        saved_ ? ::setenv("XDG_CACHE_HOME", saved_->c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
    }

  private:
    std::optional<std::string> saved_;
};

// A session typed through the journal and the window's waits, with its history kept. The
// session is killed at the end of its keys: nothing writes the history but the keeper.
struct KeptRun {
    TempFolder temp;
    CacheFolder cache{temp / "cache"};
    std::string path = temp / "session.keys";
    std::ostringstream errors;
    std::mutex mutex;
    std::vector<WriteSeen> writes;
    int failing = 0;  // the write that fails, from 1; 0: none
    std::uint64_t keptUnits = 0;
    // Done on the writing thread as each write begins.
    std::function<void()> writing;
    // Done on the program's thread after each piece of idle work, with the units read so far.
    std::function<void(int wake, int reads)> ran;
    // Whether the program waits for a write under way before each key, told the units read so
    // far; always when unset.
    std::function<bool(int reads)> settled;

    void Run(std::string_view script, bool journalWhole = true) {
        HeadlessDevice headless;
        ASSERT_TRUE(headless.Type(script)) << script;
        WaitingDevice window(headless);
        JournalingDevice journaling(
            window, [this] { return OpenJournal(path, errors); }, [&] { return headless.Now(); });
        Session session(journaling, KEYPAINT_BUILD_DIR);
        HistoryKeeper keeper(
            session, [&] { return journalWhole ? journaling.WholeJournalPath() : std::string(); },
            [&](const std::string& journal, const HistoryRecord& record) {
                if (writing) writing();
                {
                    const std::lock_guard lock(mutex);
                    writes.push_back({record.JournalUnits, std::this_thread::get_id()});
                    if (static_cast<int>(writes.size()) == failing) return std::string("no room");
                }
                return WriteHistoryCache(journal, record);
            },
            [&] { return headless.Now(); });
        window.settle = [&] {
            if (!settled || settled(window.reads)) keeper.WaitForWrite();
        };
        if (ran) window.ran = [&](int wake) { ran(wake, window.reads); };
        try {
            RunKeypaint(session);
        } catch (const ScriptEnded&) {
        }
        keeper.Stop();
        keptUnits = keeper.KeptUnits();
    }

    // What a resume of the journal would have to replay, with the cache as the keeper left it.
    std::uint64_t ReplayedOnResume() {
        const ResumeScript resumed = LoadResumeScript(path, KEYPAINT_BUILD_DIR);
        EXPECT_EQ(resumed.Error, "");
        return resumed.ReplayedUnits;
    }
};

// "Right wait:MS" `count` times: keys that keep coming, one every MS.
std::string Steady(int count, int ms) {
    std::string script;
    for (int i = 0; i < count; ++i) script += " Right wait:" + std::to_string(ms);
    return script;
}

TEST(HistoryKeeper, WritesAfterAQuietSpellOrWithinTheBoundWhileKeysKeepComing) {
    const struct {
        const char* name;
        std::string script;
        std::size_t writes;
        std::uint64_t fewestReplayed, mostReplayed;  // units a resume replays after the cache
    } rows[] = {
        // Space r r Down Down: 1 + 1 + 1 + 2 + 2 units, then g after the pause.
        {"a pause after the keys", "Space r r Down Down wait:3000 g", 1, 1, 1},
        {"a pause too short", "Space r r Down Down wait:1500 g", 0, 8, 8},
        {"two quiet spells", "Space r r wait:2500 Down Down wait:2500 g", 2, 1, 1},
        // A key every second: the first write comes by 25 s after the first key.
        {"keys that never pause", "Space" + Steady(40, 1000), 1, 2 * 14, 2 * 16},
        {"keys that never pause for long", "Space" + Steady(20, 1000), 0, 1 + 2 * 20, 1 + 2 * 20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KeptRun run;
        run.Run(row.script);
        ASSERT_EQ(run.writes.size(), row.writes);
        for (const WriteSeen& write : run.writes)
            EXPECT_NE(write.thread, std::this_thread::get_id());  // never on the key's path
        const std::uint64_t replayed = run.ReplayedOnResume();
        EXPECT_GE(replayed, row.fewestReplayed);
        EXPECT_LE(replayed, row.mostReplayed);
        if (row.writes > 0) {
            EXPECT_EQ(run.keptUnits, run.writes.back().units);
        }
    }
}

TEST(HistoryKeeper, AFailedWriteIsTriedAgainTenSecondsLater) {
    const std::string script = "Space r r wait:3000 Down wait:3000 Up wait:3000 Left wait:9000 g";
    KeptRun steady;
    steady.Run(script);
    EXPECT_EQ(steady.writes.size(), 4u);  // each pause
    KeptRun failed;
    failed.failing = 2;
    failed.Run(script);
    // The second fails at 6 s; nothing is written until 16 s, when the fourth pause ends.
    ASSERT_EQ(failed.writes.size(), 3u);
    EXPECT_EQ(failed.writes[2].units, steady.writes[3].units);
    EXPECT_EQ(failed.keptUnits, steady.keptUnits);
    EXPECT_EQ(failed.ReplayedOnResume(), 1u);  // the retry took all but the g
}

TEST(HistoryKeeper, AWriteRemovesTheTemporaryFilesAKilledWriteOfItsCacheLeft) {
    TempFolder temp;
    CacheFolder cache(temp / "cache");
    const std::string journal = temp / "s.keys";
    const std::string cachePath = HistoryCachePath(journal);
    const std::string folder = cachePath.substr(0, cachePath.rfind('/'));
    const std::string name = cachePath.substr(cachePath.rfind('/') + 1);
    std::filesystem::create_directories(folder);
    const std::string left = folder + "/." + name + ".99999999-3.tmp";    // a killed keypaint's
    const std::string other = folder + "/.another.cache.99999999-0.tmp";  // another journal's
    WriteFile(left, "half a history");
    WriteFile(other, "half another");
    HistoryRecord record;
    record.Landings = {false};  // no key yet
    record.HelpPauses = {false};
    EXPECT_EQ(WriteHistoryCache(journal, record), "");
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(LoadHistory(cachePath).has_value());
}

// The program reads on while a write is under way: the write holds the history as it was when
// it began, and the keys read meanwhile are kept by a later write.
TEST(HistoryKeeper, KeysGoOnWhileAWriteIsUnderWay) {
    KeptRun run;
    // The first write begins as the pause ends with the first g; once it has begun on its
    // thread (the keeper's wait for a write under way says it was started), it lasts until the
    // program has read the keys after that g (g Left Left: five units). Each side gives up after
    // ten seconds, which only a program held by the write, or a write that never began, takes.
    constexpr auto GiveUp = std::chrono::seconds(10);
    const auto waitFor = [&](const std::atomic<bool>& flag) {
        const auto until = std::chrono::steady_clock::now() + GiveUp;
        while (!flag && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return flag.load();
    };
    std::atomic<bool> begun{false}, released{false}, releasedInTime{false};
    std::optional<int> begunAt;
    run.ran = [&](int wake, int reads) {
        if (wake == HistoryKeeper::PollMs && !begunAt && waitFor(begun)) begunAt = reads;
    };
    run.writing = [&] {
        if (begun.exchange(true)) return;
        releasedInTime = waitFor(released);
    };
    // From then on the program waits for each write, so the run is the same every time.
    run.settled = [&](int reads) {
        if (begunAt && reads - *begunAt >= 5) released = true;
        return released.load();
    };
    run.Run("Space r r Down Down wait:3000 g g Left Left wait:3000 wait:3000 h");
    EXPECT_TRUE(releasedInTime) << "the program waited for the write";
    ASSERT_GE(run.writes.size(), 2u);
    EXPECT_EQ(run.writes[0].units, 7u) << "the history as the write began";
    EXPECT_EQ(run.keptUnits, run.writes.back().units);
    EXPECT_EQ(run.writes.back().units, 7u + 6u) << "the keys read meanwhile, kept after";
    EXPECT_EQ(run.ReplayedOnResume(), 1u);  // the h alone
}

TEST(HistoryKeeper, WritesNothingWhileTheJournalIsNotWholeOnFile) {
    KeptRun run;
    run.Run("Space r r Down Down wait:3000 g", false);
    EXPECT_TRUE(run.writes.empty());
    EXPECT_EQ(run.ReplayedOnResume(), 8u);
}

}  // namespace
