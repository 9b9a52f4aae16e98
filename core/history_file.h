// The history kept beside a journal, so that a resumed session opens at once and goes on undoing:
// its keys, where the key loop waited, its redos and its checkpoints, in one file of the user's
// cache folder. The journal stays the one truth: a file that is not whole, is from another
// version of keypaint, or does not match its journal's keys is ignored and the journal replayed,
// so deleting the cache loses nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/history.h"

// The bytes of a history file.
std::vector<std::uint8_t> EncodeHistory(const HistoryRecord& record);
// A history file of these fields: the header before them, the checksum after (EncodeHistory
// writes the fields; the fuzzer seals bytes of its own, to reach past the checksum).
std::vector<std::uint8_t> SealHistory(std::span<const std::uint8_t> fields);
// The record in a history file's bytes; nothing for bytes that are not a whole file of this
// version, or whose record no history could hold (checkpoints out of order, more than the
// history's memory budget). Outside input: whatever the bytes, this returns at a cost bounded by
// the budget, and its checkpoints may still be refused when they are put back
// (RestoreCheckpoint checks every value).
std::optional<HistoryRecord> DecodeHistory(std::span<const std::uint8_t> bytes);

// The cache folder: $XDG_CACHE_HOME/keypaint, or ~/.cache/keypaint; empty without either.
std::string HistoryCacheFolder();
// Where the history of the journal at `journalPath` is kept (by the journal's full path).
std::string HistoryCachePath(const std::string& journalPath);

// Reads the history kept for a journal; nothing when there is none that holds, or when the file
// or its folder could have been written by another user (then the next SaveHistory writes a
// fresh one).
std::optional<HistoryRecord> LoadHistory(const std::string& cachePath);
// Writes it whole (a file only its owner reads, in a folder only its owner opens), or says why
// not: never into a folder another user owns.
std::string SaveHistory(const std::string& cachePath, const HistoryRecord& record);
