// What every participant ignores: crafted payloads (unsigned, badly signed, replayed, for
// another room, cut short, too long, published by a watch link's holder) and plaintexts not of
// the one form; and the text forms of a room's ids and keys.
#include <gtest/gtest.h>

#include "platform/room/room_link.h"
#include "platform/room/room_rules.h"
#include "platform/room/room_text.h"

namespace {

struct Room {
    RoomId Id{1, 2, 3};
    ReadKey Read{9, 8, 7};
    DrawingKey Key = DrawingKey::Generate();
};

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RoomPayload, CraftedMessagesAreRefused) {
    const Room room;
    const DrawingKey watcher = room.Key.PublicOnly();
    const std::string plain = "keys 0123456789abcdef 2 r";
    const std::vector<std::uint8_t> good = SealStored(room.Id, room.Read, room.Key, plain);
    ASSERT_EQ(OpenStored(room.Id, room.Read, watcher, good), plain);
    EXPECT_FALSE(watcher.CanSign());
    EXPECT_THROW(watcher.Sign(good), std::runtime_error);

    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Payload;
    };
    std::vector<Case> cases;
    // The payload with its bytes from `from` on set to `to`, or cut there (`to` < 0), or with
    // the one byte at `from` changed (`one`).
    const auto changed = [&](std::size_t from, int to, bool one = false) {
        if (to < 0) return std::vector<std::uint8_t>(good.begin(), good.begin() + from);
        std::vector<std::uint8_t> p = good;
        for (std::size_t i = from; i < p.size() && (!one || i == from); ++i)
            p[i] = static_cast<std::uint8_t>(one ? p[i] ^ to : to);
        return p;
    };
    const std::size_t signature = good.size() - 64;
    cases.push_back({"unsigned (a zero signature)", changed(signature, 0)});
    cases.push_back({"no signature at all", changed(signature, -1)});
    cases.push_back({"a signature with a bit changed", changed(good.size() - 1, 1, true)});
    cases.push_back({"the ciphertext changed under a good signature", changed(20, 1, true)});
    // A watch link's holder has the read key but not the drawing key: what it signs is
    // signed by a key of its own.
    cases.push_back({"published by a watch link's holder",
                     SealStored(room.Id, room.Read, DrawingKey::Generate(), plain)});
    RoomId other = room.Id;
    other[15] = 1;
    cases.push_back({"sealed for another room", SealStored(other, room.Read, room.Key, plain)});
    ReadKey otherRead = room.Read;
    otherRead[0] = 0;
    cases.push_back({"under another read key", SealStored(room.Id, otherRead, room.Key, plain)});
    cases.push_back({"another version", changed(0, 3, true)});
    cases.push_back({"shorter than the shortest", changed(92, -1)});
    cases.push_back({"longer than 65536 bytes",
                     SealStored(room.Id, room.Read, room.Key, std::string(65536 - 92, 'x'))});
    cases.push_back({"empty", {}});
    for (const Case& c : cases)
        EXPECT_FALSE(OpenStored(room.Id, room.Read, watcher, c.Payload)) << c.Name;
    // The largest that may be is still read.
    EXPECT_TRUE(OpenStored(room.Id, room.Read, watcher,
                           SealStored(room.Id, room.Read, room.Key, std::string(65536 - 93, 'x'))));
}

TEST(RoomPayload, PresenceIsSealedButNotSigned) {
    const Room room;
    const std::vector<std::uint8_t> here =
        SealPresence(room.Id, room.Read, "here 0123456789abcdef d");
    EXPECT_EQ(OpenPresence(room.Id, room.Read, here), "here 0123456789abcdef d");
    RoomId other = room.Id;
    other[0] = 0;
    EXPECT_FALSE(OpenPresence(other, room.Read, here));
    // A presence note is never a stored message, nor the other way round.
    EXPECT_FALSE(OpenStored(room.Id, room.Read, room.Key, here));
    EXPECT_FALSE(OpenPresence(room.Id, room.Read, SealStored(room.Id, room.Read, room.Key, "x")));
}

TEST(RoomMessageText, OnlyTheOneFormIsRead) {
    const struct {
        const char* Text;
        bool Read;
    } cases[] = {
        {"open 0123456789abcdef 1", true},
        {"keys 0123456789abcdef 9007199254740991 Right*16 Alt-Backspace", true},
        {"take 0123456789abcdef 3", true},
        {"give 0123456789abcdef 4", true},
        {"end 0123456789abcdef 5", true},
        {"seal 0123456789abcdef 6 12 "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
         true},
        {"keys 0123456789abcdef 9007199254740992 r", false},  // n past 2^53-1
        {"keys 0123456789abcdef 0 r", false},
        {"keys 0123456789abcdef 01 r", false},  // a leading zero
        {"keys 0123456789abcdef -1 r", false},
        {"keys 0123456789ABCDEF 1 r", false},  // uppercase sender
        {"keys 0123456789abcde 1 r", false},   // 15 digits
        {"keys 0123456789abcdef 1", false},    // no words
        {"keys 0123456789abcdef 1 ", false},
        {"open 0123456789abcdef 1 extra", false},
        {"open  0123456789abcdef 1", false},  // two spaces
        {"open 0123456789abcdef 1 ", false},
        {"Open 0123456789abcdef 1", false},
        {"draw 0123456789abcdef 1", false},
        {"seal 0123456789abcdef 6 12 abc", false},
        {"seal 0123456789abcdef 6 0 "
         "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
         false},
        {"", false},
    };
    for (const auto& c : cases) {
        const std::optional<RoomMessage> m = ReadRoomMessage(c.Text);
        EXPECT_EQ(m.has_value(), c.Read) << c.Text;
        if (m) {
            EXPECT_EQ(WriteRoomMessage(*m), c.Text);
        }
    }
}

TEST(RoomText, EachSpellingIsTheOnlyOne) {
    const std::vector<std::uint8_t> bytes{0xfb, 0xff, 0x00, 0x10};
    EXPECT_EQ(Base64Url(bytes), "-_8AEA");
    EXPECT_EQ(ReadBase64Url("-_8AEA", 4), bytes);
    EXPECT_FALSE(ReadBase64Url("-_8AEB", 4));    // unused bits set
    EXPECT_FALSE(ReadBase64Url("-_8AEA==", 4));  // padding
    EXPECT_FALSE(ReadBase64Url("+/8AEA", 4));    // the other alphabet
    EXPECT_FALSE(ReadBase64Url("-_8AE", 4));
    EXPECT_EQ(LowerHex(bytes), "fbff0010");
    EXPECT_EQ(ReadLowerHex("fbff0010", 4), bytes);
    EXPECT_FALSE(ReadLowerHex("FBFF0010", 4));
    EXPECT_FALSE(ReadLowerHex("fbff001", 4));
    EXPECT_EQ(Sha256Of(Bytes("abc"))[0], 0xba);
}

TEST(RoomAddress, ServersAndOnePageAddress) {
    std::vector<std::string> servers;
    std::string page;
    std::string problem;
    ASSERT_TRUE(ReadRoomAddress("nats://127.0.0.1:4222,ws://127.0.0.1:8222,https://paint.example/",
                                servers, page, problem));
    EXPECT_EQ(servers, (std::vector<std::string>{"nats://127.0.0.1:4222", "ws://127.0.0.1:8222"}));
    EXPECT_EQ(page, "https://paint.example/");
    EXPECT_EQ(WindowServers(servers), std::vector<std::string>{"nats://127.0.0.1:4222"});
    for (const char* bad :
         {"ws://127.0.0.1:8222", "nats://a,https://p/,https://q/", "nats://a b", "nats://",
          "file:///etc/passwd", "nats://a,,nats://b", "nats://a,javascript:alert(1)"})
        EXPECT_FALSE(ReadRoomAddress(bad, servers, page, problem)) << bad;
}

}  // namespace
