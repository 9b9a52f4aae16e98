// The journal on the disk: a key is synced in the background a moment after it is written, never
// by the call that writes it; a file that stops taking words (a full disk, an I/O error) holds
// the keys in memory and writes them, in order and once, when it takes words again, and one that
// takes part of them keeps the whole words it took; and the journaling device tells the device
// underneath while that lasts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// What a sync saw: the thread it ran on and how long the file was then.
struct SyncSeen {
    std::thread::id thread;
    off_t size = 0;
};

// File calls that write as pwrite does unless told to fail, and note every sync.
class FileCallsDouble {
  public:
    // Room: a disk with `room` bytes free takes that much of a write, then fails with ENOSPC.
    enum class Failure { None, NoSpace, InputOutput, Room };

    JournalFileCalls Calls() {
        JournalFileCalls calls;
        calls.Write = [this](int fd, const void* data, std::size_t size, off_t at) -> ssize_t {
            switch (failure_.load()) {
                case Failure::None:
                    return ::pwrite(fd, data, size, at);
                case Failure::NoSpace:
                    errno = ENOSPC;
                    return -1;
                case Failure::InputOutput:
                    errno = EIO;
                    return -1;
                case Failure::Room: {
                    const std::size_t taken = std::min(size, room_.exchange(0));
                    if (taken == 0) {
                        errno = ENOSPC;
                        return -1;
                    }
                    return ::pwrite(fd, data, taken, at);
                }
            }
            return -1;
        };
        calls.Sync = [this](int fd) {
            struct stat info {};
            ::fstat(fd, &info);
            const std::lock_guard lock(mutex_);
            syncs_.push_back({std::this_thread::get_id(), info.st_size});
            synced_.notify_all();
            return 0;
        };
        return calls;
    }

    void Fail(Failure failure) { failure_ = failure; }
    void FreeRoom(std::size_t room) {
        room_ = room;
        failure_ = Failure::Room;
    }

    std::vector<SyncSeen> Syncs() {
        const std::lock_guard lock(mutex_);
        return syncs_;
    }

    // Waits (a generous while) for the `count`th sync.
    bool WaitForSyncs(std::size_t count, std::chrono::milliseconds atMost) {
        std::unique_lock lock(mutex_);
        return synced_.wait_for(lock, atMost, [&] { return syncs_.size() >= count; });
    }

  private:
    std::atomic<Failure> failure_{Failure::None};
    std::atomic<std::size_t> room_{0};
    std::mutex mutex_;
    std::condition_variable synced_;
    std::vector<SyncSeen> syncs_;
};

int NewJournalFile(const std::string& path) {
    int error = 0;
    const int fd = OpenJournalFile(path, true, error);
    EXPECT_GE(fd, 0) << path << ": " << error;
    return fd;
}

// The keys a journal's file holds, as the bytes they give.
std::string KeysIn(const std::string& path) {
    const JournalText journal = ReadJournalText(ReadFile(path));
    EXPECT_TRUE(journal.Script.Ok) << ReadFile(path);
    std::string bytes;
    for (const ScriptStep& step : journal.Script.Steps)
        for (int n = 0; n < step.Repeat; ++n) bytes.append(step.Bytes.begin(), step.Bytes.end());
    return bytes;
}

// A journal's file in a folder of its own, and the calls that write it.
struct JournalFile {
    TempFolder temp;
    std::string path = temp / "s.keys";
    FileCallsDouble calls;
    std::ostringstream errors;
};

off_t SizeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_size;
}

TEST(JournalOnDisk, AKeyIsSyncedInTheBackgroundAMomentAfterItIsWritten) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    FileCallsDouble file;
    std::ostringstream errors;
    Journal journal(NewJournalFile(path), path, errors, "# header\n", file.Calls());
    const auto typed = std::chrono::steady_clock::now();
    for (int i = 0; i < 50; ++i) journal.Record('r', 0);  // a burst
    EXPECT_TRUE(file.Syncs().empty());                    // nothing waited for the disk
    EXPECT_TRUE(journal.SyncDue());
    ASSERT_TRUE(file.WaitForSyncs(1, std::chrono::seconds(20)));
    const std::chrono::duration<double> after = std::chrono::steady_clock::now() - typed;
    const std::vector<SyncSeen> syncs = file.Syncs();
    EXPECT_NE(syncs[0].thread, std::this_thread::get_id());
    EXPECT_EQ(syncs[0].size, SizeOf(path));  // the whole burst, in one sync
    // A moment, not the end of the session; the bound is loose for a busy machine.
    EXPECT_LT(after.count(), 10.0);
    EXPECT_EQ(journal.Trouble(), "");

    // A key after the sync is synced too.
    journal.Record('g', 0);
    ASSERT_TRUE(file.WaitForSyncs(2, std::chrono::seconds(20)));
    EXPECT_EQ(file.Syncs()[1].size, SizeOf(path));
    EXPECT_EQ(KeysIn(path), std::string(50, 'r') + "g");
    EXPECT_EQ(errors.str(), "");
}

TEST(JournalOnDisk, KeysTypedWhileTheFileTakesNothingAreWrittenOnceItDoesInOrderOnce) {
    using Failure = FileCallsDouble::Failure;
    const struct {
        const char* name;
        Failure failure;
        const char* trouble;
    } rows[] = {
        {"a full disk", Failure::NoSpace, "cannot write the journal: No space left on device"},
        {"an I/O error", Failure::InputOutput, "cannot write the journal: Input/output error"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempFolder temp;
        const std::string path = temp / "s.keys";
        FileCallsDouble file;
        std::ostringstream errors;
        {
            Journal journal(NewJournalFile(path), path, errors, "# header\n", file.Calls());
            for (const char c : std::string("abc")) journal.Record(static_cast<std::uint8_t>(c), 0);
            file.Fail(row.failure);
            for (const char c : std::string("defgh"))
                journal.Record(static_cast<std::uint8_t>(c), 0);
            EXPECT_TRUE(journal.Holding());
            EXPECT_EQ(journal.Trouble(), row.trouble);
            journal.Retry();  // still failing: nothing changes
            EXPECT_EQ(KeysIn(path), "abc");
            EXPECT_TRUE(ReadFile(path).ends_with(' ')) << ReadFile(path);  // whole words only
            journal.Record(0, 0);  // an extended key held across the gap
            journal.Record(0x4D, 0);

            file.Fail(Failure::None);  // space freed
            journal.Retry();
            EXPECT_FALSE(journal.Holding());
            EXPECT_EQ(journal.Trouble(), "");
            EXPECT_EQ(KeysIn(path), std::string("abcdefgh") + '\0' + '\x4D');
            for (const char c : std::string("ij")) journal.Record(static_cast<std::uint8_t>(c), 0);
            EXPECT_TRUE(journal.Keeping());
        }
        EXPECT_EQ(KeysIn(path), std::string("abcdefgh") + '\0' + '\x4D' + "ij");
        const std::string text = ReadFile(path);
        EXPECT_EQ(text.find("# header"), 0u);
        EXPECT_EQ(text.find("# header", 1), std::string::npos);  // the header once
        const std::string said = errors.str();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
        EXPECT_NE(said.find("holding the keys"), std::string::npos) << said;
        EXPECT_NE(said.find("is written again"), std::string::npos) << said;
    }
}

// A disk that frees less than the keys held takes the longest run of whole words that fits; the
// rest stay held.
TEST(JournalOnDisk, ADiskWithRoomForSomeOfTheHeldKeysTakesTheWholeWordsThatFit) {
    const std::string resumed = "# keypaint session resumed 2027-01-04 20:00:00\n";
    const struct {
        const char* name;
        std::string header;
        std::size_t room;
        const char* keysTaken;  // of "defgh", held as "d e f g h "
        std::size_t stillHeld;  // bytes
    } rows[] = {
        {"room for two words and half a third", "", 5, "de", 6},
        {"room for all but half the last", "", 9, "defg", 2},
        {"room for half a word", "", 1, "", 10},
        {"a comment is taken whole or not at all", resumed, 20, "", resumed.size() + 10},
        {"the comment and a word", resumed, resumed.size() + 3, "d", 8},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JournalFile on;
        FileCallsDouble& file = on.calls;
        const std::string& path = on.path;
        Journal journal(NewJournalFile(path), path, on.errors, row.header, file.Calls());
        file.Fail(FileCallsDouble::Failure::NoSpace);
        for (const char c : std::string("defgh")) journal.Record(static_cast<std::uint8_t>(c), 0);
        file.FreeRoom(row.room);
        journal.Retry();
        EXPECT_EQ(KeysIn(path), row.keysTaken);
        const std::string text = ReadFile(path);
        EXPECT_TRUE(text.empty() || text.ends_with(' ') || text.ends_with('\n')) << text;
        EXPECT_TRUE(journal.Holding());
        file.Fail(FileCallsDouble::Failure::None);
        journal.Retry();  // the rest, in order, once
        EXPECT_FALSE(journal.Holding());
        EXPECT_EQ(ReadFile(path).size(), text.size() + row.stillHeld);
        EXPECT_EQ(KeysIn(path), "defgh");
        EXPECT_EQ(ReadFile(path).find(row.header), 0u);
    }
}

TEST(JournalOnDisk, KeysStillHeldAtTheEndAreTriedOnceMore) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    FileCallsDouble file;
    std::ostringstream errors;
    {
        Journal journal(NewJournalFile(path), path, errors, "", file.Calls());
        file.Fail(FileCallsDouble::Failure::NoSpace);
        journal.Record('a', 0);
        journal.Record('b', 0);
        file.Fail(FileCallsDouble::Failure::None);
    }
    EXPECT_EQ(KeysIn(path), "ab");
}

// A journal that still cannot write the keys it held when it closes (the end, or a switch to
// another session from the Pictures screen) says they are lost, after having said they were held.
TEST(JournalOnDisk, KeysTheFileNeverTookAreToldLostAtTheEnd) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    FileCallsDouble file;
    std::ostringstream errors;
    {
        Journal journal(NewJournalFile(path), path, errors, "", file.Calls());
        journal.Record('a', 0);
        file.Fail(FileCallsDouble::Failure::NoSpace);
        journal.Record('b', 0);
        journal.Record('c', 0);
    }
    EXPECT_EQ(KeysIn(path), "a");
    const std::string said = errors.str();
    EXPECT_NE(said.find("holding the keys"), std::string::npos) << said;
    EXPECT_NE(said.find("'" + path + "' lacks the last keys"), std::string::npos) << said;
}

// The device under the journaling device, as the window is: it runs the idle work it is given
// and shows the journal's trouble.
class TroubleShowingDevice : public DeviceFilter {
  public:
    explicit TroubleShowingDevice(Device& inner) : DeviceFilter(inner) {}
    void AddIdleWork(IdleWork* work) override { work_ = work; }
    void RemoveIdleWork(IdleWork* work) override {
        if (work_ == work) work_ = nullptr;
    }
    void JournalTrouble(std::string_view problem) override { told.emplace_back(problem); }
    int RunIdle() { return work_ != nullptr ? work_->RunIdle() : -2; }

    std::vector<std::string> told;

  private:
    IdleWork* work_ = nullptr;
};

TEST(JournalingDevice, TellsTheTroubleWhileItLastsAndWritesTheHeldKeysWhileWaiting) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    FileCallsDouble file;
    std::ostringstream errors;
    HeadlessDevice headless;
    TroubleShowingDevice window(headless);
    std::int64_t now = 0;
    {
        JournalingDevice journaling(
            window,
            [&] {
                return std::make_unique<Journal>(NewJournalFile(path), path, errors, "",
                                                 file.Calls());
            },
            [&] { return now; });
        headless.Type("a b c d e");
        journaling.ReadUnit();
        EXPECT_TRUE(window.told.empty());
        file.Fail(FileCallsDouble::Failure::NoSpace);
        journaling.ReadUnit();
        journaling.ReadUnit();
        EXPECT_EQ(window.told,
                  std::vector<std::string>{"cannot write the journal: No space left on device"});
        EXPECT_EQ(journaling.WholeJournalPath(), "");  // a history now would not match the file
        EXPECT_EQ(journaling.JournalPath(), path);
        const int wake = window.RunIdle();  // tries again at once, and again a second later
        EXPECT_GT(wake, 0);
        EXPECT_LE(wake, JournalingDevice::RetryMs);
        EXPECT_EQ(KeysIn(path), "a");

        file.Fail(FileCallsDouble::Failure::None);
        now += 10;
        window.RunIdle();  // not due yet
        EXPECT_EQ(KeysIn(path), "a");
        now += JournalingDevice::RetryMs;
        window.RunIdle();
        EXPECT_EQ(KeysIn(path), "abc");
        EXPECT_EQ(window.told.back(), "");
        EXPECT_EQ(journaling.WholeJournalPath(), path);
        journaling.ReadUnit();
        journaling.ReadUnit();
        EXPECT_EQ(KeysIn(path), "abcde");
        EXPECT_EQ(window.told.size(), 2u);
    }
    EXPECT_EQ(window.RunIdle(), -2);  // taken away with the journaling device
}

TEST(JournalingDevice, SaysSoWhenNoJournalCanBeStarted) {
    HeadlessDevice headless;
    TroubleShowingDevice window(headless);
    JournalingDevice journaling(window, [] { return std::unique_ptr<Journal>(); });
    headless.Type("a b");
    journaling.ReadUnit();
    journaling.ReadUnit();
    EXPECT_EQ(window.told, std::vector<std::string>{"no session journal is kept"});
}

// What the history and the small picture of a session resumed from `resumed` may be kept
// beside: the resumed journal until a key is read, the journal while it keeps every key, and
// nothing once it has stopped or none could be started, since they would show keys the file
// lacks.
TEST(JournalingDevice, AHistoryIsKeptOnlyBesideAJournalThatKeepsTheKeys) {
    enum class Start { Journal, NoJournal, StopsKeeping };
    const struct {
        const char* name;
        Start start;
        std::size_t keys;
        bool kept;  // else nothing
    } rows[] = {
        {"no key read yet", Start::Journal, 0, true},
        {"keys journaled", Start::Journal, 2, true},
        {"no journal could be started", Start::NoJournal, 2, false},
        // A day before each key makes each word long, so fewer keys pass the held limit.
        {"the journal stopped keeping", Start::StopsKeeping, JournalHeldLimit / 14, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        JournalFile on;
        const std::string& path = on.path;
        HeadlessDevice headless;
        std::int64_t now = 0;
        JournalingDevice journaling(
            headless,
            [&]() -> std::unique_ptr<Journal> {
                if (row.start == Start::NoJournal) return nullptr;
                if (row.start == Start::StopsKeeping)
                    on.calls.Fail(FileCallsDouble::Failure::NoSpace);
                return std::make_unique<Journal>(NewJournalFile(path), path, on.errors, "",
                                                 on.calls.Calls());
            },
            [&] { return now += 86'400'000; });
        headless.AddBytes(std::vector<std::uint8_t>(row.keys, 'a'));
        for (std::size_t i = 0; i < row.keys; ++i) journaling.ReadUnit();
        const std::string expected = !row.kept ? "" : row.keys == 0 ? "resumed.keys" : path;
        EXPECT_EQ(journaling.JournalPathOr("resumed.keys"), expected);
        EXPECT_EQ(journaling.WholeJournalPathOr("resumed.keys"), expected);
    }
}

}  // namespace

// The window outlives the session: one opened from the Pictures screen gets a journaling device
// of its own over the same window, and the title must not go on telling the trouble of the
// journal it replaced.
TEST(JournalingDevice, TakesItsTroubleBackWhenItGoes) {
    TempFolder temp;
    const std::string path = temp / "s.keys";
    const struct {
        const char* name;
        bool journal;  // false: none could be started
    } rows[] = {{"no journal", false}, {"a full disk", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FileCallsDouble file;
        std::ostringstream errors;
        HeadlessDevice headless;
        TroubleShowingDevice window(headless);
        {
            JournalingDevice journaling(window, [&]() -> std::unique_ptr<Journal> {
                if (!row.journal) return nullptr;
                return std::make_unique<Journal>(NewJournalFile(path), path, errors, "",
                                                 file.Calls());
            });
            file.Fail(FileCallsDouble::Failure::NoSpace);
            headless.Type("a b");
            journaling.ReadUnit();
            journaling.ReadUnit();
            ASSERT_FALSE(window.told.empty());
            EXPECT_NE(window.told.back(), "");
            file.Fail(FileCallsDouble::Failure::None);
        }
        ASSERT_FALSE(window.told.empty());
        EXPECT_EQ(window.told.back(), "");
        const std::size_t told = window.told.size();
        {
            JournalingDevice untroubled(window, [] { return std::unique_ptr<Journal>(); });
        }
        EXPECT_EQ(window.told.size(), told);  // nothing was told, so nothing is taken back
    }
}
