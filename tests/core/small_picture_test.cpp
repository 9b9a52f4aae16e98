// A session's small picture: what a fifth of the screen keeps of it, and the cache file, which is
// read only whole, of the journal it was made of, and from a private file of the user's own.
#include "core/small_picture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

// Blocks are five pixels square, so screen row 7 falls in small row 1 and the green square at x 5
// to 9, y 10 to 14 is exactly block (1, 2).
TEST(SmallPicture, ThinLinesShowAndEmptyBlocksShowTheBackground) {
    auto screen = std::make_unique<Screen>();
    // No pixel is drawn blue, so blocks left alone have to take their colour from Background.
    screen->Background = Blue;
    // A line one pixel high through the blocks of the second row.
    for (int x = 0; x < ScreenWidth; ++x) screen->Row(7)[x] = Yellow;
    // A block mostly green with one white pixel: green wins.
    for (int y = 10; y < 15; ++y)
        for (int x = 5; x < 10; ++x) screen->Row(y)[x] = Green;
    screen->Row(12)[7] = White;
    // The yellow line fills only 5 of the 25 pixels in each block it crosses and still wins, as
    // background does not outvote drawn pixels; among drawn ones the majority counts, 24 green
    // against 1 white.
    const SmallPicture small = MakeSmallPicture(*screen);
    const struct {
        int x, y;
        int colour;
    } rows[] = {
        {0, 0, Blue},  {127, 0, Blue}, {0, 1, Yellow}, {127, 1, Yellow},
        {1, 2, Green}, {0, 2, Blue},   {64, 95, Blue},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
        EXPECT_EQ(small.At(row.x, row.y), row.colour);
    }
}

// Pixel i holds i % 16, so neighbours differ and each colour from 0 to 15 occurs.
SmallPicture Stripes() {
    SmallPicture p;
    for (std::size_t i = 0; i < p.Pixels.size(); ++i)
        p.Pixels[i] = static_cast<std::uint8_t>(i % 16);
    return p;
}

TEST(SmallPicture, OnlyAWholeFileOfThatJournalIsTaken) {
    const JournalStamp stamp =
        StampOf("# keypaint session started 2026-12-25 10:08:03\nSpace r r\n");
    const std::vector<std::uint8_t> file = EncodeSmallPicture(Stripes(), stamp);
    // The untouched file must decode first, or the refusals below would prove nothing.
    ASSERT_EQ(DecodeSmallPicture(file, stamp), Stripes());

    // Both texts have the same length, so only their content can tell these stamps apart.
    EXPECT_NE(StampOf("Space r r"), StampOf("Space r R"));
    EXPECT_NE(StampOf("Space r r"), StampOf("Space r r "));
    // Each call changes a fresh copy, so a row carries one fault and the others still start from
    // the whole file.
    const auto garbled = [&](auto change) {
        std::vector<std::uint8_t> bytes = file;
        change(bytes);
        return bytes;
    };
    // The last two rows keep the bytes intact and alter one half of the stamp each, so size and
    // hash both have to be compared.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        JournalStamp stamp;
    } rows[] = {
        {"a pixel changed", garbled([](auto& b) { b[100] ^= 0x10; }), stamp},
        {"cut short", garbled([](auto& b) { b.resize(b.size() - 1); }), stamp},
        {"a byte more", garbled([](auto& b) { b.push_back(0); }), stamp},
        {"another mark", garbled([](auto& b) { b[0] = 'X'; }), stamp},
        {"empty", {}, stamp},
        {"a journal that grew", file, {stamp.Size + 6, stamp.Hash}},
        {"a journal that changed", file, {stamp.Size, stamp.Hash ^ 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DecodeSmallPicture(row.bytes, row.stamp), std::nullopt);
    }
}

TEST(SmallPicture, ThePrivateFileOfTheUsersOwnIsReadAndNoOther) {
    TempFolder temp;
    const std::string path = temp / "cache/keypaint/0123.small";
    const JournalStamp stamp = StampOf("Space");
    // Nothing here makes cache/keypaint, so saving has to create the folders as well, closed to
    // other users.
    ASSERT_EQ(SaveSmallPicture(path, Stripes(), stamp), "");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((temp / "cache/keypaint").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(LoadSmallPicture(path, stamp), Stripes());

    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(LoadSmallPicture(path, stamp), std::nullopt) << "readable by others";
    ::chmod(path.c_str(), 0600);
    // The mode is back to 0600 and the target is the user's own, which leaves the link itself as
    // the only ground for refusal.
    const std::string link = temp / "cache/keypaint/link.small";
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(LoadSmallPicture(link, stamp), std::nullopt) << "a symbolic link";
    // Root can open the file whoever owns it, so the refusal has to come from a check of the
    // owner.
    if (::geteuid() == 0) {  // only root can give a file away
        ASSERT_EQ(::chown(path.c_str(), 1, 1), 0);
        EXPECT_EQ(LoadSmallPicture(path, stamp), std::nullopt) << "another user's";
    }
    EXPECT_EQ(LoadSmallPicture(temp / "missing.small", stamp), std::nullopt);
}

}  // namespace
