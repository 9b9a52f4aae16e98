// The units of a script's steps, walked in place for a count or a hash, and split at whole
// repeats where a cut falls, so a step of a hundred thousand repeats is never spelt out unit by
// unit into a copy.
#include "core/journal_units.h"

#include <utility>

namespace {

// Calls `unit` for each unit of the steps, in order, until it returns false.
template <typename Unit>
void EachUnit(const std::vector<ScriptStep>& steps, Unit unit) {
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) continue;
        for (int n = 0; n < step.Repeat; ++n) {
            if (step.IsEdit()) {
                if (!unit(EditUnit(step.Edit))) return;
                continue;
            }
            for (const std::uint8_t b : step.Bytes)
                if (!unit(b)) return;
        }
    }
}

// The steps split after `count` units: those before (false) or after (true) the cut.
std::vector<ScriptStep> Split(const std::vector<ScriptStep>& steps, std::uint64_t count,
                              bool after) {
    std::vector<ScriptStep> kept;
    std::uint64_t taken = 0;
    const auto keep = [&](bool before) { return before != after; };
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) {
            if (keep(taken < count)) kept.push_back(step);
            continue;
        }
        const std::uint64_t size = step.IsEdit() ? 1 : step.Bytes.size();
        const std::uint64_t all = size * static_cast<std::uint64_t>(step.Repeat);
        if (taken + all <= count || taken >= count) {
            if (keep(taken < count)) kept.push_back(step);
            taken += all;
            continue;
        }
        // The cut falls inside this step: whole repetitions first, then part of one.
        const std::uint64_t whole = (count - taken) / size;
        const std::uint64_t part = (count - taken) % size;
        ScriptStep first = step, rest = step;
        first.Repeat = static_cast<int>(whole);
        rest.Repeat = step.Repeat - static_cast<int>(whole) - (part > 0 ? 1 : 0);
        if (!after) {
            if (whole > 0) kept.push_back(first);
            if (part > 0) {
                ScriptStep head;
                head.Bytes.assign(step.Bytes.begin(), step.Bytes.begin() + static_cast<long>(part));
                kept.push_back(std::move(head));
            }
        } else {
            if (part > 0) {
                ScriptStep tail;
                tail.Bytes.assign(step.Bytes.begin() + static_cast<long>(part), step.Bytes.end());
                kept.push_back(std::move(tail));
            }
            if (rest.Repeat > 0) kept.push_back(rest);
        }
        taken += all;
    }
    if (!after)
        while (!kept.empty() && kept.back().IsWait()) kept.pop_back();
    return kept;
}

}  // namespace

std::uint64_t UnitCount(const std::vector<ScriptStep>& steps) {
    std::uint64_t count = 0;
    EachUnit(steps, [&](JournalUnit) { return ++count, true; });
    return count;
}

std::uint64_t HashOfFirstUnits(const std::vector<ScriptStep>& steps, std::uint64_t count) {
    std::uint64_t hash = FirstUnitHash;
    std::uint64_t taken = 0;
    EachUnit(steps, [&](JournalUnit unit) {
        if (taken == count) return false;
        hash = HashUnit(hash, unit);
        ++taken;
        return true;
    });
    return hash;
}

std::vector<ScriptStep> FirstUnits(const std::vector<ScriptStep>& steps, std::uint64_t count) {
    return Split(steps, count, false);
}

std::vector<ScriptStep> UnitsAfter(const std::vector<ScriptStep>& steps, std::uint64_t count) {
    return Split(steps, count, true);
}
