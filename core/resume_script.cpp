// Where a session ended is found by running it: only the program knows which ESC is read at
// the end of a pass (and so asks) and which one is a pass's key. A device between the program's
// history and the headless one counts the units read and notes when the quit dialog opens. With
// a history kept for the journal, that run starts at the history's last checkpoint, so a long
// journal is read in the time its last few hundred keys take.
#include "core/resume_script.h"

#include <algorithm>
#include <optional>

#include "core/history_file.h"
#include "core/journal_units.h"
#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/script/key_script_writer.h"

namespace {

// Counts the units the program reads and notes how many it had read when the quit dialog
// opened last.
class QuitFinder : public DeviceFilter {
  public:
    // `progress` (when there is one) is told how far the run is through its `units`.
    QuitFinder(HeadlessDevice& inner, Device* progress, std::uint64_t units)
        : DeviceFilter(inner), progress_(progress), units_(units) {}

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
        if (progress_ != nullptr && units_ > 0)
            progress_->ReplayProgress(std::min(read_, units_ - 1), units_);
        return unit;
    }
    // The history's own replay from its last checkpoint is part of the run too.
    void ReplayProgress(std::uint64_t done, std::uint64_t total) override {
        if (progress_ != nullptr) progress_->ReplayProgress(done, total);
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
    Device* progress_;
    std::uint64_t units_;
    std::uint64_t read_ = 0;
    bool asking_ = false;
    bool askingAtLastRead_ = false;
    std::optional<std::uint64_t> dialogOpenedAfter_;
};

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
                     std::optional<HistoryRecord> kept, const ProgramRun& run, Device* progress) {
    const std::uint64_t from = kept ? kept->JournalUnits : 0;
    HeadlessDevice headless;
    headless.Add(from > 0 ? UnitsAfter(steps, from) : steps);
    const std::uint64_t units = progress != nullptr ? UnitCount(steps) - from : 0;
    QuitFinder finder(headless, progress, units);
    Session session(finder, dataDir);
    if (kept) session.history().Resume(std::move(*kept));
    bool quit = false;
    try {
        run(session);
        quit = true;
    } catch (const ScriptEnded&) {
    }
    if (progress != nullptr) progress->ReplayProgress(units, units);
    EndOfSession end{steps, session.history().Record(), std::nullopt};
    const auto opened = finder.DialogOpenedAfter();
    if ((!quit && !finder.EndedAsking()) || !opened || *opened == 0) return end;
    // The ESC that asked is the last unit read before the dialog opened.
    end.QuitAt = from + *opened - 1;
    end.Steps = FirstUnits(steps, *end.QuitAt);
    return end;
}

}  // namespace

std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir, const ProgramRun& run) {
    return FindEnd(steps, dataDir, std::nullopt, run, nullptr).Steps;
}

ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir,
                              const ProgramRun& run) {
    // The one bounded reader of scripts: a folder or an endless file is an error, not an
    // exception or all of memory.
    ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok()) {
        ResumeScript result;
        result.Error = "cannot read the journal '" + path + "': " + file.Error;
        return result;
    }
    return ReadResumeScript(file.Text, path, dataDir, LoadHistory(HistoryCachePath(path)), run);
}

ResumeScript ReadResumeScript(std::string_view text, const std::string& name,
                              const std::string& dataDir, std::optional<HistoryRecord> kept,
                              const ProgramRun& run, Device* progress) {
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
    EndOfSession end = FindEnd(script.Steps, dataDir, std::move(kept), run, progress);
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
