// Where a session ended is found by running it: only the program knows which ESC is read at
// the end of a pass (and so asks) and which one is a pass's key. A device between the program
// and the headless one counts the bytes read and notes when the quit dialog opens.
#include "shell/resume.h"

#include <algorithm>
#include <optional>

#include "core/session.h"
#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/files/script_file.h"
#include "shell/program.h"

namespace {

// Counts the bytes the program reads and notes how many it had read when the quit dialog
// opened last.
class QuitFinder : public DeviceFilter {
  public:
    explicit QuitFinder(HeadlessDevice& inner) : DeviceFilter(inner) {}

    bool KeyWaiting() override {
        try {
            return DeviceFilter::KeyWaiting();
        } catch (const ScriptEnded&) {
            endedAsking_ = asking_;
            throw;
        }
    }
    std::uint8_t ReadByte() override {
        try {
            const std::uint8_t byte = DeviceFilter::ReadByte();
            ++read_;
            return byte;
        } catch (const ScriptEnded&) {
            endedAsking_ = asking_;
            throw;
        }
    }
    void Tone(int /*hertz*/) override {}
    void Print(std::string_view /*line*/) override {}
    void PhaseChanged(ProgramPhase phase) override {
        asking_ = phase == ProgramPhase::QuitDialog;
        if (asking_) dialogOpenedAfter_ = read_;
    }

    // The keys ran out while the quit dialog was open.
    bool EndedAsking() const { return endedAsking_; }
    std::optional<std::size_t> DialogOpenedAfter() const { return dialogOpenedAfter_; }

  private:
    std::size_t read_ = 0;
    bool asking_ = false;
    bool endedAsking_ = false;
    std::optional<std::size_t> dialogOpenedAfter_;
};

// The first `count` bytes of the steps, with the pauses between them.
std::vector<ScriptStep> FirstBytes(const std::vector<ScriptStep>& steps, std::size_t count) {
    std::vector<ScriptStep> kept;
    std::size_t taken = 0;
    for (const ScriptStep& step : steps) {
        if (taken == count) break;
        if (step.IsWait()) {
            kept.push_back(step);
            continue;
        }
        // Whole repetitions first, then the part of one that is left.
        const std::size_t size = step.Bytes.size();
        const std::size_t whole = std::min<std::size_t>(step.Repeat, (count - taken) / size);
        if (whole > 0) {
            kept.push_back(step);
            kept.back().Repeat = static_cast<int>(whole);
            taken += whole * size;
        }
        if (whole < static_cast<std::size_t>(step.Repeat) && taken < count) {
            ScriptStep part;
            part.Bytes.assign(step.Bytes.begin(),
                              step.Bytes.begin() + static_cast<long>(count - taken));
            taken = count;
            kept.push_back(std::move(part));
        }
    }
    while (!kept.empty() && kept.back().IsWait()) kept.pop_back();
    return kept;
}

bool SameSteps(const std::vector<ScriptStep>& a, const std::vector<ScriptStep>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.Bytes == y.Bytes && x.WaitMs == y.WaitMs && x.Repeat == y.Repeat;
    });
}

// Where line `line`, column `column` (both from 1) is in `text`.
std::size_t OffsetOf(std::string_view text, int line, int column) {
    std::size_t at = 0;
    for (int l = 1; l < line && at < text.size(); ++at)
        if (text[at] == '\n') ++l;
    return at + static_cast<std::size_t>(column - 1);
}

}  // namespace

std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir) {
    HeadlessDevice headless;
    headless.Add(steps);
    QuitFinder finder(headless);
    Session session(finder, dataDir);
    bool quit = false;
    try {
        RunKeypaint(session, RunOptions{.IgnoreBreak = false});
        quit = true;
    } catch (const ScriptEnded&) {
    }
    const auto opened = finder.DialogOpenedAfter();
    if ((!quit && !finder.EndedAsking()) || !opened || *opened == 0) return steps;
    return FirstBytes(steps, *opened - 1);  // the ESC that asked is the last byte read before
}

ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir) {
    ResumeScript result;
    // The one bounded reader of scripts: a folder or an endless file is an error, not an
    // exception or all of memory.
    ScriptFileText file = ReadScriptFile(path);
    if (!file.Ok()) {
        result.Error = "cannot read the journal '" + path + "': " + file.Error;
        return result;
    }
    const std::string text = std::move(file.Text);
    KeyScript script = ParseKeyScript(text);
    if (!script.Ok) {
        // A kill in the middle of a write leaves the last word cut short: a file that does not
        // end with a newline, and a word in it the reader does not know.
        const std::size_t at = OffsetOf(text, script.Error.Line, script.Error.Column);
        const bool last = at + script.Error.Word.size() == text.size();
        if (!last) {
            result.Error = path + ": " + script.Error.Message();
            return result;
        }
        result.Notes.push_back("keypaint: " + path + ": dropped the cut last word '" +
                               script.Error.Word + "' at line " +
                               std::to_string(script.Error.Line));
        result.Shortened = true;
        script = ParseKeyScript(std::string_view(text).substr(0, at));
        if (!script.Ok) {
            result.Error = path + ": " + script.Error.Message();
            return result;
        }
    }
    result.Steps = WithoutFinalQuit(script.Steps, dataDir);
    if (!SameSteps(result.Steps, script.Steps)) {
        result.Shortened = true;
        result.Notes.push_back("keypaint: " + path +
                               ": resuming before the ESC that quit the session");
    }
    return result;
}
