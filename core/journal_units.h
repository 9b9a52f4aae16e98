// A script's units, as the history and the journal count them: each byte, and each undo and
// redo key, as often as its step repeats. A resume counts them, hashes the first of them to
// check a kept history against its journal, and splits the steps where that history ends and
// where a final quit begins.
#pragma once

#include <cstdint>
#include <vector>

#include "core/history.h"
#include "platform/script/key_script.h"

// A script's units, their hash, and the steps before and after a number of them (with the
// pauses between, and none at the cut).
std::uint64_t UnitCount(const std::vector<ScriptStep>& steps);
std::uint64_t HashOfFirstUnits(const std::vector<ScriptStep>& steps, std::uint64_t count);
std::vector<ScriptStep> FirstUnits(const std::vector<ScriptStep>& steps, std::uint64_t count);
std::vector<ScriptStep> UnitsAfter(const std::vector<ScriptStep>& steps, std::uint64_t count);
