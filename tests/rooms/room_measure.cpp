// The rooms' figures for docs/performance.md, on a room server given by its address (the
// server on loopback): a key from the pen holder's program to another participant's (sealed,
// published, stored, delivered, opened, verified and counted), median and 99th percentile; and
// the join of a room of 100,000 keys, as the maker's first keys (messages of ~48 KiB of words)
// and as 100,000 keys typed one message each.
//   keypaint_room_measure nats://127.0.0.1:4222
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/room/nats/room_connection.h"
#include "platform/room/room_link.h"
#include "platform/room/room_reader.h"
#include "platform/room/room_rules.h"
#include "platform/room/room_text.h"

namespace {

using Clock = std::chrono::steady_clock;

// The function it hands out keeps a pointer to this object, so a Waker must outlive the connection
// that calls it. Here each is declared before its connection and is therefore destroyed after it.
struct Waker {
    std::mutex Mutex;
    std::condition_variable Woken;
    // Remembers a wake that arrives before Wait is called, which the condition variable alone
    // would lose.
    bool Wake = false;
    RoomConnection::Wake Function() {
        return [this] {
            std::lock_guard lock(Mutex);
            Wake = true;
            Woken.notify_all();
        };
    }
    // Returns after 5 seconds even without a wake, and several wakes before a call count as one.
    // Callers therefore test their own condition in a loop and take everything that is stored.
    void Wait() {
        std::unique_lock lock(Mutex);
        Woken.wait_for(lock, std::chrono::seconds(5), [this] { return Wake; });
        Wake = false;
    }
};

struct Room {
    RoomLink Link;
    std::string Sender = "a1a1a1a1a1a1a1a1";
    // Raised before use, so the first message carries 1. The rules ignore a number that is not
    // above the sender's last, so each message must take a new one.
    std::uint64_t N = 0;
    Room() {
        RandomBytes(Link.Room);
        RandomBytes(Link.Read);
        Link.Key = DrawingKey::Generate();
    }
    // The trailing 0 and empty value are the sequence number and hash that a seal message carries;
    // Join writes its seals itself to fill them in.
    std::vector<std::uint8_t> Seal(RoomKind kind, std::string words = {}) {
        return SealStored(Link.Room, Link.Read, *Link.Key,
                          WriteRoomMessage({kind, Sender, ++N, std::move(words), 0, {}}));
    }
};

// Reads the room until `counted` messages counted; returns the rules' state.
std::uint64_t ReadUntil(RoomConnection& c, Waker& w, Room& room, RoomRules& rules,
                        std::uint64_t counted, std::vector<Clock::time_point>* at = nullptr) {
    while (rules.Counted() < counted) {
        for (const StoredMessage& m : c.TakeStored()) {
            const auto plain =
                OpenStored(room.Link.Room, room.Link.Read, *room.Link.Key, m.Payload);
            // The time is taken after Apply, so it includes opening, verifying and counting.
            // Messages that do not open or do not count leave no time.
            if (plain && rules.Apply(*plain, m.Seq, m.StoredNs).Counted && at != nullptr)
                at->push_back(Clock::now());
        }
        // Tested again because the batch may have reached the target; waiting then could cost up
        // to 5 seconds.
        if (rules.Counted() < counted) w.Wait();
    }
    return rules.Counted();
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Makes a room, publishes `messages` (after the open; with `seals`, a seal every 500 as the
// pen holder does), and times a newcomer's join as the window reads it (RoomReader).
double Join(const std::vector<std::string>& servers, const std::vector<std::string>& words,
            bool seals) {
    Room room;
    Waker w;
    std::string problem;
    auto maker = RoomConnection::Connect(servers, LowerHex(room.Link.Room), w.Function(), problem);
    // A result of -1 means the room could not be set up. CreateStream returns an empty text on
    // success.
    if (!maker || !maker->CreateStream().empty()) return -1;
    // The maker's own copy of the rules, which supplies the count and the hash that the seals
    // need.
    RoomRules sealer(room.Link.Room);
    std::uint64_t seq = 0;
    // The payload is applied locally before it is moved into Publish. The local seq starts at 1
    // with the open, in step with a new stream to which this connection alone publishes.
    const auto publish = [&](std::vector<std::uint8_t> payload) {
        ++seq;
        sealer.Apply(*OpenStored(room.Link.Room, room.Link.Read, *room.Link.Key, payload), seq, 0);
        maker->Publish(std::move(payload), "m-" + std::to_string(seq));
    };
    publish(room.Seal(RoomKind::Open));
    for (const std::string& keys : words) {
        publish(room.Seal(RoomKind::Keys, keys));
        // The seal is built before publish raises seq, so it names the last message before it and
        // the hash up to there. The open counts too: with a seal every 500, the first follows 499
        // keys, names message 500 and is itself 501. Seals do not count, so one does not set off
        // another.
        if (seals && sealer.Counted() % SealEvery == 0)
            publish(SealStored(
                room.Link.Room, room.Link.Read, *room.Link.Key,
                WriteRoomMessage({RoomKind::Seal, room.Sender, ++room.N, {}, seq, sealer.Hash()})));
    }
    while (maker->Queued() > 0) w.Wait();
    Waker jw;
    // Started once the maker's queue is empty and before connecting, so the figure includes the
    // connection but not the publishing.
    const Clock::time_point start = Clock::now();
    auto joiner =
        RoomConnection::Connect(servers, LowerHex(room.Link.Room), jw.Function(), problem);
    joiner->StartReading();
    RoomReader reader(room.Link);
    // The open and each keys message count, seals do not, so the target is the same with and
    // without seals.
    while (reader.Rules().Counted() < words.size() + 1) {
        for (StoredMessage& m : joiner->TakeStored())
            reader.Take({m.Seq, m.StoredNs, std::move(m.Payload), m.Pending});
        if (reader.Rules().Counted() < words.size() + 1) jw.Wait();
    }
    const double ms = Ms(Clock::now() - start);
    const RoomRules& rules = reader.Rules();
    // All three runs in main hold 100,000 keystrokes; another total goes to stderr, beside the
    // figures and not among them.
    if (rules.Keystrokes() != 100'000)
        std::fprintf(stderr, "joined %lld keys\n", static_cast<long long>(rules.Keystrokes()));
    maker->DeleteStreamWhenSent();
    while (maker->Queued() > 0) w.Wait();
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: keypaint_room_measure nats://HOST:PORT[,...]\n");
        return 2;
    }
    std::vector<std::string> servers;
    std::string page;
    std::string problem;
    if (!ReadRoomAddress(argv[1], servers, page, problem)) return 2;
    servers = WindowServers(servers);

    // A key from the holder to another participant, 1000 times, 20 ms apart.
    {
        Room room;
        Waker hw;
        Waker rw;
        auto holder =
            RoomConnection::Connect(servers, LowerHex(room.Link.Room), hw.Function(), problem);
        if (!holder || !holder->CreateStream().empty()) {
            std::fprintf(stderr, "%s\n", problem.c_str());
            return 1;
        }
        auto reader =
            RoomConnection::Connect(servers, LowerHex(room.Link.Room), rw.Function(), problem);
        reader->StartReading();
        RoomRules rules(room.Link.Room);
        // The open is counted before timing starts, so the holder has the pen when the first key
        // is sent.
        holder->Publish(room.Seal(RoomKind::Open), "h-0");
        ReadUntil(*reader, rw, room, rules, 1);
        std::vector<double> latencies;
        for (int i = 0; i < 1000; ++i) {
            // Taken before sealing, so the latency covers the sealing as well.
            const Clock::time_point sent = Clock::now();
            holder->Publish(room.Seal(RoomKind::Keys, "Right"), "h-" + std::to_string(i + 1));
            std::vector<Clock::time_point> at;
            // Each key is awaited before the next is sent, so a latency does not include the
            // queueing of earlier keys.
            ReadUntil(*reader, rw, room, rules, rules.Counted() + 1, &at);
            latencies.push_back(Ms(at.back() - sent));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Sorted so that an index is a rank: of 1000 values, 500 gives the median, 990 the 99th
        // percentile, and the last is the largest.
        std::sort(latencies.begin(), latencies.end());
        std::printf(
            "key to another participant: median %.2f ms, 99th percentile %.2f ms, "
            "most %.2f ms (1000 keys)\n",
            latencies[latencies.size() / 2], latencies[latencies.size() * 99 / 100],
            latencies.back());
        holder->DeleteStreamWhenSent();
        while (holder->Queued() > 0) hw.Wait();
    }

    // The join of a room of 100,000 keys.
    std::vector<std::string> first;
    std::string words;
    for (int i = 0; i < 100'000; ++i) {
        words += words.empty() ? "Right" : " Right";
        // The first word takes 5 bytes and later ones 6, so 8193 words, 49,157 bytes, are the
        // first to reach 49,152. That makes 12 such messages and one of the remaining 1684 words.
        if (words.size() >= 48 * 1024) {
            first.push_back(std::move(words));
            // A moved-from string has no specified content, so it is emptied before the next words
            // are added.
            words.clear();
        }
    }
    if (!words.empty()) first.push_back(words);
    std::printf("join of 100,000 keys in %zu messages: %.0f ms\n", first.size(),
                Join(servers, first, false));
    std::vector<std::string> typed(100'000, "Right");
    std::printf("join of 100,000 keys in 100,000 messages, no seals: %.0f ms\n",
                Join(servers, typed, false));
    // The count runs to 100,001 with the open, which passes 200 multiples of 500, so 200 seals are
    // added.
    std::printf("join of 100,000 keys in 100,000 messages, sealed every 500: %.0f ms\n",
                Join(servers, typed, true));
    return 0;
}
