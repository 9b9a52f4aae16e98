// Reading a journal back for `keypaint --resume` and the page, with the program itself to find
// where the session ended: the journal's arithmetic lives below (core/resume_script.h,
// core/journal_units.h), and this is where the program is handed to it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/journal_units.h"
#include "core/resume_script.h"

// Runs the program as a resume's search for the end does, without the break key's handler (see
// RunOptions), until it quits or the keys run out (ScriptEnded).
void RunToFindTheEnd(Session& session);

// The calls of core/resume_script.h, with this program to run.
ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir);
ResumeScript ReadResumeScript(std::string_view text, const std::string& name,
                              const std::string& dataDir, std::optional<HistoryRecord> kept,
                              Device* progress = nullptr);
std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir);
