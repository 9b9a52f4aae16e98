// keypaint's journal options: --record FILE, --resume with and without its N or FILE,
// --sessions, --pictures, and the command lines that are wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/options.h"

namespace {

// Puts a program name in front, as argv has one, so a test lists only what follows it. The vector
// is taken by value, so the insert leaves the caller's list alone. No null pointer follows the
// last argument; the count alone marks the end.
Options Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "keypaint");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(JournalOptions, RecordAndResumeTakeTheirFiles) {
    EXPECT_EQ(Parse({}).Error, "");
    EXPECT_FALSE(Parse({}).Resume);
    EXPECT_EQ(Parse({"--record", "a.keys"}).RecordFile, "a.keys");
    // A bare --resume leaves the file name empty, so the Resume flag is what tells that it was
    // asked for.
    const Options last = Parse({"--resume"});
    EXPECT_TRUE(last.Resume);
    EXPECT_EQ(last.ResumeFile, "");  // the last session
    const Options file = Parse({"--resume", "b.keys"});
    EXPECT_TRUE(file.Resume);
    EXPECT_EQ(file.ResumeFile, "b.keys");
    // A session number is kept as the text "3", in the same field as a file name.
    EXPECT_EQ(Parse({"--resume", "3"}).ResumeFile, "3");
    EXPECT_TRUE(Parse({"--sessions"}).Sessions);
    EXPECT_FALSE(Parse({}).Sessions);
    EXPECT_TRUE(Parse({"--pictures"}).Pictures);
    EXPECT_FALSE(Parse({}).Pictures);
}

TEST(JournalOptions, AWrongCommandLineSaysWhy) {
    // An option after --record is not taken as its FILE, and --sessions and --pictures are refused
    // whether first or last.
    const struct {
        std::vector<const char*> args;
        const char* error;
    } rows[] = {
        {{"--record"}, "--record needs a FILE"},
        {{"--record", "--resume"}, "--record needs a FILE"},
        {{"--resume", "a.keys", "--record", "b.keys"},
         "--record and --resume cannot be used together"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"--sessions", "--resume"}, "--sessions is used alone"},
        {{"--record", "a.keys", "--sessions"}, "--sessions is used alone"},
        {{"--resume", "a.keys", "b.keys"}, "unexpected argument 'b.keys'"},
        {{"--pictures", "--resume"}, "--pictures is used alone"},
        {{"--record", "a.keys", "--pictures"}, "--pictures is used alone"},
    };
    for (const auto& row : rows) {
        // Some rows share an error, so this trace alone does not always single out the row.
        SCOPED_TRACE(row.error);
        EXPECT_EQ(Parse(row.args).Error, row.error);
    }
}

}  // namespace
