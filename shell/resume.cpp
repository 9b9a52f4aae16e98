// The program that a resume runs headless to find where the session ended, handed to the
// journal's arithmetic below.
#include "shell/resume.h"

#include <utility>

#include "shell/program.h"

void RunToFindTheEnd(Session& session) {
    RunKeypaint(session, RunOptions{.IgnoreBreak = false});
}

ResumeScript LoadResumeScript(const std::string& path, const std::string& dataDir) {
    return LoadResumeScript(path, dataDir, RunToFindTheEnd);
}

ResumeScript ReadResumeScript(std::string_view text, const std::string& name,
                              const std::string& dataDir, std::optional<HistoryRecord> kept,
                              Device* progress) {
    return ReadResumeScript(text, name, dataDir, std::move(kept), RunToFindTheEnd, progress);
}

std::vector<ScriptStep> WithoutFinalQuit(const std::vector<ScriptStep>& steps,
                                         const std::string& dataDir) {
    return WithoutFinalQuit(steps, dataDir, RunToFindTheEnd);
}
