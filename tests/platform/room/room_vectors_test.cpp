// The room vectors (tests/rooms/vectors.json) that the window's code and the page's are both
// held to: each payload opens to its plaintext and verifies (or is refused), does what the file
// says to the pen, the count and the running hash, and a fresh seal of it differs from the
// file's only in the signature. Each link reads back to the file's fields, each bad one is
// refused.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/room/room_link.h"
#include "platform/room/room_rules.h"
#include "platform/room/room_text.h"
#include "tests/platform/room/mini_json.h"

namespace {

Json Vectors() {
    std::ifstream in(std::string(KEYPAINT_SOURCE_DIR) + "/tests/rooms/vectors.json");
    std::stringstream text;
    text << in.rdbuf();
    return Json::Parse(text.str());
}

// A stored time: nanoseconds past 2^53, written as a string of decimal digits so that no JSON
// reader rounds it.
std::int64_t StoredNs(const Json& m) {
    const std::string& digits = m["storedNs"].Text;
    std::int64_t ns = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ns);
    EXPECT_TRUE(!digits.empty() && error == std::errc() && end == digits.data() + digits.size() &&
                digits.find_first_not_of("0123456789") == std::string::npos)
        << "storedNs is not a string of digits";
    return ns;
}

template <typename T>
T Fixed(const std::optional<std::vector<std::uint8_t>>& bytes) {
    T out{};
    EXPECT_TRUE(bytes && bytes->size() == out.size());
    if (bytes) std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

TEST(RoomVectors, EveryMessageOpensAndCountsAsTheFileSays) {
    const Json v = Vectors();
    const RoomId room = Fixed<RoomId>(ReadLowerHex(v["room"].Text, 16));
    const ReadKey read = Fixed<ReadKey>(ReadBase64Url(v["readKey"].Text, 32));
    const std::optional<DrawingKey> key =
        DrawingKey::FromBytes(*ReadBase64Url(v["drawKey"].Text, 96));
    ASSERT_TRUE(key);
    const DrawingKey watch = *DrawingKey::FromBytes(*ReadBase64Url(v["watchKey"].Text, 64));
    EXPECT_EQ(RoomAad(room), v["aad"].Text);
    RoomRules rules(room);
    EXPECT_EQ(rules.Hash(), v["hash0"].Text);
    for (const Json& m : v["messages"].Items) {
        SCOPED_TRACE(m["note"].Text);
        const std::vector<std::uint8_t> payload =
            *ReadLowerHex(m["payload"].Text, m["payload"].Text.size() / 2);
        // A watcher verifies with the public key alone.
        const std::optional<std::string> opened = OpenStored(room, read, watch, payload);
        ASSERT_EQ(opened.has_value(), m["authentic"].Boolean);
        if (opened) {
            EXPECT_EQ(*opened, m["plaintext"].Text);
            // The encryption is fixed by the iv; only the signature is new.
            Iv iv{};
            std::copy(payload.begin() + 1, payload.begin() + 13, iv.begin());
            const std::vector<std::uint8_t> again = SealStored(room, read, *key, *opened, &iv);
            ASSERT_EQ(again.size(), payload.size());
            EXPECT_TRUE(std::equal(again.begin(), again.end() - 64, payload.begin()));
            EXPECT_TRUE(OpenStored(room, read, watch, again));
        }
        const RoomEvent event =
            opened ? rules.Apply(*opened, static_cast<std::uint64_t>(m["seq"].Number), StoredNs(m))
                   : RoomEvent{};
        EXPECT_EQ(event.Counted, m["counted"].Boolean);
        EXPECT_EQ(rules.Holder(), m["holder"].Text);
        EXPECT_EQ(rules.Keystrokes(), m["keystrokes"].Number);
        EXPECT_EQ(rules.Hash(), m["hash"].Text);
    }
    EXPECT_TRUE(rules.Ended());
}

TEST(RoomVectors, LinksReadBackAndBadOnesAreRefused) {
    const Json v = Vectors();
    std::vector<std::string> servers;
    for (const Json& s : v["servers"].Items) servers.push_back(s.Text);
    for (const Json& l : v["links"].Items) {
        std::string problem;
        const std::optional<RoomLink> link = ReadRoomLink(l["link"].Text, problem);
        ASSERT_TRUE(link) << problem;
        EXPECT_EQ(link->Draw, l["role"].Text == "d");
        EXPECT_EQ(LowerHex(link->Room), v["room"].Text);
        EXPECT_EQ(Base64Url(link->Read), v["readKey"].Text);
        EXPECT_EQ(Base64Url(link->Key->Bytes()), v[link->Draw ? "drawKey" : "watchKey"].Text);
        EXPECT_EQ(link->Servers, servers);
        EXPECT_EQ(link->Page, l["page"].Text);
        EXPECT_EQ(WriteRoomLink(*link, link->Draw, link->Page), l["link"].Text);
    }
    for (const Json& bad : v["badLinks"].Items) {
        std::string problem;
        EXPECT_FALSE(ReadRoomLink(bad["link"].Text, problem)) << bad["why"].Text;
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
