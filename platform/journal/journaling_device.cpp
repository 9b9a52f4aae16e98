// The pause written before a key is the time from the byte before it to the moment the program
// could see this one: read at once, or found waiting by a key test (the splash and the help
// window poll). That is what the headless device's pauses mean, so a replay keeps the timing.
//
// The quit dialog a close of the window opened is left out of the journal: it gives back the
// picture and the state it found, and a replay has no close to open it with.
#include "platform/journal/journaling_device.h"

#include <chrono>
#include <utility>

#include "platform/journal/journal.h"

namespace {

std::int64_t SteadyMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

JournalingDevice::JournalingDevice(Device& inner, JournalStart start, Clock clock)
    : DeviceFilter(inner),
      start_(std::move(start)),
      clock_(clock ? std::move(clock) : SteadyMilliseconds) {
    lastRead_ = clock_();
    Inner().AddIdleWork(this);
}

JournalingDevice::~JournalingDevice() {
    Inner().RemoveIdleWork(this);
    // The window outlives a session opened from the Pictures screen: its title must not go on
    // telling this journal's trouble over the next session's.
    if (!toldTrouble_.empty()) Inner().JournalTrouble("");
}

bool JournalingDevice::Open(const Screen& screen) {
    const bool open = Inner().Open(screen);
    lastRead_ = clock_();
    TellTrouble();  // a resumed picture near its cap says so from the start
    return open;
}

void JournalingDevice::Close() {
    Inner().Close();
    if (journal_ == nullptr) return;
    journal_->Retry();
    journal_->Sync();
}

void JournalingDevice::SetKeystrokeBudget(std::int64_t keystrokesBefore, std::string whatNext) {
    budget_ = KeystrokeBudget(keystrokesBefore);
    whatNext_ = std::move(whatNext);
}

bool JournalingDevice::Kept() const {
    return journal_ != nullptr ? journal_->Keeping() : static_cast<bool>(start_);
}

bool JournalingDevice::InWindow() const {
    return seenInWindow_ || phase_ == ProgramPhase::HelpWindow ||
           phase_ == ProgramPhase::QuitDialog;
}

bool JournalingDevice::Admit(const KeyUnit& unit) {
    // The keys of a close's dialog are left out of the journal, and so take no room.
    if (unit.Close || closeDialog_ || !Kept()) return true;
    const bool inWindow = InWindow();
    // A journal that no key has started yet may be one that cannot be written, which needs no
    // room: a key that would be refused starts it, to know.
    if (start_ && budget_.Full(inWindow)) {
        StartJournal();
        if (!Kept()) return true;
    }
    seenInWindow_ = false;
    const bool taken = unit.Edit != HistoryEdit::NoEdit ? budget_.TakeEdit(inWindow)
                                                        : budget_.TakeByte(unit.Byte, inWindow);
    if (!taken) {
        seenAt_.reset();  // the key seen waiting is gone
        TellTrouble();
    }
    return taken;
}

bool JournalingDevice::KeyWaiting() {
    for (;;) {
        if (heldClose_) return true;
        bool waiting = false;
        try {
            waiting = Inner().KeyWaiting();
        } catch (const UndoKey& key) {
            if (!Admit({.Edit = key.Edit})) continue;
            RecordHistoryKey(key.Edit);
            throw;
        }
        if (waiting && !seenAt_) seenAt_ = clock_();
        if (!waiting || closeDialog_ || !Kept() || !budget_.Full(InWindow())) {
            if (waiting && InWindow()) seenInWindow_ = true;
            return waiting;
        }
        // A full picture: the key waiting is read and dropped, so that a key test never finds
        // one that no read gives. A close is kept for the next read.
        if (start_) {
            StartJournal();  // one that cannot be written takes every key
            continue;
        }
        const KeyUnit unit = Inner().ReadUnit();
        if (unit.Close)
            heldClose_ = true;
        else
            Admit(unit);
    }
}

KeyUnit JournalingDevice::ReadUnit() {
    for (;;) {
        const KeyUnit unit =
            std::exchange(heldClose_, false) ? KeyUnit{.Close = true} : Inner().ReadUnit();
        if (unit.Close) {
            closeDialog_ = true;
            seenAt_.reset();  // what a key test saw was the close
            return unit;
        }
        if (!Admit(unit)) continue;
        if (unit.Edit != HistoryEdit::NoEdit) {
            RecordHistoryKey(unit.Edit);
            return unit;
        }
        // The dialog's time counts into the pause before the next key journaled: a replay,
        // which has no dialog, waits that long there.
        if (!closeDialog_) Record({unit.Byte, HistoryEdit::NoEdit, TakeIdle()});
        return unit;
    }
}

std::int64_t JournalingDevice::TakeIdle() {
    const std::int64_t now = clock_();
    const std::int64_t seen = seenAt_.value_or(now);
    seenAt_.reset();
    const std::int64_t idle = seen - lastRead_;
    lastRead_ = now;
    return idle;
}

void JournalingDevice::RecordHistoryKey(HistoryEdit edit) {
    // Typed in a quit dialog a close opened, it is left out with the dialog.
    if (closeDialog_) return;
    Record({0, edit, TakeIdle()});
}

void JournalingDevice::WriteComment(std::string_view line) {
    if (start_) StartJournal();
    if (journal_ != nullptr) journal_->WriteComment(line);
}

void JournalingDevice::StartJournal() {
    journal_ = start_();
    start_ = nullptr;
    noJournal_ = journal_ == nullptr;
    if (noJournal_) TellTrouble();
}

void JournalingDevice::Record(const Keystroke& key) {
    if (start_) StartJournal();
    if (journal_ == nullptr) return;
    ++recorded_;
    if (key.Edit != HistoryEdit::NoEdit)
        journal_->RecordHistoryKey(key.Edit, key.IdleMs);
    else
        journal_->Record(key.Byte, key.IdleMs);
    TellTrouble();
}

void JournalingDevice::TellTrouble() {
    std::string trouble = journal_ != nullptr ? journal_->Trouble()
                          : noJournal_        ? "no session journal is kept"
                                              : "";
    if (Kept()) {
        const std::string room = budget_.Words(whatNext_);
        if (!room.empty()) trouble += (trouble.empty() ? "" : "; ") + room;
    }
    if (trouble == toldTrouble_) return;
    toldTrouble_ = std::move(trouble);
    Inner().JournalTrouble(toldTrouble_);
}

int JournalingDevice::RunIdle() {
    if (journal_ == nullptr) return -1;
    int wake = -1;
    if (journal_->Holding()) {
        const std::int64_t now = clock_();
        if (now >= nextRetry_) {
            journal_->Retry();
            nextRetry_ = now + RetryMs;
        }
        if (journal_->Holding()) wake = static_cast<int>(nextRetry_ - now);
    }
    TellTrouble();
    if (journal_->SyncDue() && (wake < 0 || wake > SyncCheckMs)) wake = SyncCheckMs;
    return wake;
}

std::string JournalingDevice::JournalPath() const {
    return journal_ != nullptr && journal_->Keeping() ? journal_->Path() : std::string();
}

std::string JournalingDevice::WholeJournalPath() const {
    return journal_ != nullptr && !journal_->Holding() ? JournalPath() : std::string();
}

std::string JournalingDevice::JournalPathOr(const std::string& resumed) const {
    return start_ ? resumed : JournalPath();
}

std::string JournalingDevice::WholeJournalPathOr(const std::string& resumed) const {
    return start_ ? resumed : WholeJournalPath();
}

void JournalingDevice::SyncJournal() {
    if (journal_ != nullptr) journal_->Sync();
}

void JournalingDevice::PhaseChanged(ProgramPhase phase) {
    if (phase == ProgramPhase::Drawing) closeDialog_ = false;
    phase_ = phase;
    Inner().PhaseChanged(phase);
}
