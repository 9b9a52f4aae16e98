// Writes tests/rooms/vectors.json: a fixed room, its keys and links, and a run of messages with
// their exact payloads, what each did and the running hash after it, so that the window's code
// and the page's are held to the same bytes. The encryption is fixed by the iv; the signatures
// are this program's (ECDSA's are random), and a reader must verify them, not compare them.
//   keypaint_room_vectors > tests/rooms/vectors.json
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/room/room_crypto.h"
#include "platform/room/room_link.h"
#include "platform/room/room_rules.h"
#include "platform/room/room_text.h"

namespace {

// The text must hold exactly two lowercase hex digits for each byte of T, because the result of
// ReadLowerHex is used without a test. T supplies the length: 32 digits for the RoomId in main, 64
// for the ReadKey.
template <typename T>
T FromHex(std::string_view hex) {
    T bytes{};
    const auto read = ReadLowerHex(hex, bytes.size());
    std::copy(read->begin(), read->end(), bytes.begin());
    return bytes;
}

// Puts a backslash before quotes and backslashes and copies other characters as they are, so a
// text with a line break or another control character would not give valid JSON.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// One row of the message table. The loop in main makes the iv and the sequence number from the
// row's index, so moving a row changes its payload.
struct Step {
    std::string Plaintext;
    std::int64_t StoredNs;
    const char* Note;
    // Picks the one thing the loop spoils in the payload. Rows that the room's rules turn down for
    // their words, their time or their sender stay Good, since their payload itself is in order.
    enum { Good, Forged, Replayed, OtherRoom, Truncated } How = Good;
};

}  // namespace

int main() {
    const RoomId room = FromHex<RoomId>("6b657970616e742d726f6f6d2d303031");
    const ReadKey read =
        FromHex<ReadKey>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // A fixed pair keeps drawKey, watchKey and the links the same from run to run.
    const auto pair = ReadLowerHex(
        "99aab5bd20cfd9d0a02dc293cffd680e815eacf45f1cf487280b105774e42829"
        "f2645d20b4429cdd3f0849df01e6e1c158480a8328508172bd72260476aee918"
        "b50f7120cd7b033782e3cae383c05429bcdd0593c44932bf1404df64c19ac1d3",
        96);
    const DrawingKey key = *DrawingKey::FromBytes(*pair);
    // Drawn anew each run. It signs the Forged row, whose signature has to fail against the room's
    // key, so which key it is does not matter.
    const DrawingKey stranger = DrawingKey::Generate();
    const std::string maker = "a1b2c3d4e5f60718";
    const std::string other = "0f1e2d3c4b5a6978";
    // Times are handed to the rules from the table, not from a clock, so a row can fall one
    // nanosecond short of a limit. The maker's last counted keys are stored at t0 + 2, so a take
    // at t0 + 2 + 3 * s - 1 is too early and one at t0 + 2 + 3 * s is in time; the ignored rows
    // between them do not restart the rest.
    const std::int64_t t0 = 1'800'000'000'000'000'000;
    const std::int64_t s = 1'000'000'000;

    // Row order is part of the vectors. The number after the sender must rise for that sender, a
    // Replayed row takes its words from steps[2], and the holder and the hash carry on from one
    // row to the next.
    const std::vector<Step> steps = {
        {"keys " + maker + " 1 r", t0, "before open: ignored"},
        {"open " + maker + " 2", t0 + 1, "the first open: the maker holds the pen"},
        {"keys " + maker + " 3 r Right*16 Down Alt-Backspace Shift-Alt-Backspace", t0 + 2,
         "the maker's keys"},
        {"keys " + maker + " 3 Esc", t0 + 3, "n not above the last: ignored", Step::Good},
        {"keys " + maker + " 4 r", t0 + 4, "the same message sent again", Step::Replayed},
        {"keys " + maker + " 5 Up", t0 + 5, "signed by another key: ignored", Step::Forged},
        {"keys " + maker + " 6 Left", t0 + 6, "sealed for another room: ignored", Step::OtherRoom},
        {"keys " + maker + " 7 Left", t0 + 7, "cut short: ignored", Step::Truncated},
        {"keys " + maker + " 8 NoSuchKey", t0 + 8, "words that do not parse: ignored"},
        {"open " + other + " 1", t0 + 9, "a later open: ignored"},
        {"take " + other + " 2", t0 + 2 + 3 * s - 1, "a take before the pen rests 3 s: ignored"},
        {"take " + other + " 3", t0 + 2 + 3 * s, "a take once the pen rested 3 s"},
        {"keys " + maker + " 9 Down", t0 + 4 * s, "keys from one who no longer holds the pen"},
        {"keys " + other + " 4 Down*2 wait:500 Shift-F4", t0 + 5 * s, "the new holder's keys"},
        {"seal " + other + " 5 14 " + std::string(64, 'c'), t0 + 6 * s, "a seal: never counts"},
        {"give " + other + " 6", t0 + 7 * s, "the holder gives the pen up"},
        {"take " + maker + " 10", t0 + 7 * s + 1, "nobody holds it: taken at once"},
        {"end " + other + " 7", t0 + 8 * s, "an end from one who is not the maker: ignored"},
        {"end " + maker + " 11", t0 + 9 * s, "the maker ends the room"},
        {"keys " + maker + " 12 r", t0 + 10 * s, "after the end: ignored"},
    };

    RoomLink link;
    link.Room = room;
    link.Read = read;
    link.Key = *DrawingKey::FromBytes(*pair);
    link.Servers = {"nats://127.0.0.1:4222", "nats://127.0.0.1:4223", "ws://127.0.0.1:8222",
                    "wss://rooms.example.org/ws"};

    RoomRules rules(room);
    std::cout << "{\n";
    std::cout << "  \"about\": \"keypaint room vectors, written by keypaint_room_vectors; payloads "
                 "are exact but for the last 64 bytes (the signature), which must verify\",\n";
    std::cout << "  \"room\": " << Quoted(LowerHex(room)) << ",\n";
    std::cout << "  \"readKey\": " << Quoted(Base64Url(read)) << ",\n";
    std::cout << "  \"drawKey\": " << Quoted(Base64Url(key.Bytes())) << ",\n";
    std::cout << "  \"watchKey\": " << Quoted(Base64Url(key.PublicBytes())) << ",\n";
    std::cout << "  \"aad\": " << Quoted(RoomAad(room)) << ",\n";
    // Printed before a message is applied: this is the value from which a reader starts the
    // running hash.
    std::cout << "  \"hash0\": " << Quoted(rules.Hash()) << ",\n";
    std::cout << "  \"messages\": [\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        Iv iv{};
        // The iv follows from the row's index, which makes the encrypted bytes repeatable: for i =
        // 2 they run 32, 33, 34 and so on.
        for (std::size_t b = 0; b < iv.size(); ++b) iv[b] = static_cast<std::uint8_t>(i * 16 + b);
        RoomId sealedFor = room;
        // One bit of the id is flipped for sealing alone; OpenStored below still gets the true
        // room, so the two disagree.
        if (step.How == Step::OtherRoom) sealedFor[0] ^= 1;
        std::vector<std::uint8_t> payload = SealStored(
            sealedFor, read, step.How == Step::Forged ? stranger : key, step.Plaintext, &iv);
        // Seals the words of steps[2] again under this row's iv. The payload is authentic but its
        // number, 3, is not above the maker's last, so it is the rules that must ignore it.
        if (step.How == Step::Replayed)
            payload = SealStored(room, read, key, steps[2].Plaintext, &iv);
        // The signature is the last 64 bytes, so dropping one byte leaves 63 of it.
        if (step.How == Step::Truncated) payload.resize(payload.size() - 1);
        const std::optional<std::string> opened = OpenStored(room, read, key, payload);
        // A payload that does not open never reaches the rules: holder, keystrokes and hash are
        // printed as the row before left them. The sequence number still moves on, so the rules
        // may see gaps in it.
        const RoomEvent event = opened ? rules.Apply(*opened, i + 1, step.StoredNs) : RoomEvent{};
        // storedNs is written as a string because values near 1.8e18 lie above 2^53, where a
        // JavaScript number no longer holds each integer exactly. The plaintext is what was
        // opened, if it opened, so the Replayed row shows the words of steps[2] and not its own.
        std::cout << "    {\"seq\": " << i + 1 << ", \"storedNs\": \"" << step.StoredNs
                  << "\", \"note\": " << Quoted(step.Note)
                  << ",\n     \"plaintext\": " << Quoted(opened ? *opened : step.Plaintext)
                  << ",\n     \"authentic\": " << (opened ? "true" : "false")
                  << ", \"counted\": " << (event.Counted ? "true" : "false")
                  << ", \"holder\": " << Quoted(rules.Holder())
                  << ", \"keystrokes\": " << rules.Keystrokes()
                  << ",\n     \"hash\": " << Quoted(rules.Hash())
                  << ",\n     \"payload\": " << Quoted(LowerHex(payload)) << "}"
                  << (i + 1 < steps.size() ? ",\n" : "\n");
    }
    std::cout << "  ],\n";
    std::cout << "  \"links\": [\n";
    const std::string page = "https://keypaint.example.org/";
    std::cout << "    {\"link\": " << Quoted(WriteRoomLink(link, true, page))
              << ", \"role\": \"d\", \"page\": " << Quoted(page) << "},\n";
    std::cout << "    {\"link\": " << Quoted(WriteRoomLink(link, false, ""))
              << ", \"role\": \"w\", \"page\": \"\"}\n";
    std::cout << "  ],\n";
    std::cout << "  \"servers\": [";
    for (std::size_t i = 0; i < link.Servers.size(); ++i)
        std::cout << (i ? ", " : "") << Quoted(link.Servers[i]);
    std::cout << "],\n";
    // Links every reader refuses, each for one field.
    const std::string good = WriteRoomLink(link, true, "");
    // Replaces one dot-separated field of the good link, counted from 0: role, room, read key,
    // drawing key, servers. The loop cuts off a part at each dot and the push after it adds the
    // last one, which has no dot behind it. So field(0, "x") changes the role and keeps the other
    // four.
    const auto field = [&](int which, const std::string& to) {
        std::vector<std::string> parts;
        std::string rest = good.substr(LinkMark.size());
        for (std::size_t at; (at = rest.find('.')) != std::string::npos; rest.erase(0, at + 1))
            parts.push_back(rest.substr(0, at));
        parts.push_back(rest);
        parts[static_cast<std::size_t>(which)] = to;
        std::string out(LinkMark);
        for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "." : "") + parts[i];
        return out;
    };
    // Encodes a server list as the link's last field carries it, so that a refusal comes from the
    // list and not from its encoding.
    const auto servers = [&](std::string_view list) {
        return Base64Url({reinterpret_cast<const std::uint8_t*>(list.data()), list.size()});
    };
    std::vector<uint8_t> offCurve = key.PublicBytes();
    offCurve[63] ^= 1;
    std::vector<uint8_t> wrongPair = key.Bytes();
    wrongPair[0] ^= 1;
    // The read key's 32 bytes make 43 characters: the first 42 hold 252 bits, the last holds 4
    // bits and 2 unused ones. Ending in "B", which stands for 1, sets an unused bit; adding "A"
    // gives 44 characters; "+" belongs to plain Base64, not to the URL alphabet. The 2048 added
    // characters pass the limit however long the good link is.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {field(0, "x"), "role neither d nor w"},
        {field(1, LowerHex(room).substr(1)), "room of 31 digits"},
        {field(1, "6B657970616E742D726F6F6D2D303031"), "room in uppercase"},
        {field(2, Base64Url(read) + "A"), "read key too long"},
        {field(2, Base64Url(read).substr(0, 42) + "B"), "read key with unused bits set"},
        {field(2, Base64Url(read).substr(0, 42) + "+"), "read key outside the alphabet"},
        {field(3, Base64Url(wrongPair)), "private scalar not the point's"},
        {field(0, "w"), "watch link with a 96-byte key"},
        {field(4, servers("http://127.0.0.1:4222")), "server scheme not allowed"},
        {field(4, servers("javascript:alert(1)")), "script URL"},
        {field(4, servers("nats://a  nats://b")), "two spaces between servers"},
        {field(4, servers("nats://a nats://b nats://c nats://d nats://e nats://f nats://g nats://h "
                          "nats://i")),
         "nine servers"},
        {good + ".x", "a sixth field"},
        {good + std::string(2048, 'A'), "longer than 2048 characters"},
    };
    std::cout << "  \"badLinks\": [\n";
    std::size_t written = 0;
    for (const auto& [text, why] : bad) {
        std::cout << (written++ ? ",\n" : "") << "    {\"link\": " << Quoted(text)
                  << ", \"why\": " << Quoted(why) << "}";
    }
    {
        // Built apart from the table because field() starts from the drawing link, while this one
        // must be a proper watch link but for its point. The search for the key skips the mark, 2
        // characters for the role and its dot, and 33 for the room's 32 digits and its dot. That
        // lands on the read key, and the next dot ends it.
        RoomLink watch = link;
        std::string text = WriteRoomLink(watch, false, "");
        // A watch link whose point is off the curve.
        const std::size_t keyAt = text.find('.', LinkMark.size() + 2 + 33) + 1;
        const std::size_t keyEnd = text.find('.', keyAt);
        text.replace(keyAt, keyEnd - keyAt, Base64Url(offCurve));
        // Opens with a comma, since the loop above left its last entry without one.
        std::cout << ",\n    {\"link\": " << Quoted(text) << ", \"why\": \"point off the curve\"}";
    }
    std::cout << "\n  ]\n}\n";
    return 0;
}
