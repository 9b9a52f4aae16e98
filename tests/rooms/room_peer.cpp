// A participant of a room for the tests, over the same connection and rules as the window: it
// joins a link (or makes a room), then takes commands on standard input, a line each, and
// answers on standard output. Besides what a participant does (keys, take, give, end), it sends
// what no honest one would: unsigned and badly signed messages, replays, keys signed by a key
// of its own (what a watch link's holder can send).
//   keypaint_room_peer LINK | --new-room ADDRESS [--max-msgs N]
// Commands: state | wait KEYSTROKES | here COUNT | keys WORDS | take | give | end |
//           unsigned WORDS | badsig WORDS | replay | words | quit
// (`here COUNT` waits until it counts COUNT here, itself included, and says how long after its
// joining they were.)
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/room/nats/room_connection.h"
#include "platform/room/room_link.h"
#include "platform/room/room_reader.h"
#include "platform/room/room_rules.h"
#include "platform/room/room_text.h"
#include "platform/script/key_script_writer.h"

namespace {

// Runs one participant of a room as a process: main prepares the link, the keys and the
// connection, then reads commands and carries each out through one Peer. Outgoing messages are
// built and signed in Sealed and sent by Publish. Incoming ones wait in the connection until Drain
// takes them and feeds the reader, so an answer reflects what has been drained by then. The
// connection's callback shares just these three globals with main: it sets the flag and notifies,
// and the waiting commands sleep on it.
std::mutex mutex;
std::condition_variable woken;
// Remembers a notification that comes between a Drain and the wait after it: the wait tests the
// flag first and returns at once. The loops clear it before they drain again, so a later arrival
// sets it anew.
bool wake = false;

struct Peer {
    RoomLink Link;
    std::unique_ptr<RoomConnection> Connection;
    // Empty until main has the final link. Drain and State use it unchecked, so it must be filled
    // before either runs.
    std::optional<RoomReader> Reader;
    std::string Sender;
    // The number inside the last sealed message. Sealed raises it first, so the first message
    // carries 1; a replay resends old bytes and leaves it alone.
    std::uint64_t N = 0;
    std::uint64_t Ids = 0;
    // What `replay` sends again: the payload of the latest Publish, of whatever kind, spoiled
    // signatures included. For a maker it starts as the Open message.
    std::vector<std::uint8_t> Last;
    std::string Words;  // every counted keys message's words, in order
    RoomPresence Presence;
    std::chrono::steady_clock::time_point Joined = std::chrono::steady_clock::now();
    DrawingKey Own = DrawingKey::Generate();

    // Everything passes through the reader, which keeps the rules' state up to date; Words gathers
    // only the keys messages that counted.
    void Drain() {
        for (StoredMessage& m : Connection->TakeStored()) {
            for (const RoomEvent& event :
                 Reader->Take({m.Seq, m.StoredNs, std::move(m.Payload), m.Pending})) {
                if (!event.Counted || event.Kind != RoomKind::Keys) continue;
                std::string words = WriteKeyScript(event.Steps);
                // The answer to `words` must stay on one line, so line ends become spaces and
                // trailing ones go: "Space\nRight\n" is added as "Space Right".
                for (char& c : words)
                    if (c == '\n') c = ' ';
                while (!words.empty() && words.back() == ' ') words.pop_back();
                Words += (Words.empty() ? "" : " ") + words;
            }
        }
        for (const std::vector<std::uint8_t>& p : Connection->TakePresence()) {
            // A note that does not open or does not parse is dropped without a word.
            const std::optional<std::string> plain = OpenPresence(Link.Room, Link.Read, p);
            const std::optional<PresenceNote> note = plain ? ReadPresence(*plain) : std::nullopt;
            if (note) Presence.Heard(*note, SinceJoinedMs());
        }
    }

    std::int64_t SinceJoinedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - Joined)
            .count();
    }

    std::vector<std::uint8_t> Sealed(RoomKind kind, const std::string& words) {
        RoomMessage m{kind, Sender, ++N, words, 0, {}};
        // With a link whose key cannot sign, the message is still sealed with the room's read key
        // but signed by this peer's own key.
        const DrawingKey& key = Link.Key->CanSign() ? *Link.Key : Own;
        return SealStored(Link.Room, Link.Read, key, WriteRoomMessage(m));
    }

    void Publish(std::vector<std::uint8_t> payload) {
        // Copied before the payload is moved away below.
        Last = payload;
        // Each its own id, so the server keeps a replay for the readers to refuse.
        Connection->Publish(std::move(payload), Sender + "-" + std::to_string(++Ids));
    }

    // Drains first, so the line covers what has arrived. An empty holder prints as "-" to keep the
    // fields in place, and std::endl flushes so a test reading the pipe sees the answer at once.
    void State() {
        Drain();
        const RoomLineState line = Connection->State();
        std::cout << "state counted " << Reader->Rules().Counted() << " keystrokes "
                  << Reader->Rules().Keystrokes() << " holder "
                  << (Reader->Rules().Holder().empty() ? "-" : Reader->Rules().Holder())
                  << " ended " << Reader->Rules().Ended() << " full " << line.Full
                  << " reconnecting " << line.Reconnecting << " queued " << Connection->Queued()
                  << " problem [" << line.Problem << "]"
                  << " hash " << Reader->Rules().Hash() << std::endl;
    }
};

}  // namespace

// Returns 0 on `quit` or the end of input, 1 when connecting or making the stream fails, and 2 for
// unusable arguments.
int main(int argc, char** argv) {
    Peer peer;
    std::string problem;
    bool maker = false;
    std::int64_t maxMessages = RoomMaxMessages;
    if (argc >= 3 && std::string(argv[1]) == "--new-room") {
        std::string page;
        if (!ReadRoomAddress(argv[2], peer.Link.Servers, page, problem)) {
            std::cerr << problem << "\n";
            return 2;
        }
        if (argc == 5 && std::string(argv[3]) == "--max-msgs") maxMessages = std::stoll(argv[4]);
        RandomBytes(peer.Link.Room);
        RandomBytes(peer.Link.Read);
        peer.Link.Key = DrawingKey::Generate();
        maker = true;
    } else if (argc == 2) {
        std::optional<RoomLink> link = ReadRoomLink(argv[1], problem);
        if (!link) {
            std::cerr << problem << "\n";
            return 2;
        }
        peer.Link = std::move(*link);
    } else {
        std::cerr << "usage: keypaint_room_peer LINK | --new-room ADDRESS [--max-msgs N]\n";
        return 2;
    }
    peer.Reader.emplace(peer.Link);
    std::array<std::uint8_t, 8> sender{};
    RandomBytes(sender);
    peer.Sender = LowerHex(sender);
    peer.Connection = RoomConnection::Connect(
        WindowServers(peer.Link.Servers), LowerHex(peer.Link.Room),
        [] {
            std::lock_guard lock(mutex);
            wake = true;
            woken.notify_all();
        },
        problem);
    if (!peer.Connection) {
        std::cerr << problem << "\n";
        return 1;
    }
    if (maker) {
        if (problem = peer.Connection->CreateStream(maxMessages); !problem.empty()) {
            std::cerr << problem << "\n";
            return 1;
        }
        // Printed once the stream exists, so a test that reads a link here has a room to join.
        std::cout << "draw: " << WriteRoomLink(peer.Link, true, "") << "\n"
                  << "watch: " << WriteRoomLink(peer.Link, false, "") << std::endl;
        peer.Publish(peer.Sealed(RoomKind::Open, ""));
    }
    peer.Connection->StartReading();
    std::cout << "sender " << peer.Sender << std::endl;

    // Here, at the start and with every command (a test is over well within 25 s).
    const auto here = [&] {
        peer.Connection->PublishPresence(
            SealPresence(peer.Link.Room, peer.Link.Read,
                         WritePresence({true, peer.Sender, peer.Link.Key->CanSign() ? 'd' : 'w'})));
    };
    // Restarted here so that the time spent connecting is not counted in what `here` reports.
    peer.Joined = std::chrono::steady_clock::now();
    here();
    for (std::string line; std::getline(std::cin, line);) {
        here();
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string rest;
        // Skips the blanks after the command and keeps those inside: "keys Right*4 Down" leaves
        // "Right*4 Down".
        std::getline(in >> std::ws, rest);
        if (command == "quit") break;
        if (command == "state") {
            peer.State();
        } else if (command == "wait") {
            // A total for the room, not a count from this command on, so a number already reached
            // answers at once.
            const std::int64_t want = std::stoll(rest);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // The deadline is fixed before the loop, so wakeups do not extend it. On a timeout the
            // state is printed all the same, and the test sees the count that fell short.
            for (;;) {
                peer.Drain();
                if (peer.Reader->Rules().Keystrokes() >= want) break;
                std::unique_lock lock(mutex);
                if (!woken.wait_until(lock, until, [] { return wake; })) break;
                wake = false;
            }
            peer.State();
        } else if (command == "here") {
            const int want = std::stoi(rest);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            for (;;) {
                peer.Drain();
                if (peer.Presence.Count(peer.Sender, peer.SinceJoinedMs()) >= want) break;
                std::unique_lock lock(mutex);
                if (!woken.wait_until(lock, until, [] { return wake; })) break;
                wake = false;
            }
            std::cout << "here " << peer.Presence.Count(peer.Sender, peer.SinceJoinedMs())
                      << " after " << peer.SinceJoinedMs() << std::endl;
        } else if (command == "keys") {
            peer.Publish(peer.Sealed(RoomKind::Keys, rest));
        } else if (command == "take" || command == "give" || command == "end") {
            const RoomKind kind = command == "take"   ? RoomKind::Take
                                  : command == "give" ? RoomKind::Give
                                                      : RoomKind::End;
            peer.Publish(peer.Sealed(kind, ""));
            // Asked for after the End message is published, so that message goes ahead of the
            // deletion.
            if (kind == RoomKind::End) peer.Connection->DeleteStreamWhenSent();
        } else if (command == "unsigned" || command == "badsig") {
            std::vector<std::uint8_t> payload = peer.Sealed(RoomKind::Keys, rest);
            // Overwrites the last 64 bytes, where the signature lies: zeros for `unsigned`, one
            // flipped bit in each byte for `badsig` (0x41 becomes 0x01). The payload must hold at
            // least 64 bytes, as the subtraction is unsigned.
            for (std::size_t i = payload.size() - 64; i < payload.size(); ++i)
                payload[i] = command == "unsigned" ? 0 : payload[i] ^ 0x40;
            peer.Publish(std::move(payload));
        } else if (command == "replay") {
            // The same bytes and inner number go out again; only the id Publish adds is new.
            peer.Publish(peer.Last);
        } else if (command == "words") {
            peer.Drain();
            std::cout << "words " << peer.Words << std::endl;
        } else {
            std::cout << "unknown command " << command << std::endl;
        }
    }
    return 0;
}
