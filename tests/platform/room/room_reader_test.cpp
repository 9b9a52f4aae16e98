// A late joiner's catch-up: with an authentic seal it skips the signatures up to the seal and
// ends in exactly the sealer's state; a forgery slipped in before the seal (by someone with the
// read key) makes the hash differ and everything is read again, verified; a seal not signed by
// the drawing key is not believed.
#include "platform/room/room_reader.h"

#include <gtest/gtest.h>

namespace {

struct Stream {
    RoomLink Link;
    std::vector<RoomRecord> Records;
    std::uint64_t N = 0;
    Stream() {
        Link.Room = RoomId{7};
        Link.Read = ReadKey{8};
        Link.Key = DrawingKey::Generate();
    }
    void Add(const std::string& body, const DrawingKey* key = nullptr) { AddAs(body, ++N, key); }
    void AddAs(const std::string& body, std::uint64_t n, const DrawingKey* key) {
        const std::string text =
            body.substr(0, body.find(' ')) + " aaaaaaaaaaaaaaaa " + std::to_string(n) +
            (body.find(' ') == std::string::npos ? "" : body.substr(body.find(' ')));
        const std::uint64_t seq = Records.size() + 1;
        Records.push_back({seq, static_cast<std::int64_t>(seq),
                           SealStored(Link.Room, Link.Read, key ? *key : *Link.Key, text), 0});
    }
    // What a reader that verifies everything ends with.
    std::string VerifiedHash() const {
        RoomRules rules(Link.Room);
        for (const RoomRecord& r : Records)
            if (const auto plain = OpenStored(Link.Room, Link.Read, *Link.Key, r.Payload))
                rules.Apply(*plain, r.Seq, r.StoredNs);
        return rules.Hash();
    }
    std::string HashAt(std::uint64_t seq) const {
        RoomRules rules(Link.Room);
        for (const RoomRecord& r : Records)
            if (r.Seq <= seq)
                if (const auto plain =
                        OpenStored(Link.Room, Link.Read, *Link.Key, r.Payload, false))
                    rules.Apply(*plain, r.Seq, r.StoredNs);
        return rules.Hash();
    }
    RoomReader Join(std::uint64_t& counted) const {
        RoomReader reader(Link);
        counted = 0;
        for (std::size_t i = 0; i < Records.size(); ++i) {
            RoomRecord r = Records[i];
            r.Pending = Records.size() - 1 - i;
            for (const RoomEvent& e : reader.Take(r)) counted += e.Counted;
        }
        return reader;
    }
};

TEST(RoomReader, ATrueSealIsTrustedAndAForgeryBeforeItIsCaught) {
    const DrawingKey other = DrawingKey::Generate();
    struct Case {
        const char* Name;
        bool Forgery;     // a keys message signed by another key, before the seal
        bool ForgedSeal;  // the seal signed by another key
        bool UsesSeal;
        // A message signed by another key that counts for nothing, in the holder's name with
        // the largest counter: it changes no hash, and must not stop the holder's next keys.
        bool ForgedCounter = false;
    } cases[] = {
        {"an honest room", false, false, true},
        {"a forgery before the seal", true, false, false},
        {"a seal not signed by the drawing key", false, true, false},
        {"a forgery that counts nothing but claims the holder's counters", false, false, true,
         true},
    };
    for (const Case& c : cases) {
        Stream s;
        s.Add("open");
        for (int i = 0; i < 20; ++i) s.Add("keys Right");
        if (c.Forgery) s.Add("keys Esc", &other);
        s.Add("keys Down");
        if (c.ForgedCounter) s.AddAs("open", 9007199254740991, &other);
        const std::uint64_t sealAt = s.Records.size();
        // The sealer's hash: what an honest holder had there (forgeries ignored).
        std::string hash = s.VerifiedHash();
        if (c.ForgedSeal) hash = s.HashAt(sealAt);
        s.Add("seal " + std::to_string(sealAt) + " " + hash, c.ForgedSeal ? &other : nullptr);
        s.Add("keys Up");
        std::uint64_t counted = 0;
        const RoomReader reader = s.Join(counted);
        EXPECT_EQ(reader.UsedSeal(), c.UsesSeal) << c.Name;
        EXPECT_EQ(reader.Rules().Hash(), s.VerifiedHash()) << c.Name;
        EXPECT_EQ(reader.Rules().Keystrokes(), 22) << c.Name;
        EXPECT_EQ(counted, 23u) << c.Name;
    }
}

TEST(RoomReader, NothingIsDecidedUntilTheStreamIsCaughtUp) {
    Stream s;
    s.Add("open");
    s.Add("keys r");
    RoomReader reader(s.Link);
    RoomRecord first = s.Records[0];
    first.Pending = 1;
    EXPECT_TRUE(reader.Take(first).empty());
    EXPECT_FALSE(reader.CaughtUp());
    EXPECT_EQ(reader.Take(s.Records[1]).size(), 2u);
    EXPECT_TRUE(reader.CaughtUp());
    s.Add("keys r");
    EXPECT_TRUE(reader.Take(s.Records[2])[0].Counted);
}

}  // namespace
