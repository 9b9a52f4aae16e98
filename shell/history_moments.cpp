// A moment is shown by a second program on the headless device, given the record's keys up to
// the moment and its checkpoints before it, as a resumed session is: it puts back the last
// checkpoint at or before the moment and replays only the keys after it, so a moment of a long
// session costs what an undo costs, not its length.
#include "shell/history_moments.h"

#include <algorithm>
#include <utility>

#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/journal.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"

namespace {

// What a pause before a key is written as, where a help window waited for it: long enough to be
// written, and any pause blinks the window alike.
constexpr std::int64_t HelpPauseMs = ShortestWrittenWaitMs;

std::string WithCommas(std::size_t n) {
    const std::string digits = std::to_string(n);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

}  // namespace

HistoryMoments::HistoryMoments(HistoryRecord record, std::string dataDir)
    : record_(std::move(record)), dataDir_(std::move(dataDir)) {
    record_.Present = std::min(record_.Present, record_.Keys.size());
    record_.Landings.resize(record_.Keys.size() + 1, false);
    record_.HelpPauses.resize(record_.Keys.size() + 1, false);
}

std::size_t HistoryMoments::Before(std::size_t at) const {
    at = std::min(at, Last());
    if (at < 2) return 0;
    // As undo goes: to the last landing before the run of keys that ends here.
    const KeystrokeCode last = record_.Keys[at - 1];
    std::size_t start = at - 1;
    while (start > 1 && record_.Keys[start - 1] == last) --start;
    for (std::size_t p = start; p >= 1; --p)
        if (record_.Landings[p]) return p;
    return 0;
}

std::size_t HistoryMoments::After(std::size_t at) const {
    if (at >= Last()) return Last();
    // To the first landing after the run of keys that starts here.
    const KeystrokeCode next = record_.Keys[at];
    std::size_t end = at + 1;
    while (end < Last() && record_.Keys[end] == next) ++end;
    for (std::size_t p = end; p < Last(); ++p)
        if (record_.Landings[p]) return p;
    return Last();
}

HistoryRecord HistoryMoments::RecordUpTo(std::size_t at) const {
    at = std::min(at, Last());
    const auto end = static_cast<long>(at);
    HistoryRecord r;
    r.Keys.assign(record_.Keys.begin(), record_.Keys.begin() + end);
    r.Landings.assign(record_.Landings.begin(), record_.Landings.begin() + end + 1);
    r.HelpPauses.assign(record_.HelpPauses.begin(), record_.HelpPauses.begin() + end + 1);
    r.Present = at;
    for (const Checkpoint& c : record_.Checkpoints)
        if (c.Position <= at) r.Checkpoints.push_back(c);
    // The journal of these keys alone holds their bytes and nothing else.
    for (const KeystrokeCode code : r.Keys) {
        const bool extended = (code & ExtendedKeystroke) != 0;
        if (extended) {
            ++r.JournalUnits;
            r.JournalHash = HashUnit(r.JournalHash, 0);
        }
        ++r.JournalUnits;
        r.JournalHash = HashUnit(r.JournalHash, static_cast<JournalUnit>(code & 0xFF));
    }
    return r;
}

void HistoryMoments::TypeUpTo(
    std::size_t at, const std::function<void(std::uint8_t byte, std::int64_t idleMs)>& type) const {
    at = std::min(at, Last());
    for (std::size_t p = 0; p < at; ++p) {
        const KeystrokeCode code = record_.Keys[p];
        const std::int64_t idle = record_.HelpPauses[p] ? HelpPauseMs : 0;
        if ((code & ExtendedKeystroke) != 0) {
            type(0, idle);
            type(static_cast<std::uint8_t>(code & 0xFF), 0);
        } else {
            type(static_cast<std::uint8_t>(code), idle);
        }
    }
}

std::string HistoryMoments::KeysUpTo(std::size_t at) const {
    KeyScriptWriter writer;
    std::string text;
    TypeUpTo(at,
             [&](std::uint8_t byte, std::int64_t idleMs) { text += writer.Byte(byte, idleMs); });
    return text + writer.Finish();
}

bool HistoryMoments::Show(std::size_t at, Screen& out) const {
    HeadlessDevice device;
    Session session(device, dataDir_);
    HistoryRecord record = RecordUpTo(at);
    record.JournalUnits = 0;
    record.JournalHash = FirstUnitHash;
    session.history().Resume(std::move(record));
    // A moment is a wait for a key, where the keys run out; a program that returns instead
    // could not start (no driver) or quit, which no moment of a running session did.
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        return false;
    } catch (const ScriptEnded&) {
    }
    const Screen& shown = session.screen();
    out.Pixels = shown.Pixels;
    out.Palette = shown.Palette;
    out.Background = shown.Background;
    return true;
}

std::string MomentText(std::size_t at, std::size_t last) {
    return "key " + WithCommas(at) + " of " + WithCommas(last);
}

std::string DrawnFromLine(const std::string& origin, std::size_t at, std::size_t last) {
    return std::string(DrawnFromMark) + origin + " at " + MomentText(at, last) + "\n";
}
