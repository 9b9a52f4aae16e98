// Reading a room's stream in order, as every participant does. A late joiner first takes in
// everything the stream already holds; if it holds an authentic seal (`seal S n SEQ HASH`), the
// messages up to SEQ are decrypted but their signatures not verified, and the running hash there
// must be the seal's: then the state is exactly the sealer's, and a room of 100,000 keys typed
// one message each joins in a fraction of a second. If the hash differs (someone with the read
// key slipped in forgeries), everything is read again verifying every signature. Past the seal,
// and in a stream with none, every message is verified.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/room/room_link.h"
#include "platform/room/room_rules.h"

struct RoomRecord {
    std::uint64_t Seq = 0;
    std::int64_t StoredNs = 0;
    std::vector<std::uint8_t> Payload;
    std::uint64_t Pending = 0;  // how many more the stream held when this one came
};

// The holder seals every this many counted messages.
constexpr std::uint64_t SealEvery = 500;

class RoomReader {
  public:
    explicit RoomReader(const RoomLink& link);

    // One message of the stream, in order; the events it (and those held with it) decided,
    // counted or not, in stream order.
    std::vector<RoomEvent> Take(RoomRecord record);

    const RoomRules& Rules() const { return rules_; }
    // True once the messages the stream held at the start are taken in.
    bool CaughtUp() const { return caughtUp_; }
    // Whether the last catch-up trusted a seal (for the tests).
    bool UsedSeal() const { return usedSeal_; }

  private:
    std::vector<RoomEvent> CatchUp();
    RoomEvent Apply(const RoomRecord& record, bool verify);

    RoomId room_;
    ReadKey read_;
    DrawingKey key_;
    RoomRules rules_;
    std::vector<RoomRecord> backlog_;
    bool caughtUp_ = false;
    bool usedSeal_ = false;
};
