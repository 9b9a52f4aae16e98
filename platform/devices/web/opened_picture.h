// A picture the page was handed to open (Open…, a drop on the page), seen from the program: the
// page reads the PNG's chunks and pixels itself (opened_picture.js) and puts them in the page's
// file system, where the program checks them; this says the page what became of it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Where the page puts what it read of the PNG: its name, why it could not read it (empty: it
// could), why it refused the keys' chunk, the keys (no file: the PNG has none) and the pixels
// as RGBA, row by row.
inline constexpr const char* OpenedPictureName = "/picture.name";
inline constexpr const char* OpenedPictureError = "/picture.error";
inline constexpr const char* OpenedPictureKeysError = "/picture.why";
inline constexpr const char* OpenedPictureKeys = "/picture.keys";
inline constexpr const char* OpenedPictureRgba = "/picture.rgba";

// The check is done: `error` says why the picture opens nothing (empty: it opens), and `history`
// is the undo history of its keys (core/history_file.h's bytes), for the page to keep with them.
void PictureChecked(std::string_view error, std::span<const std::uint8_t> history);
