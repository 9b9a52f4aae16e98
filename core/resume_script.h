// What `keypaint --resume` replays: a journal read back, with a last word that a kill cut short
// dropped, and with the end of a session that quit (or was asking whether to) left out, so the
// resumed program opens as it was just before the ESC that asked. With the history kept for the
// journal (core/history_file.h), only the keys after its last checkpoint are replayed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history.h"
#include "platform/script/key_script.h"

class Device;
class Session;

// Runs the program in `session` until it quits, or throws ScriptEnded when the headless device's
// keys run out. Only the program knows which ESC asks, so the shell hands it in.
using ProgramRun = std::function<void(Session& session)>;

struct ResumeScript {
    std::vector<ScriptStep> Steps;
    // Something was left out, so the file must be cut to its first CutAt bytes, with Rest
    // after them, before the session goes on writing to it.
    bool Shortened = false;
    std::size_t CutAt = 0;
    std::string Rest;                // the keys the word at the cut typed before it, as words
    std::vector<std::string> Notes;  // for standard error: what was left out
    std::string Error;               // why there is nothing to resume: the file, or a word
    // The history of the first History.JournalUnits units of Steps, to hand to the session's
    // history, and the steps after those units, for the replaying device.
    HistoryRecord History;
    std::vector<ScriptStep> Tail;
    // Units of the journal that no kept history stood for, replayed to find its end: many of
    // them, and the new history is worth keeping at once.
    std::uint64_t ReplayedUnits = 0;
};

// Reads the journal at `path`, and the history kept for it when there is one that matches. The
// program runs on it headless through `run` (its driver and fonts from `dataDir`) to find where
// the session ended.
ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir,
                              const ProgramRun& run);
// The same for a journal's text, named `name` in what it says, with the history kept for it.
// `progress`, when given, is told how far that run is (Device::ReplayProgress): the page's
// device, which gives the person turns while a long script is read.
ResumeScript ReadResumeScript(std::string_view text, const std::string& name,
                              const std::string& dataDir, std::optional<HistoryRecord> kept,
                              const ProgramRun& run, Device* progress = nullptr);

// The steps without the quit a session ended with: everything before the ESC that opened its
// last quit dialog, when the program quit there or the script ends in that dialog.
std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir, const ProgramRun& run);
