// A session's small picture: its screen at the end, a fifth of its size, kept beside its undo
// history in the cache so the Pictures screen shows a list of sessions without replaying any.
// Like the history, it is a cache that the journal rules: the file names the journal's length
// and hash, and one that does not match the journal as it is now is not shown.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/screen.h"

constexpr int SmallPictureScale = 5;
constexpr int SmallPictureWidth = ScreenWidth / SmallPictureScale;    // 128
constexpr int SmallPictureHeight = ScreenHeight / SmallPictureScale;  // 96

// The colour each small pixel shows (a palette index, the background already put in for 0).
struct SmallPicture {
    std::array<std::uint8_t, SmallPictureWidth * SmallPictureHeight> Pixels{};
    std::uint8_t At(int x, int y) const { return Pixels[y * SmallPictureWidth + x]; }
    friend bool operator==(const SmallPicture&, const SmallPicture&) = default;
};

// What the small picture was made of: the journal's bytes, by length and hash.
struct JournalStamp {
    std::uint64_t Size = 0;
    std::uint64_t Hash = 0;
    friend bool operator==(const JournalStamp&, const JournalStamp&) = default;
};

JournalStamp StampOf(std::string_view journalText);

// Each block of 5x5 pixels becomes the colour most of its drawn pixels show, so a line one
// pixel wide still shows; a block with nothing drawn shows the background.
SmallPicture MakeSmallPicture(const Screen& screen);

// The bytes of the file, and the picture in them when they are a whole file of this format made
// of a journal with that stamp.
std::vector<std::uint8_t> EncodeSmallPicture(const SmallPicture& picture,
                                             const JournalStamp& stamp);
std::optional<SmallPicture> DecodeSmallPicture(std::span<const std::uint8_t> bytes,
                                               const JournalStamp& stamp);

// Where the small picture of the journal at `journalPath` is kept: beside its history, by the
// same name.
std::string SmallPictureCachePath(const std::string& journalPath);

// Reads the small picture kept at `cachePath` for a journal with that stamp. Nothing when there
// is none, or when the file is not a plain file of the user's own, private to them, or is not
// whole, or is of another journal.
std::optional<SmallPicture> LoadSmallPicture(const std::string& cachePath,
                                             const JournalStamp& stamp);
// Writes it whole, private to the user, or says why not.
std::string SaveSmallPicture(const std::string& cachePath, const SmallPicture& picture,
                             const JournalStamp& stamp);
