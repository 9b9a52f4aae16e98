// Where a session ended is found by running it: only the program knows which ESC is read at
// the end of a pass (and so asks) and which one is a pass's key. A device between the program's
// history and the headless one counts the units read and notes when the quit dialog opens. With
// a history kept for the journal, that run starts at the history's last checkpoint, so a long
// journal is read in the time its last few hundred keys take.
#include "core/resume_script.h"

#include <algorithm>
#include <optional>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"

namespace {

// Counts the units the program reads and notes how many it had read when the quit dialog
// opened last.
class QuitFinder : public DeviceFilter {
  public:
    explicit QuitFinder(HeadlessDevice& inner) : DeviceFilter(inner) {}

    bool KeyWaiting() override {
        askingAtLastRead_ = asking_;
        try {
            return DeviceFilter::KeyWaiting();
        } catch (const UndoKey&) {
            ++read_;
            throw;
        }
    }
    // No handler here: every unit the program reads passes this way.
    KeyUnit ReadUnit() override {
        askingAtLastRead_ = asking_;
        const KeyUnit unit = DeviceFilter::ReadUnit();
        ++read_;
        return unit;
    }
    void Tone(int /*hertz*/) override {}
    void Print(std::string_view /*line*/) override {}
    void PhaseChanged(ProgramPhase phase) override {
        asking_ = phase == ProgramPhase::QuitDialog;
        if (asking_) dialogOpenedAfter_ = read_;
    }

    // Once the keys have run out (ScriptEnded): whether the quit dialog was open then, at the
    // read or the key test that found none.
    bool EndedAsking() const { return askingAtLastRead_; }
    std::optional<std::uint64_t> DialogOpenedAfter() const { return dialogOpenedAfter_; }

  private:
    std::uint64_t read_ = 0;
    bool asking_ = false;
    bool askingAtLastRead_ = false;
    std::optional<std::uint64_t> dialogOpenedAfter_;
};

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

bool SameSteps(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Bytes == y.Bytes && x.WaitMs == y.WaitMs && x.Repeat == y.Repeat &&
               x.Edit == y.Edit;
    });
}

struct EndOfSession {
    std::vector<ScriptStep> Steps;  // without the final quit
    HistoryRecord History;          // as of the last time the key loop waited, before any quit
    std::optional<std::uint64_t> QuitAt;  // the units before the final quit, when there is one
};

// Runs the session (from the kept history's last checkpoint, if one is given) to find where it
// ended.
EndOfSession FindEnd(const std::vector<ScriptStep>& steps, const std::string& dataDir,
                     std::optional<HistoryRecord> kept) {
    const std::uint64_t from = kept ? kept->JournalUnits : 0;
    HeadlessDevice headless;
    headless.Add(from > 0 ? UnitsAfter(steps, from) : steps);
    QuitFinder finder(headless);
    Session session(finder, dataDir);
    if (kept) session.history().Resume(std::move(*kept));
    bool quit = false;
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        quit = true;
    } catch (const ScriptEnded&) {
    }
    EndOfSession end{steps, session.history().Record(), std::nullopt};
    const auto opened = finder.DialogOpenedAfter();
    if ((!quit && !finder.EndedAsking()) || !opened || *opened == 0) return end;
    // The ESC that asked is the last unit read before the dialog opened.
    end.QuitAt = from + *opened - 1;
    end.Steps = FirstUnits(steps, *end.QuitAt);
    return end;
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

std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir) {
    return FindEnd(steps, dataDir, std::nullopt).Steps;
}

ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir) {
    // The one bounded reader of scripts: a folder or an endless file is an error, not an
    // exception or all of memory.
    ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok()) {
        ResumeScript result;
        result.Error = "cannot read the journal '" + path + "': " + file.Error;
        return result;
    }
    return ReadResumeScript(file.Text, path, dataDir, LoadHistory(HistoryCachePath(path)));
}

ResumeScript ReadResumeScript(std::string_view text, const std::string& name,
                              const std::string& dataDir, std::optional<HistoryRecord> kept) {
    ResumeScript result;
    const JournalText journal = ReadJournalText(text);
    const KeyScript& script = journal.Script;
    if (!script.Ok) {
        result.Error = name + ": " + script.Error.Message();
        return result;
    }
    // Counted before anything runs: finding the end replays the whole script.
    if (const std::string tooMany = TooManyKeystrokes(script.Steps); !tooMany.empty()) {
        result.Error = name + ": " + tooMany;
        return result;
    }
    if (!journal.CutWord.empty()) {
        // A kill in the middle of a write leaves the last word cut short.
        result.Notes.push_back("keypaint: " + name + ": dropped the cut last word '" +
                               journal.CutWord + "' at line " + std::to_string(journal.CutLine));
        result.Shortened = true;
        result.CutAt = journal.Kept;
    }
    // A kept history that is not of these keys is of no use: the journal is the truth.
    const std::uint64_t units = UnitCount(script.Steps);
    if (kept && (kept->JournalUnits > units ||
                 HashOfFirstUnits(script.Steps, kept->JournalUnits) != kept->JournalHash))
        kept.reset();
    result.ReplayedUnits = units - (kept ? kept->JournalUnits : 0);
    EndOfSession end = FindEnd(script.Steps, dataDir, std::move(kept));
    result.Steps = std::move(end.Steps);
    if (end.QuitAt && !SameSteps(result.Steps, script.Steps)) {
        result.Shortened = true;
        result.Notes.push_back("keypaint: " + name +
                               ": resuming before the ESC that quit the session");
        // The file is cut where the word of that ESC begins, so what was written before it,
        // comments and counts and header lines, stays as it is. Keys the same word typed
        // before the ESC (the first of "Esc*2") are written again after the cut.
        const ScriptUnitPlace quit = FindScriptUnit(text.substr(0, journal.Kept), *end.QuitAt);
        if (quit.Found) {
            result.CutAt = quit.Start;
            if (quit.UnitsBefore > 0)
                result.Rest =
                    WriteKeyScript(FirstUnits(ParseKeyScript(quit.Word).Steps, quit.UnitsBefore));
        } else {
            // The text gave the steps, so the ESC is in it; should it not be found, the file is
            // written again whole rather than left with the quit in it.
            const std::size_t firstLine = text.find('\n');
            const std::string_view first =
                text.substr(0, firstLine == text.npos ? 0 : firstLine + 1);
            result.CutAt = 0;
            result.Rest = std::string(first.starts_with(JournalMark) ? first : std::string_view()) +
                          WriteKeyScript(result.Steps);
        }
    }
    result.Tail = UnitsAfter(result.Steps, end.History.JournalUnits);
    result.History = std::move(end.History);
    return result;
}
