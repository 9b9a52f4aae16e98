/*
 * Lets several windows share one program by standing between it and the inner device. While the
 * window is in the room, a key typed here does not go straight to the program: Local turns it into
 * words, FlushWords and Send publish them sealed, and Drain takes the stream back, this window's
 * own messages included. TakeEvent then spreads the counted events into units_, from which
 * KeyWaiting and ReadUnit feed the program, so the stream's order decides the order of keys. Once
 * left_ is set, what remains in units_ is played first and input then comes from the inner device.
 */
#include "platform/room/nats/room_device.h"

#include <algorithm>
#include <chrono>
#include <iostream>

#include "platform/room/room_text.h"

namespace {

// These are second bytes: Local compares them with what follows a zero byte, so a lone 0x43 is
// still an ordinary key.
constexpr std::uint8_t ScanF9 = 0x43;
constexpr std::uint8_t ScanShiftF9 = 0x5C;
constexpr std::uint8_t ScanCtrlF9 = 0x66;

// A steady clock, because the times are compared with each other and a change of the system's time
// must not hold up or hurry the notes.
std::int64_t SteadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Eight random bytes give a name of 16 hex digits.
std::string NewSender() {
    std::array<std::uint8_t, 8> bytes{};
    RandomBytes(bytes);
    return LowerHex(bytes);
}

}  // namespace

RoomDevice::RoomDevice(Device& inner, RoomLink link, std::unique_ptr<RoomConnection> connection,
                       bool maker, Clock clock)
    : DeviceFilter(inner),
      link_(std::move(link)),
      connection_(std::move(connection)),
      clock_(clock ? std::move(clock) : Clock(SteadyMs)),
      sender_(NewSender()),
      reader_(link_),
      rules_(reader_.Rules()),
      maker_(maker) {
    // Queued before any other message of this window, so the open carries number 1 and goes out
    // ahead of the maker's first keys.
    if (maker) Send({RoomKind::Open, sender_, 0, {}, 0, {}});
    connection_->StartReading();
    SayHere();
    Inner().AddIdleWork(this);
}

RoomDevice::~RoomDevice() {
    // Comes first, so that RunIdle is not called while the members go away.
    Inner().RemoveIdleWork(this);
    if (!left_)
        connection_->PublishPresence(
            SealPresence(link_.Room, link_.Read, WritePresence({false, sender_, 'w'})));
}

// The maker holds the pen from the start, before its open comes back.
bool RoomDevice::Holding() const {
    return !left_ && (rules_.Holder() == sender_ || (maker_ && !rules_.Opened()));
}
bool RoomDevice::InRoom() const {
    return !left_;
}

// Fills in Sender and N itself, so callers leave them empty. The id joins the two: the third
// message of sender 3fa9… goes as "3fa9…-3", and a resend keeps that id, by which the server knows
// a duplicate.
void RoomDevice::Send(RoomMessage message) {
    message.Sender = sender_;
    message.N = ++n_;
    const std::string text = WriteRoomMessage(message);
    connection_->Publish(SealStored(link_.Room, link_.Read, *link_.Key, text),
                         sender_ + "-" + std::to_string(n_));
}

// Blanks and line ends are cut from the end and inner line ends become spaces, so "a\nb \n" is
// sent as "a b"; words that were nothing but blanks send no message.
void RoomDevice::FlushWords() {
    if (words_.empty()) return;
    while (!words_.empty() && (words_.back() == ' ' || words_.back() == '\n')) words_.pop_back();
    for (char& c : words_)
        if (c == '\n') c = ' ';
    if (!words_.empty()) Send({RoomKind::Keys, {}, 0, std::move(words_), 0, {}});
    words_.clear();
}

// Counts this window in presence_ directly, without waiting for its own note to come back.
// lastHereMs_ is kept as well as the next time because Drain measures an early answer from it.
void RoomDevice::SayHere() {
    lastHereMs_ = clock_();
    nextHereMs_ = lastHereMs_ + PresenceEveryMs;
    const PresenceNote here{true, sender_, link_.Key->CanSign() ? 'd' : 'w'};
    presence_.Heard(here, clock_());
    connection_->PublishPresence(SealPresence(link_.Room, link_.Read, WritePresence(here)));
}

int RoomDevice::RunIdle() {
    if (left_) return -1;
    const std::int64_t now = clock_();
    if (now >= nextHereMs_) SayHere();
    // Back when the next note is due; the count of those here is read at every wait.
    return static_cast<int>(std::max<std::int64_t>(nextHereMs_ - now, 1));
}

void RoomDevice::TakeEvent(const RoomEvent& event) {
    if (!event.Counted) return;
    // The pen holder seals the room now and then, and when it gives the pen up, so that a late
    // joiner need not verify every signature.
    if (reader_.CaughtUp() && ((Holding() && rules_.Counted() % SealEvery == 0) ||
                               (event.Kind == RoomKind::Give && event.Sender == sender_)))
        Send({RoomKind::Seal, {}, 0, {}, event.Seq, rules_.Hash()});
    // Waits are dropped and repeats written out: a step of two bytes with Repeat 3 becomes six
    // units.
    for (const ScriptStep& step : event.Steps) {
        if (step.IsWait()) continue;
        for (int r = 0; r < step.Repeat; ++r) {
            if (step.IsEdit()) {
                units_.push_back({.Edit = step.Edit});
                continue;
            }
            for (const std::uint8_t b : step.Bytes) units_.push_back({.Byte = b});
        }
    }
    if (event.Kind == RoomKind::Take && event.Sender == sender_) Inner().Notice("You hold the pen");
    if (rules_.Ended()) {
        // Units already queued stay, so the keys drawn before the end still reach the program. The
        // destructor sees left_ and does not send a second goodbye.
        left_ = true;
        Inner().Notice("This room has ended");
        connection_->PublishPresence(
            SealPresence(link_.Room, link_.Read, WritePresence({false, sender_, 'w'})));
    }
}

void RoomDevice::Drain() {
    for (StoredMessage& m : connection_->TakeStored()) {
        if (left_) break;
        for (const RoomEvent& event :
             reader_.Take({m.Seq, m.StoredNs, std::move(m.Payload), m.Pending}))
            if (!left_) TakeEvent(event);
    }
    for (const std::vector<std::uint8_t>& p : connection_->TakePresence()) {
        // A note that does not open with this room's key is passed over.
        const std::optional<std::string> plain = OpenPresence(link_.Room, link_.Read, p);
        if (!plain) continue;
        const std::optional<PresenceNote> note = ReadPresence(*plain);
        // A newcomer counts this window within a moment, not at its next note.
        if (note && presence_.Heard(*note, clock_()) && note->Sender != sender_)
            nextHereMs_ = std::min(nextHereMs_, lastHereMs_ + AnswerEveryMs);
    }
    if (!left_ && clock_() >= nextHereMs_) SayHere();
    const RoomLineState line = connection_->State();
    // A message that is retried sets the same problem again and again; it is reported once until
    // the text changes.
    if (!line.Problem.empty() && line.Problem != lastStatus_) {
        lastStatus_ = line.Problem;
        Inner().Report("keypaint: " + line.Problem);
    }
}

void RoomDevice::Local(KeyUnit unit) {
    if (unit.Close) throw ProgramExit{0};  // the room's keys would answer a dialog: leave now
    std::vector<std::uint8_t> bytes{unit.Byte};
    // A zero byte announces a two-byte key, so the second byte is read here, waiting if need be.
    // Edit is tested first because an undo or redo is told by Edit, not by Byte.
    if (unit.Edit == HistoryEdit::NoEdit && unit.Byte == 0) {
        KeyUnit scan;
        do scan = Inner().ReadUnit();
        while (scan.Woken);
        if (scan.Close) throw ProgramExit{0};
        bytes.push_back(scan.Byte);
        if (scan.Byte == ScanF9) {
            Inner().Notice(Inner().CopyText(WriteRoomLink(link_, false, link_.Page))
                               ? "Watch link copied"
                               : "No clipboard for the watch link");
            return;
        }
        if (scan.Byte == ScanShiftF9) {
            // Words typed before the pen changes hands must stand before the Give in the stream.
            // The pen itself moves when the message comes back and rules_ has it.
            FlushWords();
            Send({Holding() ? RoomKind::Give : RoomKind::Take, {}, 0, {}, 0, {}});
            return;
        }
        if (scan.Byte == ScanCtrlF9) {
            if (rules_.Maker() != sender_) {
                Inner().Notice("Only the room's maker can end it");
                return;
            }
            FlushWords();
            Send({RoomKind::End, {}, 0, {}, 0, {}});
            // Goes through the same queue, behind the End, so the stream is not deleted before the
            // server has answered for that message.
            connection_->DeleteStreamWhenSent();
            return;
        }
    }
    if (!Holding()) return;  // the status says who holds the pen
    if (unit.Edit != HistoryEdit::NoEdit) {
        words_ += writer_.HistoryKey(unit.Edit, 0);
    } else {
        for (const std::uint8_t b : bytes) words_ += writer_.Byte(b, 0);
    }
    if (words_.size() >= MaxKeysWords) FlushWords();
}

// True means that a key was taken from the inner device and handled, not that the program has one
// to read.
bool RoomDevice::TakeWaitingKey() {
    try {
        if (!Inner().KeyWaiting()) return false;
        Local(Inner().ReadUnit());
    } catch (const UndoKey& undo) {  // how a key test hands over an undo or a redo
        Local({.Edit = undo.Edit});
    }
    return true;
}

// Answers for the room's units, not for this keyboard: local keys found waiting are taken and
// sent, and the answer is still false until they come back.
bool RoomDevice::KeyWaiting() {
    Drain();
    if (left_ && units_.empty()) return Inner().KeyWaiting();
    for (;;) {
        if (!units_.empty()) {
            const KeyUnit front = units_.front();
            if (front.Edit != HistoryEdit::NoEdit) {
                // Removed before the throw, or the next call would hand over the same undo again.
                units_.pop_front();
                throw UndoKey{front.Edit};
            }
            return true;
        }
        if (left_) return Inner().KeyWaiting();
        if (!TakeWaitingKey()) {
            FlushWords();
            return false;
        }
    }
}

KeyUnit RoomDevice::ReadUnit() {
    for (;;) {
        Drain();
        if (!units_.empty()) {
            const KeyUnit unit = units_.front();
            units_.pop_front();
            return unit;
        }
        if (left_) {
            KeyUnit unit;
            do unit = Inner().ReadUnit();
            while (unit.Woken);
            return unit;
        }
        // Nothing may stay in words_ across the wait below, which can last until the next key.
        FlushWords();
        const KeyUnit unit = Inner().ReadUnit();
        // Woken without a key: go round again, so that Drain fetches what came.
        if (unit.Woken) continue;
        Local(unit);
        // Keys typed together go out together.
        while (words_.size() < MaxKeysWords && TakeWaitingKey()) {
        }
        FlushWords();
    }
}

void RoomDevice::SetStatusSource(const StatusSource* source) {
    program_ = source;
    // The inner device asks this object, which puts the room's words before the program's. Null is
    // passed on, so it does not go on asking once the program has withdrawn its source.
    Inner().SetStatusSource(source == nullptr ? nullptr : this);
}

// The first state that applies hides the rest: a full room that is also reconnecting shows as
// full. Another holder is shown by the first four digits of the sender's name.
std::string RoomDevice::RoomStatus() const {
    const RoomLineState line = connection_->State();
    if (rules_.Ended() || line.Gone) return "This room has ended";
    if (line.Full) return "This room is full";
    if (line.Reconnecting) return "reconnecting…";
    std::string status =
        "In a room: " + std::to_string(presence_.Count(sender_, clock_())) + " here";
    // A watch link can never draw: its keys go nowhere, and the words say why.
    if (!link_.Draw) status += " · watching";
    if (rules_.Holder().empty())
        status += " · nobody holds the pen";
    else if (rules_.Holder() == sender_)
        status += " · you hold the pen";
    else
        status += " · the pen: " + rules_.Holder().substr(0, 4);
    return status;
}

std::string RoomDevice::Status() const {
    const std::string room = RoomStatus();
    const std::string program = program_ != nullptr ? program_->Status() : "";
    return program.empty() ? room : room + " · " + program;
}

CursorPlace RoomDevice::Cursor() const {
    return program_ != nullptr ? program_->Cursor() : CursorPlace{-1, -1};
}
