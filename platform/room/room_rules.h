// What a room's messages mean, alike for every participant: the plaintext's form, the replay
// guard, the one pen, the cap on keystrokes, the end, and the running hash of what counted.
// No network and no clock here: each message comes with the stream's own sequence and the time
// the server stored it, which every participant reads the same, so everyone decides alike.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/room/room_crypto.h"
#include "platform/script/key_script.h"

enum class RoomKind : std::uint8_t { Open, Keys, Take, Give, End, Seal };

// The keystrokes a room may hold, as a journal counts them; the pen may rest this long before
// another may take it.
constexpr std::int64_t RoomKeystrokeCap = 4'000'000;
constexpr std::int64_t PenRestNs = 3'000'000'000;
// The largest counter a message may carry (what a page's number holds exactly).
constexpr std::uint64_t MaxRoomCounter = (std::uint64_t{1} << 53) - 1;

struct RoomMessage {
    RoomKind Kind = RoomKind::Open;
    std::string Sender;  // 16 lowercase hex digits
    std::uint64_t N = 0;
    std::string Words;          // keys: the key-script words
    std::uint64_t SealSeq = 0;  // seal: the stream sequence it stands at
    std::string SealHash;       // seal: the running hash there, 64 lowercase hex digits
};

// The plaintext `<kind> <sender> <n>[ <rest>]`, or nothing when it is not of that form.
std::optional<RoomMessage> ReadRoomMessage(std::string_view plaintext);
std::string WriteRoomMessage(const RoomMessage& message);

// What a message did.
struct RoomEvent {
    bool Counted = false;
    RoomKind Kind = RoomKind::Open;
    std::string Sender;
    std::vector<ScriptStep> Steps;  // a counted keys message's keystrokes
    std::uint64_t Seq = 0;          // its stream sequence (set by the reader)
    // Its sender's counter was raised by it, from this: what a message found not to be
    // authentic after all has taken back (RoomRules::TakeBackCounter).
    std::optional<std::uint64_t> CounterWas;
};

class RoomRules {
  public:
    explicit RoomRules(const RoomId& room);

    // One message that decrypted and verified, with its stream sequence and stored time.
    RoomEvent Apply(std::string_view plaintext, std::uint64_t seq, std::int64_t storedNs);

    bool Opened() const { return !maker_.empty(); }
    bool Ended() const { return ended_; }
    const std::string& Maker() const { return maker_; }
    const std::string& Holder() const { return holder_; }  // empty: nobody holds the pen
    std::int64_t Keystrokes() const { return keystrokes_; }
    std::uint64_t Counted() const { return counted_; }
    // Whether `sender` may take the pen by a message stored at `nowNs`.
    bool MayTake(std::string_view sender, std::int64_t nowNs) const;
    // The running hash after the last counted message, in lowercase hex.
    std::string Hash() const;
    // Undoes what a message that counted for nothing did to its sender's counter (`event` is
    // what Apply gave for it): all that such a message changes.
    void TakeBackCounter(const RoomEvent& event);
    // The latest seal read, if any (its sequence and hash).
    std::optional<std::pair<std::uint64_t, std::string>> LatestSeal() const { return seal_; }

  private:
    RoomEvent Count(RoomEvent event, std::string_view plaintext);

    Sha256 hash_;
    std::map<std::string, std::uint64_t> lastN_;
    std::string maker_;
    std::string holder_;
    std::int64_t penActivityNs_ = 0;
    std::int64_t keystrokes_ = 0;
    std::uint64_t counted_ = 0;
    bool ended_ = false;
    std::optional<std::pair<std::uint64_t, std::string>> seal_;
};

// Presence: who is in the room, heard within the last 25 s; at most 1000 remembered.
constexpr std::int64_t PresenceWindowMs = 25'000;
constexpr std::int64_t PresenceEveryMs = 10'000;
constexpr std::size_t MaxPresence = 1000;

struct PresenceNote {
    bool Here = true;  // here S ROLE, else bye S
    std::string Sender;
    char Role = 'w';
};
std::optional<PresenceNote> ReadPresence(std::string_view plaintext);
std::string WritePresence(const PresenceNote& note);

// A newcomer hears of everyone at once: whoever hears `here` from a sender it did not know
// answers with its own, at most this often (one due sooner waits for it).
constexpr std::int64_t AnswerEveryMs = 1000;

class RoomPresence {
  public:
    // Takes a note in; true when it is `here` from a sender not heard lately: a newcomer.
    bool Heard(const PresenceNote& note, std::int64_t nowMs);
    // Everyone heard lately, `self` counted once whether heard or not.
    int Count(std::string_view self, std::int64_t nowMs) const;

  private:
    std::map<std::string, std::int64_t> heard_;
};
