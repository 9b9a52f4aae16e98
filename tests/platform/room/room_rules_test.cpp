// The room's rules on their own: the pen passes only as they say, the cap holds, the presence
// count forgets the quiet.
#include "platform/room/room_rules.h"

#include <gtest/gtest.h>

namespace {

const std::string A = "aaaaaaaaaaaaaaaa";
const std::string B = "bbbbbbbbbbbbbbbb";
constexpr std::int64_t S = 1'000'000'000;

struct Rules {
    RoomRules R{RoomId{}};
    std::map<std::string, std::uint64_t> n;
    bool Send(const std::string& kind, const std::string& who, std::int64_t at,
              const std::string& rest = "") {
        std::string text = kind + " " + who + " " + std::to_string(++n[who]);
        if (!rest.empty()) text += " " + rest;
        return R.Apply(text, n[who], at).Counted;
    }
};

TEST(RoomRules, ThePenPassesOnlyByTheRules) {
    Rules r;
    EXPECT_FALSE(r.Send("take", B, 0));  // nothing counts before an open
    EXPECT_TRUE(r.Send("open", A, 0));
    EXPECT_EQ(r.R.Holder(), A);
    EXPECT_FALSE(r.Send("keys", B, 1, "r"));  // only the holder's keys
    EXPECT_TRUE(r.Send("keys", A, 10 * S, "r"));
    EXPECT_FALSE(r.R.MayTake(B, 13 * S - 1));
    EXPECT_FALSE(r.Send("take", B, 13 * S - 1));  // 3 s after the holder's last keys, not sooner
    EXPECT_FALSE(r.Send("take", A, 20 * S));      // the holder's own take
    EXPECT_FALSE(r.Send("give", B, 20 * S));      // only the holder gives
    EXPECT_TRUE(r.R.MayTake(B, 13 * S));
    EXPECT_TRUE(r.Send("take", B, 13 * S));
    EXPECT_EQ(r.R.Holder(), B);
    EXPECT_FALSE(r.Send("take", A, 13 * S + 1));  // the take itself is the pen's activity
    EXPECT_TRUE(r.Send("give", B, 14 * S));
    EXPECT_EQ(r.R.Holder(), "");
    EXPECT_FALSE(r.Send("keys", B, 14 * S, "r"));
    EXPECT_TRUE(r.Send("take", A, 14 * S + 1));  // nobody holds it: at once
    EXPECT_FALSE(r.Send("end", B, 15 * S));      // only the maker ends
    EXPECT_TRUE(r.Send("end", A, 15 * S));
    EXPECT_TRUE(r.R.Ended());
    EXPECT_FALSE(r.Send("open", B, 16 * S));
    EXPECT_FALSE(r.Send("take", B, 16 * S));
    EXPECT_EQ(r.R.Counted(), 6u);
}

TEST(RoomRules, KeysPastTheCapAreIgnoredWhole) {
    Rules r;
    r.Send("open", A, 0);
    for (int i = 0; i < 39; ++i) ASSERT_TRUE(r.Send("keys", A, 1, "Right*100000"));
    EXPECT_EQ(r.R.Keystrokes(), 3'900'000);
    EXPECT_FALSE(r.Send("keys", A, 2, "Right*99999 r r"));  // one over: none of it
    EXPECT_EQ(r.R.Keystrokes(), 3'900'000);
    EXPECT_TRUE(r.Send("keys", A, 3, "Right*99999 r"));  // exactly at the cap
    EXPECT_EQ(r.R.Keystrokes(), RoomKeystrokeCap);
    EXPECT_FALSE(r.Send("keys", A, 4, "r"));
    EXPECT_FALSE(r.Send("keys", A, 5, "Bogus"));
}

TEST(RoomRules, ReplaysAreIgnoredAndTheHashFollowsWhatCounted) {
    RoomRules a{RoomId{}};
    RoomRules b{RoomId{}};
    EXPECT_EQ(a.Hash(), b.Hash());
    EXPECT_TRUE(a.Apply("open " + A + " 5", 1, 0).Counted);
    EXPECT_FALSE(a.Apply("keys " + A + " 5 r", 2, 0).Counted);  // n not above the last
    EXPECT_FALSE(a.Apply("keys " + A + " 4 r", 3, 0).Counted);
    EXPECT_NE(a.Hash(), b.Hash());
    b.Apply("open " + A + " 5", 1, 0);
    EXPECT_EQ(a.Hash(), b.Hash());  // ignored messages leave the hash alone
    const RoomEvent keys = a.Apply("keys " + A + " 6 Right*3 Alt-Backspace", 4, 0);
    ASSERT_TRUE(keys.Counted);
    ASSERT_EQ(keys.Steps.size(), 2u);
    EXPECT_EQ(keys.Steps[0].Repeat, 3);
    EXPECT_EQ(keys.Steps[1].Edit, HistoryEdit::Undo);
}

TEST(RoomPresence, CountsThoseHeardLatelyAndForgetsTheRest) {
    RoomPresence p;
    const std::string self = "1111111111111111";
    EXPECT_EQ(p.Count(self, 0), 1);
    p.Heard(*ReadPresence("here " + A + " d"), 0);
    p.Heard(*ReadPresence("here " + B + " w"), 10'000);
    p.Heard(*ReadPresence("here " + self + " d"), 10'000);
    EXPECT_EQ(p.Count(self, 20'000), 3);
    EXPECT_EQ(p.Count(self, 30'000), 2);  // A is 30 s quiet
    p.Heard(*ReadPresence("bye " + B), 30'000);
    EXPECT_EQ(p.Count(self, 30'000), 1);
    for (int i = 0; i < 1500; ++i) {
        char sender[17];
        std::snprintf(sender, sizeof sender, "%016x", i);
        p.Heard({true, sender, 'w'}, 40'000 + i);
    }
    EXPECT_EQ(p.Count(self, 41'500), static_cast<int>(MaxPresence) + 1);
    for (const char* bad : {"here "
                            "aaaaaaaaaaaaaaaa x",
                            "here aaaa d", "bye aaaaaaaaaaaaaaaa d", "hi"})
        EXPECT_FALSE(ReadPresence(bad)) << bad;
}

// Who is a newcomer (whom the hearer answers at once): a `here` from a sender not heard within
// the last 25 s, including one that said bye, or was forgotten for the quiet.
TEST(RoomPresence, ANewcomerIsOneNotHeardLately) {
    RoomPresence p;
    const struct {
        const char* Note;
        std::int64_t AtMs;
        bool Newcomer;
    } cases[] = {
        {"here aaaaaaaaaaaaaaaa d", 0, true},        // first heard at time 0
        {"here aaaaaaaaaaaaaaaa d", 10'000, false},  // its every 10 s
        {"here bbbbbbbbbbbbbbbb w", 10'000, true},  {"bye bbbbbbbbbbbbbbbb", 11'000, false},
        {"here bbbbbbbbbbbbbbbb w", 12'000, true},  // back after a bye
        {"here aaaaaaaaaaaaaaaa d", 36'000, true},  // 26 s quiet: forgotten
        {"here aaaaaaaaaaaaaaaa d", 36'001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.Heard(*ReadPresence(c.Note), c.AtMs), c.Newcomer) << c.Note << " at " << c.AtMs;
}

}  // namespace
