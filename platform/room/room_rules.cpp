/*
 * Decides what a room's decrypted messages do, and separately tracks who is present.
 * RoomRules::Apply parses the text with ReadRoomMessage, raises the sender's counter, then judges
 * the message by its kind against the maker, the pen's holder and the keystroke total. Messages
 * that pass go through Count, which folds their plaintext into the running hash. Decisions rest on
 * what came before, so messages must be applied in stream order. RoomPresence shares none of this
 * state: it keeps when it last heard each sender, on the caller's clock.
 */
#include "platform/room/room_rules.h"

#include <algorithm>
#include <array>

#include "platform/journal/journal_reader.h"
#include "platform/room/room_text.h"

namespace {

// Searched by word when reading and by kind when writing. WriteRoomMessage uses the row it finds
// without checking for the end, so a new RoomKind needs its row here.
constexpr std::array<std::pair<std::string_view, RoomKind>, 6> Kinds{{{"open", RoomKind::Open},
                                                                      {"keys", RoomKind::Keys},
                                                                      {"take", RoomKind::Take},
                                                                      {"give", RoomKind::Give},
                                                                      {"end", RoomKind::End},
                                                                      {"seal", RoomKind::Seal}}};

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool Sender(std::string_view s) {
    return ReadLowerHex(s, 8).has_value();
}

// A decimal of 1 to `most` without leading zeros.
std::optional<std::uint64_t> Decimal(std::string_view s, std::uint64_t most) {
    // Sixteen digits are enough for MaxRoomCounter and cannot overflow 64 bits below. Refusing a
    // leading zero also refuses 0 itself, which leaves 0 free to mean that a sender has no counter
    // yet.
    if (s.empty() || s.size() > 16 || s[0] == '0') return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (n > most) return std::nullopt;
    return n;
}

// The next field up to a space, taken off the front.
std::string_view Field(std::string_view& text) {
    const std::size_t at = text.find(' ');
    const std::string_view field = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view{} : text.substr(at + 1);
    return field;
}

}  // namespace

std::optional<RoomMessage> ReadRoomMessage(std::string_view text) {
    RoomMessage m;
    const std::string_view kind = Field(text);
    const auto known =
        std::find_if(Kinds.begin(), Kinds.end(), [&](const auto& k) { return k.first == kind; });
    if (known == Kinds.end()) return std::nullopt;
    m.Kind = known->second;
    const bool hasRest = m.Kind == RoomKind::Keys || m.Kind == RoomKind::Seal;
    // Finds the space after the counter, if there is one. Field leaves the same empty rest for "S
    // 7" with or without a trailing space, so this is what refuses a give that ends in one.
    const std::size_t fieldsEnd = [&] {
        std::size_t at = text.find(' ');
        if (at != std::string_view::npos) at = text.find(' ', at + 1);
        return at;
    }();
    if (hasRest != (fieldsEnd != std::string_view::npos)) return std::nullopt;
    const std::string_view sender = Field(text);
    const std::string_view n = Field(text);
    const std::optional<std::uint64_t> counter = Decimal(n, MaxRoomCounter);
    if (!Sender(sender) || !counter) return std::nullopt;
    m.Sender = sender;
    m.N = *counter;
    if (m.Kind == RoomKind::Keys) {
        if (text.empty()) return std::nullopt;
        m.Words = text;
    } else if (m.Kind == RoomKind::Seal) {
        const std::optional<std::uint64_t> seq = Decimal(Field(text), MaxRoomCounter);
        if (!seq || !ReadLowerHex(text, 32)) return std::nullopt;
        m.SealSeq = *seq;
        m.SealHash = text;
    }
    return m;
}

std::string WriteRoomMessage(const RoomMessage& m) {
    const auto kind =
        std::find_if(Kinds.begin(), Kinds.end(), [&](const auto& k) { return k.second == m.Kind; });
    std::string text(kind->first);
    for (const std::string& field : {m.Sender, std::to_string(m.N)}) {
        text.push_back(' ');
        text += field;
    }
    if (m.Kind == RoomKind::Keys) {
        text.push_back(' ');
        text += m.Words;
    }
    if (m.Kind == RoomKind::Seal) {
        for (const std::string& field : {std::to_string(m.SealSeq), m.SealHash}) {
            text.push_back(' ');
            text += field;
        }
    }
    return text;
}

RoomRules::RoomRules(const RoomId& room) : hash_(Sha256Of(Bytes(RoomAad(room)))) {}

bool RoomRules::MayTake(std::string_view sender, std::int64_t nowNs) const {
    if (!Opened() || ended_ || sender == holder_) return false;
    // A free pen may be taken at once, a held one only after its rest: with the last activity
    // stored at 10 s, a take stored at 12.9 s is refused and one at 13 s passes.
    return holder_.empty() || nowNs - penActivityNs_ >= PenRestNs;
}

std::string RoomRules::Hash() const {
    return LowerHex(hash_);
}

RoomEvent RoomRules::Count(RoomEvent event, std::string_view plaintext) {
    event.Counted = true;
    hash_ = Sha256Of(hash_, Bytes(plaintext));
    ++counted_;
    return event;
}

void RoomRules::TakeBackCounter(const RoomEvent& event) {
    // CounterWas is empty for unreadable text and for a replay, which raised nothing. The old
    // value is put back whatever the counter is now, so this must run before a later message of
    // the same sender is applied.
    if (event.Counted || !event.CounterWas) return;
    if (*event.CounterWas == 0)
        lastN_.erase(event.Sender);
    else
        lastN_[event.Sender] = *event.CounterWas;
}

RoomEvent RoomRules::Apply(std::string_view plaintext, std::uint64_t /*seq*/,
                           std::int64_t storedNs) {
    RoomEvent event;
    const std::optional<RoomMessage> m = ReadRoomMessage(plaintext);
    if (!m) return event;
    event.Kind = m->Kind;
    event.Sender = m->Sender;
    // A replay: the counter of every authentic message is kept, whatever it did.
    std::uint64_t& last = lastN_[m->Sender];
    // A new sender's entry starts at 0, so its first counter, at least 1, passes. Gaps are fine: 9
    // may follow 5, but then 7 or a second 9 is dropped.
    if (m->N <= last) return event;
    event.CounterWas = last;
    last = m->N;
    if (ended_) return event;
    if (!Opened()) {
        if (m->Kind != RoomKind::Open) return event;
        maker_ = m->Sender;
        holder_ = m->Sender;
        penActivityNs_ = storedNs;
        return Count(std::move(event), plaintext);
    }
    switch (m->Kind) {
        case RoomKind::Open:
            return event;
        case RoomKind::Keys: {
            if (m->Sender != holder_) return event;
            KeyScript script = ParseKeyScript(m->Words);
            if (!script.Ok) return event;
            const std::int64_t keys = KeystrokeCount(script.Steps);
            // A message is taken whole or not at all: with 3,999,990 keystrokes held, ten more fit
            // and eleven are refused.
            if (keys > RoomKeystrokeCap - keystrokes_) return event;
            keystrokes_ += keys;
            penActivityNs_ = storedNs;
            event.Steps = std::move(script.Steps);
            return Count(std::move(event), plaintext);
        }
        case RoomKind::Take:
            if (!MayTake(m->Sender, storedNs)) return event;
            holder_ = m->Sender;
            penActivityNs_ = storedNs;
            return Count(std::move(event), plaintext);
        case RoomKind::Give:
            if (m->Sender != holder_) return event;
            // The activity time can stay as it is, since MayTake ignores it while nobody holds the
            // pen.
            holder_.clear();
            return Count(std::move(event), plaintext);
        case RoomKind::End:
            if (m->Sender != maker_) return event;
            ended_ = true;
            holder_.clear();
            return Count(std::move(event), plaintext);
        case RoomKind::Seal:
            // Replaces any earlier seal. It is not counted, so the running hash stays what it was
            // before the seal.
            seal_ = {m->SealSeq, m->SealHash};
            return event;
    }
    return event;
}

std::optional<PresenceNote> ReadPresence(std::string_view text) {
    PresenceNote note;
    const std::string_view kind = Field(text);
    const std::string_view sender = Field(text);
    if (!Sender(sender)) return std::nullopt;
    note.Sender = sender;
    if (kind == "bye" && text.empty()) {
        note.Here = false;
        return note;
    }
    if (kind != "here" || (text != "d" && text != "w")) return std::nullopt;
    note.Role = text[0];
    return note;
}

std::string WritePresence(const PresenceNote& note) {
    if (!note.Here) return "bye " + note.Sender;
    return "here " + note.Sender + " " + note.Role;
}

bool RoomPresence::Heard(const PresenceNote& note, std::int64_t nowMs) {
    if (!note.Here) {
        heard_.erase(note.Sender);
        return false;
    }
    // Stale senders go first, so one silent for longer than the window is a newcomer again when it
    // returns.
    std::erase_if(heard_, [&](const auto& h) { return nowMs - h.second > PresenceWindowMs; });
    if (heard_.size() >= MaxPresence && !heard_.contains(note.Sender)) {
        const auto oldest =
            std::min_element(heard_.begin(), heard_.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        heard_.erase(oldest);
    }
    // Must be asked before the sender is stored, or nobody would ever be new.
    const bool known = heard_.contains(note.Sender);
    heard_[note.Sender] = nowMs;
    return !known;
}

int RoomPresence::Count(std::string_view self, std::int64_t nowMs) const {
    int count = 1;
    // Heard drops stale entries only when a here note arrives, so they are skipped here too.
    for (const auto& [sender, at] : heard_)
        if (sender != self && nowMs - at <= PresenceWindowMs) ++count;
    return count;
}
