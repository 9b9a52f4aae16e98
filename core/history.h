// Undo and redo. The keys are the picture: the history keeps every keystroke the program has read
// since it started, and taking back a step puts the program exactly where the keys before that
// step leave it, by putting back the nearest checkpoint before them and replaying the rest
// unseen and unheard. It stands between the session and every device, so the window, the web
// page, keypaint-replay and a resumed journal all undo alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/checkpoint.h"
#include "platform/device/device_filter.h"

class Session;

// Thrown by History::ReadUnit once it has put an earlier state back: the key loop then starts
// again in the read that state waits in.
struct Rewound {};

// A keystroke as the history keeps it: its byte, or 0x100 + the scan code for a 0 and its scan
// code.
using KeystrokeCode = std::uint16_t;
constexpr KeystrokeCode ExtendedKeystroke = 0x100;

// A journal's units are its bytes and its undo and redo keys (0x100 + the edit); a history
// stands for the first so many of them, told apart by their hash.
using JournalUnit = std::uint16_t;
constexpr std::uint64_t FirstUnitHash = 14695981039346656037ull;
// FNV-1a over the unit's two bytes. Inline, as it is taken once for every unit of a journal.
constexpr std::uint64_t HashUnit(std::uint64_t hash, JournalUnit unit) {
    constexpr std::uint64_t Prime = 1099511628211ull;
    hash = (hash ^ (unit & 0xFF)) * Prime;
    return (hash ^ (unit >> 8)) * Prime;
}
constexpr JournalUnit EditUnit(HistoryEdit edit) {
    return static_cast<JournalUnit>(0x100 + static_cast<int>(edit));
}

// What a history holds, to be kept with the journal it came from and given back to a history
// of a later run of the same keys (keypaint --resume).
struct HistoryRecord {
    std::vector<KeystrokeCode> Keys;            // read, and taken back but still to be put back
    std::vector<bool> Landings;                 // [p]: after p keys the key loop waits for the next
    std::vector<bool> HelpPauses;               // [p]: after p keys a help window found no key yet
    std::size_t Present = 0;                    // keys the program had read, at a landing
    std::vector<std::size_t> Redo;              // where each redo goes, the next one last
    std::vector<Checkpoint> Checkpoints;        // by position, none beyond Keys
    std::uint64_t JournalUnits = 0;             // bytes and undo keys of the journal it stands for
    std::uint64_t JournalHash = FirstUnitHash;  // of those units
};

// What a history's checkpoints may take in memory: past this, every other older one goes, and
// undos far back then replay more. A history read from a file is held to it too.
constexpr std::size_t CheckpointMemoryBudget = std::size_t{32} << 20;

class History final : public DeviceFilter {
  public:
    explicit History(Device& inner);
    ~History() override;
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // The session whose state the history takes and puts back; before the program runs.
    void Attach(Session& session) { session_ = &session; }

    // A record of an earlier run of the keys the device underneath will now go on with: the
    // program replays its keys first (from its last checkpoint that holds), then reads on.
    void Resume(HistoryRecord record);
    // The history as of the last time the key loop waited for a key, for a later Resume.
    HistoryRecord Record() const;

    // The journal's units the history stands for as of the last landing (Record's JournalUnits),
    // without copying anything: how a keeper of the history sees that keys came.
    std::uint64_t LandedUnits() const { return landedUnits_; }

    // A checkpoint at least every `keys` keys (a few thousand by default; tests take fewer).
    void SetCheckpointSpacing(std::size_t keys) { keysPerCheckpoint_ = keys; }

    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void Sleep(int milliseconds) override;
    void Tone(int hertz) override;
    void BackgroundSet(int colour) override;
    void PhaseChanged(ProgramPhase phase) override;

    // What the checkpoints come to (CheckpointCost and BlockCost), for the benchmark.
    std::size_t CheckpointCount() const { return checkpoints_.size(); }
    std::size_t CheckpointMemory() const { return checkpointBytes_; }

  private:
    KeyUnit PassThrough();
    bool NextWaiting();
    // The program waits for a key after `present_` keys: note it, and take a checkpoint when
    // one is due.
    void Land();
    void HandleEdit(HistoryEdit edit);
    std::optional<std::size_t> UndoTarget() const;
    // Makes the program's state the one after `target` keys.
    void GoTo(std::size_t target);
    // Puts back the last checkpoint at or before `target` if it lies beyond `present_` (or
    // `present_` lies beyond `target`) and throws Rewound; otherwise returns.
    void JumpTowards(std::size_t target);
    // A key read from the device underneath, at the end of what `keys_` holds for this way.
    void AddKey(KeystrokeCode code);
    void DropAfter(std::size_t position);
    void EndReplay();
    void Beep();
    // The last checkpoint at or before `position`, or null.
    const Checkpoint* CheckpointAtOrBefore(std::size_t position) const;
    void AddCheckpoint(Checkpoint checkpoint);
    void ForgetCheckpoint(std::size_t index);
    void KeepMemoryBounded();

    Session* session_ = nullptr;
    std::vector<KeystrokeCode> keys_;
    std::vector<bool> landings_ = {false};
    // A help window that finds no key waiting blinks its markers until one comes, which leaves
    // the kernel's line style solid: where that happened, a replay finds no key once too.
    std::vector<bool> helpPauses_ = {false};
    bool pauseReplayed_ = false;
    std::size_t present_ = 0;
    std::vector<std::size_t> redo_;
    std::vector<Checkpoint> checkpoints_;
    std::size_t checkpointBytes_ = 0;
    CheckpointTaker taker_;
    std::size_t keysPerCheckpoint_;
    std::size_t checkpointBehind_ = 0;  // at or before the last checkpoint before present_
    bool tookFirst_ = false;            // this run has a checkpoint of its own at its first landing
    bool jumpPending_ = false;  // a resumed record: jump to its checkpoint at the first landing

    // Replaying: keys_[present_ .. replayEnd_) are served before the device is read again, and
    // nothing is shown, heard or waited for until the program asks for the next key after them.
    std::size_t replayEnd_ = 0;
    bool muted_ = false;
    std::optional<std::uint8_t> scanCode_;  // the second byte of a key being replayed
    bool heldZero_ = false;                 // the device gave a 0: its scan code comes next
    std::optional<HistoryEdit> pendingEdit_;
    bool seenWaiting_ = false;  // a key test outside the key loop saw the next key

    ProgramPhase phase_ = ProgramPhase::Starting;
    ProgramPhase toldPhase_ = ProgramPhase::Starting;
    int toldBackground_ = 0;

    // Units taken from the device underneath, and their hash; as they were at the last landing.
    void CountUnit(JournalUnit unit);
    std::uint64_t units_ = 0;
    std::uint64_t unitHash_ = FirstUnitHash;
    std::size_t landedAt_ = 0;
    std::uint64_t landedUnits_ = 0;
    std::uint64_t landedHash_ = FirstUnitHash;
    // A quit dialog the window's close button opened: what is read there is no key of the
    // session (the journal leaves it out too), and it is passed through untouched.
    bool closing_ = false;

    // The screen's version when the last checkpoint was taken or put back: what it has gone up
    // since is the program's work since (Graph::Changed).
    std::uint64_t versionAtCheckpoint_ = 0;
    // What a window drew while no key was waiting (the help window's blinking) lasts as long as
    // the pause and is no work of the keys: it is left out, so pauses move no checkpoint.
    std::uint64_t idleWork_ = 0;
    std::optional<std::uint64_t> idleSince_;  // the screen's version when a key test found none
    void EndIdle();
    void CountWorkFromHere();
    std::uint64_t WorkSinceCheckpoint() const;
};
