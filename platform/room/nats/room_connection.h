// The connection to a room server over the NATS C client: the room's JetStream stream read from
// its first message (and, after a dropped connection, from the one after the last seen), the
// stored messages published in order, each once (a resend after a lost answer carries the same
// Nats-Msg-Id, which the server drops), and presence on a plain subject. libnats's threads and
// the publisher's own one call `wake` when something came or changed; nothing here polls.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct StoredMessage {
    std::uint64_t Seq = 0;
    std::int64_t StoredNs = 0;  // when the server stored it (nanoseconds since 1970)
    std::vector<std::uint8_t> Payload;
    std::uint64_t Pending = 0;  // how many more the stream held for this reader
};

// How the connection stands, for the status.
struct RoomLineState {
    bool Reconnecting = false;
    bool Full = false;    // the server refused a message for the room's limits
    bool Gone = false;    // the room's stream is not there (ended)
    std::string Problem;  // the last refusal not of those kinds, for standard error
};

// The stream's name and subjects for a room id in hex.
std::string RoomStream(const std::string& room);
std::string RoomSubject(const std::string& room);
std::string PresenceSubject(const std::string& room);

// What a room's maker sets on its stream.
constexpr std::int64_t RoomMaxBytes = std::int64_t{256} << 20;
constexpr std::int64_t RoomMaxMessages = 4'200'000;
constexpr std::int64_t RoomDuplicateWindowNs = std::int64_t{120} * 1'000'000'000;

class RoomConnection {
  public:
    using Wake = std::function<void()>;

    // Connects to the first of `servers` that answers (nats:// or tls:// URLs); null, with
    // `problem` set, when none does within a few seconds.
    static std::unique_ptr<RoomConnection> Connect(const std::vector<std::string>& servers,
                                                   const std::string& room, Wake wake,
                                                   std::string& problem);
    ~RoomConnection();
    RoomConnection(const RoomConnection&) = delete;
    RoomConnection& operator=(const RoomConnection&) = delete;

    // Makes the room's stream, kept on three servers where there are three; "" or what failed.
    // (A test gives a room of a few messages, to meet its limit.)
    std::string CreateStream(std::int64_t maxMessages = RoomMaxMessages);
    // Reads the stream from its first message on, in the background.
    void StartReading();
    // Queues a stored message for the server, behind those already queued.
    void Publish(std::vector<std::uint8_t> payload, std::string messageId);
    // Deletes the room's stream once everything queued before it is stored.
    void DeleteStreamWhenSent();
    // A presence note, sent at once if the connection is up (lost otherwise: it only counts).
    void PublishPresence(const std::vector<std::uint8_t>& payload);

    // What came since the last call, in stream order.
    std::vector<StoredMessage> TakeStored();
    std::vector<std::vector<std::uint8_t>> TakePresence();
    RoomLineState State() const;
    // How many stored messages wait for the server.
    std::size_t Queued() const;

  private:
    struct Parts;
    explicit RoomConnection(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

// Deletes every room whose last message is older than `days` days (keypaint --end-idle-rooms);
// says on `report` what it did. False when the server could not be asked.
bool EndIdleRooms(const std::vector<std::string>& servers, int days, std::string& report);
