// What `keypaint --resume` replays: a journal read back, with a last word that a kill cut short
// dropped, and with the end of a session that quit (or was asking whether to) left out, so the
// resumed program opens as it was just before the ESC that asked.
#pragma once

#include <string>
#include <vector>

#include "platform/script/key_script.h"

struct ResumeScript {
    std::vector<ScriptStep> Steps;
    // Something was left out, so the file must be written again as Steps before the session
    // goes on writing to it.
    bool Shortened = false;
    std::vector<std::string> Notes;  // for standard error: what was left out
    std::string Error;               // why there is nothing to resume: the file, or a word
};

// Reads the journal at `path`. The program runs on it headless (its driver and fonts from
// `dataDir`) to find where the session ended.
ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir);

// The steps without the quit a session ended with: everything before the ESC that opened its
// last quit dialog, when the program quit there or the script ends in that dialog.
std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir);
