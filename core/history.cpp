// A step is the last run of one keystroke typed again and again; taking it back goes to the last
// place before that run where the key loop waited for a key while drawing (a "landing"), so
// it never lands in the splash, the help window or the quit dialog: F1 with the key that closed
// the help window is one step, and so is ESC with the N that answered the dialog. The program
// gets there from the last checkpoint before it, replaying the keys between at full speed with
// nothing shown, heard or waited for; a redo replays the keys taken back. The one thing a
// pause changes is kept with the keys: a help window that found no key at once blinked its
// markers, which leaves the kernel's line style solid, and the replay has it find none once too.
//
// Checkpoints are taken as the program reaches landings, every few thousand keys or every few
// milliseconds of the program's own work, whichever comes first, so an undo replays a bounded
// amount of work at any session length. The work is what the drawing calls count on the
// screen's version, not a clock: the same keys get the same checkpoints on every machine, and
// the time a person takes between keys counts for nothing, not even what the help window draws
// while it waits (its blinking markers).
#include "core/history.h"

#include <algorithm>

#include "core/beep.h"
#include "core/session.h"

namespace {

constexpr std::size_t KeysPerCheckpoint = 4096;
// About 2 ms of the program's work between checkpoints natively, 3 to 4 ms in WebAssembly, in
// the units the screen's version counts (Graph::Changed).
constexpr std::uint64_t WorkPerCheckpoint = 131072;
constexpr std::size_t NewestKept = 8;

}  // namespace

History::History(Device& inner) : DeviceFilter(inner), keysPerCheckpoint_(KeysPerCheckpoint) {}

void History::CountUnit(JournalUnit unit) {
    ++units_;
    unitHash_ = HashUnit(unitHash_, unit);
}

History::~History() = default;

void History::Resume(HistoryRecord record) {
    keys_ = std::move(record.Keys);
    landings_ = std::move(record.Landings);
    landings_.resize(keys_.size() + 1, false);
    helpPauses_ = std::move(record.HelpPauses);
    helpPauses_.resize(keys_.size() + 1, false);
    present_ = 0;
    replayEnd_ = std::min(record.Present, keys_.size());
    redo_.clear();
    for (const std::size_t to : record.Redo)
        if (to > replayEnd_ && to <= keys_.size() && (redo_.empty() || to < redo_.back()))
            redo_.push_back(to);
    checkpoints_.clear();
    checkpointBytes_ = 0;
    std::vector<const std::vector<std::uint8_t>*> packed;
    for (Checkpoint& c : record.Checkpoints) {
        if (c.Position < 1 || c.Position > keys_.size() || !landings_[c.Position]) continue;
        // In order, so each goes at the end.
        if (!checkpoints_.empty() && c.Position <= checkpoints_.back().Position) continue;
        for (const PackedBytes& p : c.Tiles) packed.push_back(p.get());
        for (const PackedBytes& p : c.Regions) packed.push_back(p.get());
        AddCheckpoint(std::move(c));
    }
    std::sort(packed.begin(), packed.end());
    packed.erase(std::unique(packed.begin(), packed.end()), packed.end());
    for (const std::vector<std::uint8_t>* p : packed)
        if (p != nullptr) checkpointBytes_ += BlockCost(p->size());
    KeepMemoryBounded();
    muted_ = replayEnd_ > 0;
    jumpPending_ = muted_;
    units_ = landedUnits_ = record.JournalUnits;
    unitHash_ = landedHash_ = record.JournalHash;
    landedAt_ = replayEnd_;
}

HistoryRecord History::Record() const {
    HistoryRecord record;
    // A key read since the last landing may have dropped a redo: the record then keeps only
    // the keys up to the landing.
    const std::size_t kept = present_ == landedAt_ ? keys_.size() : landedAt_;
    record.Keys.assign(keys_.begin(), keys_.begin() + static_cast<long>(kept));
    record.Landings.assign(landings_.begin(), landings_.begin() + static_cast<long>(kept + 1));
    record.HelpPauses.assign(helpPauses_.begin(),
                             helpPauses_.begin() + static_cast<long>(kept + 1));
    record.Present = landedAt_;
    for (const std::size_t to : redo_)
        if (to <= kept) record.Redo.push_back(to);
    for (const Checkpoint& c : checkpoints_)
        if (c.Position <= kept) record.Checkpoints.push_back(c);
    record.JournalUnits = landedUnits_;
    record.JournalHash = landedHash_;
    return record;
}

bool History::KeyWaiting() {
    EndIdle();
    const bool help = phase_ == ProgramPhase::HelpWindow;
    if (help && present_ < replayEnd_ && helpPauses_[present_] && !pauseReplayed_) {
        pauseReplayed_ = true;  // the window blinks once, unseen, and finds the key next time
        idleSince_ = session_->screen().Version;
        return false;
    }
    const bool waiting = NextWaiting();
    // The key the splash or the help window sees waiting is the one that closes it: when the
    // key loop then reads it, it is no place for an undo to land.
    if (waiting && phase_ != ProgramPhase::Drawing) seenWaiting_ = true;
    if (!waiting && phase_ != ProgramPhase::Drawing) {
        idleSince_ = session_->screen().Version;
        if (help && present_ >= replayEnd_) helpPauses_[present_] = true;
    }
    return waiting;
}

void History::EndIdle() {
    if (!idleSince_) return;
    idleWork_ += session_->screen().Version - *idleSince_;
    idleSince_.reset();
}

void History::CountWorkFromHere() {
    versionAtCheckpoint_ = session_->screen().Version;
    idleWork_ = 0;
    idleSince_.reset();
}

bool History::NextWaiting() {
    if (scanCode_ || present_ < replayEnd_) return true;
    for (;;) {
        try {
            return Inner().KeyWaiting();
        } catch (const UndoKey& key) {
            CountUnit(EditUnit(key.Edit));
            // Only the key loop takes them; the splash, the help window and the dialog do not.
            if (phase_ == ProgramPhase::Drawing && !heldZero_) {
                pendingEdit_ = key.Edit;
                return false;
            }
        }
    }
}

std::uint64_t History::WorkSinceCheckpoint() const {
    const std::uint64_t work = session_->screen().Version - versionAtCheckpoint_;
    return work > idleWork_ ? work - idleWork_ : 0;
}

KeyUnit History::ReadUnit() {
    EndIdle();
    for (;;) {
        if (scanCode_) {
            const std::uint8_t scan = *scanCode_;
            scanCode_.reset();
            ++present_;
            return {.Byte = scan};
        }
        if (closing_) return PassThrough();
        if (heldZero_) {
            const KeyUnit unit = Inner().ReadUnit();
            if (unit.Close) {
                closing_ = true;
                return unit;
            }
            heldZero_ = false;
            if (unit.Edit == HistoryEdit::NoEdit) {
                CountUnit(unit.Byte);
                AddKey(ExtendedKeystroke | unit.Byte);
                return unit;
            }
            // A 0 with no scan code after it is a keystroke of its own.
            CountUnit(EditUnit(unit.Edit));
            AddKey(0);
            pendingEdit_ = unit.Edit;
        }
        const bool landing = phase_ == ProgramPhase::Drawing && !seenWaiting_;
        if (landing) Land();
        if (present_ < replayEnd_) {
            seenWaiting_ = false;
            if (muted_) Inner().ReplayProgress(present_, replayEnd_);
            const KeystrokeCode code = keys_[present_];
            if ((code & ExtendedKeystroke) != 0) {
                scanCode_ = static_cast<std::uint8_t>(code & 0xFF);
                return {.Byte = 0};
            }
            ++present_;
            return {.Byte = static_cast<std::uint8_t>(code)};
        }
        if (muted_) EndReplay();
        if (pendingEdit_) {
            const HistoryEdit edit = *pendingEdit_;
            pendingEdit_.reset();
            if (landing) HandleEdit(edit);
            continue;
        }
        if (landing) {
            landedAt_ = present_;
            landedUnits_ = units_;
            landedHash_ = unitHash_;
        }
        const KeyUnit unit = Inner().ReadUnit();
        if (unit.Close) {
            closing_ = true;
            return unit;
        }
        if (unit.Edit != HistoryEdit::NoEdit) {
            CountUnit(EditUnit(unit.Edit));
            if (landing) HandleEdit(unit.Edit);
            continue;
        }
        const std::uint8_t byte = unit.Byte;
        CountUnit(byte);
        seenWaiting_ = false;
        if (byte == 0) {
            heldZero_ = true;
            return unit;
        }
        AddKey(byte);
        return unit;
    }
}

KeyUnit History::PassThrough() {
    for (;;) {
        const KeyUnit unit = Inner().ReadUnit();
        if (unit.Edit == HistoryEdit::NoEdit) return unit;
    }
}

void History::Sleep(int milliseconds) {
    if (!muted_) Inner().Sleep(milliseconds);
}

void History::Tone(int hertz) {
    if (!muted_) Inner().Tone(hertz);
}

void History::BackgroundSet(int colour) {
    if (muted_) return;
    toldBackground_ = colour;
    Inner().BackgroundSet(colour);
}

void History::PhaseChanged(ProgramPhase phase) {
    phase_ = phase;
    pauseReplayed_ = false;
    if (phase == ProgramPhase::Drawing) closing_ = false;
    if (muted_) return;
    toldPhase_ = phase;
    Inner().PhaseChanged(phase);
}

void History::EndReplay() {
    muted_ = false;
    Inner().ReplayProgress(present_, present_);
    const int background = session_->screen().Background;
    if (background != toldBackground_) BackgroundSet(background);
    if (phase_ != toldPhase_) PhaseChanged(phase_);
}

void History::Land() {
    if (present_ == 0) return;  // the key that ends the splash is still to come
    landings_[present_] = true;
    // Most keys are far from the next checkpoint: no search for them.
    if (tookFirst_ && !jumpPending_ && present_ - checkpointBehind_ < keysPerCheckpoint_ &&
        WorkSinceCheckpoint() < WorkPerCheckpoint)
        return;
    const Checkpoint* before = CheckpointAtOrBefore(present_);
    checkpointBehind_ = before != nullptr ? before->Position : 0;
    const bool due = before == nullptr || present_ - before->Position >= keysPerCheckpoint_ ||
                     WorkSinceCheckpoint() >= WorkPerCheckpoint;
    // The first landing of a run gets a checkpoint of its own, taken here and now, so one is
    // always there to go back to, whatever became of those read from a file.
    if (!tookFirst_ || (due && before->Position != present_)) {
        if (before != nullptr && before->Position == present_)
            ForgetCheckpoint(static_cast<std::size_t>(before - checkpoints_.data()));
        AddCheckpoint(taker_.Take(*session_, present_));
        checkpointBytes_ += taker_.NewBytes();
        checkpointBehind_ = present_;
        tookFirst_ = true;
        CountWorkFromHere();
        KeepMemoryBounded();
    }
    if (jumpPending_) {
        jumpPending_ = false;
        JumpTowards(replayEnd_);
    }
}

void History::HandleEdit(HistoryEdit edit) {
    std::optional<std::size_t> target;
    if (edit == HistoryEdit::Undo)
        target = UndoTarget();
    else if (!redo_.empty())
        target = redo_.back();
    if (!target) {
        Beep();
        return;
    }
    if (edit == HistoryEdit::Undo)
        redo_.push_back(present_);
    else
        redo_.pop_back();
    Inner().Edited(edit);
    GoTo(*target);
}

std::optional<std::size_t> History::UndoTarget() const {
    // The splash's key is never taken back: without it the program would be in the splash.
    if (present_ < 2) return std::nullopt;
    const KeystrokeCode last = keys_[present_ - 1];
    std::size_t start = present_ - 1;
    while (start > 1 && keys_[start - 1] == last) --start;
    for (std::size_t at = start; at >= 1; --at)
        if (landings_[at]) return at;
    return std::nullopt;
}

void History::GoTo(std::size_t target) {
    muted_ = true;
    JumpTowards(target);
}

void History::JumpTowards(std::size_t target) {
    for (;;) {
        const Checkpoint* c = CheckpointAtOrBefore(target);
        if (c == nullptr || (c->Position <= present_ && present_ <= target)) break;
        const auto index = static_cast<std::size_t>(c - checkpoints_.data());
        if (taker_.Restore(*c, *session_)) {
            present_ = checkpointBehind_ = c->Position;
            replayEnd_ = target;
            scanCode_.reset();
            CountWorkFromHere();
            throw Rewound{};
        }
        ForgetCheckpoint(index);  // read from a file that did not hold it whole
    }
    replayEnd_ = std::max(target, present_);
}

void History::AddKey(KeystrokeCode code) {
    if (present_ < keys_.size()) DropAfter(present_);
    keys_.push_back(code);
    landings_.push_back(false);
    helpPauses_.push_back(false);
    ++present_;
}

void History::DropAfter(std::size_t position) {
    keys_.resize(position);
    landings_.resize(position + 1);
    helpPauses_.resize(position + 1);
    redo_.clear();
    while (!checkpoints_.empty() && checkpoints_.back().Position > position)
        ForgetCheckpoint(checkpoints_.size() - 1);
}

void History::Beep() {
    ::Beep(session_->state());
}

const Checkpoint* History::CheckpointAtOrBefore(std::size_t position) const {
    const auto after =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), position,
                         [](std::size_t p, const Checkpoint& c) { return p < c.Position; });
    return after == checkpoints_.begin() ? nullptr : &*(after - 1);
}

void History::AddCheckpoint(Checkpoint checkpoint) {
    const auto at =
        std::upper_bound(checkpoints_.begin(), checkpoints_.end(), checkpoint.Position,
                         [](std::size_t p, const Checkpoint& c) { return p < c.Position; });
    checkpointBytes_ += CheckpointCost(checkpoint);
    checkpoints_.insert(at, std::move(checkpoint));
}

void History::ForgetCheckpoint(std::size_t index) {
    Checkpoint& c = checkpoints_[index];
    std::size_t freed = CheckpointCost(c);
    // Packed bytes no other checkpoint shares go with it.
    for (const PackedBytes& p : c.Tiles)
        if (p && p.use_count() == 1) freed += BlockCost(p->size());
    for (const PackedBytes& p : c.Regions)
        if (p && p.use_count() == 1) freed += BlockCost(p->size());
    checkpointBytes_ -= std::min(freed, checkpointBytes_);
    checkpoints_.erase(checkpoints_.begin() + static_cast<long>(index));
}

void History::KeepMemoryBounded() {
    while (checkpointBytes_ > CheckpointMemoryBudget && checkpoints_.size() > NewestKept + 2) {
        checkpointBehind_ = 0;  // the one behind may go: Land looks it up again
        // Every other one between the first and the newest few.
        for (std::size_t i = checkpoints_.size() - NewestKept - 1; i >= 1; i -= 2) {
            ForgetCheckpoint(i);
            if (i < 2) break;
        }
    }
}
