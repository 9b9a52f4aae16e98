// keypaint: the paint program in a window on the desktop. Every key it reads goes into the
// session journal; --resume draws a journal's picture again first and goes on from there.
#include <cstdlib>
#include <iostream>
#include <memory>
#include <vector>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/devices/sdl/sdl_device.h"
#include "platform/files/safe_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/script/key_script_writer.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/resume.h"

namespace {

constexpr int UsageError = 2;

// A relative FILE names a file where keypaint was started, which the launcher says when it
// starts the program in its data folder.
std::string FromWhereStarted(const std::string& file) {
    const char* startedIn = std::getenv("KEYPAINT_STARTED_IN");
    if (file.empty() || file[0] == '/' || startedIn == nullptr || startedIn[0] != '/') return file;
    return std::string(startedIn) + "/" + file;
}

// Reads the journal to resume, and writes it again when something was left out. False (with
// the line said) when there is nothing to resume.
bool PrepareResume(const std::string& path, ResumeScript& resumed) {
    if (WrittenByAnotherKeypaint(path)) {
        std::cerr << "keypaint: '" << path << "' is being written by another keypaint\n";
        return false;
    }
    ResumeScript script = LoadResumeScript(path, "");
    if (!script.Error.empty()) {
        std::cerr << "keypaint: " << script.Error << "\n";
        return false;
    }
    for (const std::string& note : script.Notes) std::cerr << note << "\n";
    if (script.Shortened) {
        // What follows must not come after the quit, or after half a word.
        const std::string text = WriteKeyScript(script.Steps);
        const auto bytes =
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        if (const FileResult written = ReplaceFile(path, bytes); !written)
            std::cerr << "keypaint: " << written.Error << "\n";
    }
    resumed = std::move(script);
    return true;
}

// Keeps the session's history beside its journal, so the next --resume of it opens at once.
void KeepHistory(const std::string& journalPath, const HistoryRecord& record) {
    if (journalPath.empty()) return;
    if (const std::string problem = SaveHistory(HistoryCachePath(journalPath), record);
        !problem.empty())
        std::cerr << "keypaint: not keeping the undo history: " << problem << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (const int code = ReportOptions(options, std::cout, std::cerr); code >= 0) return code;
    ResumeScript resumed;
    JournalingDevice::JournalStart journal;
    if (options.Resume) {
        if (options.ResumeFile.empty() && JournalFolder().empty()) {
            std::cerr << "keypaint: no home folder, so no last session to resume\n";
            return UsageError;
        }
        const std::string path = !options.ResumeFile.empty() ? FromWhereStarted(options.ResumeFile)
                                                             : JournalFolder() + "/session.keys";
        if (!PrepareResume(path, resumed)) return UsageError;
        journal = [path] { return OpenJournal(path, true, std::cerr); };
    } else if (!options.RecordFile.empty()) {
        journal = [path = FromWhereStarted(options.RecordFile)] {
            return OpenJournal(path, false, std::cerr);
        };
    } else {
        journal = [] { return StartSessionJournal(JournalFolder(), std::cerr); };
    }

    SdlDevice window;
    JournalingDevice journaling(window, std::move(journal));
    ReplayingDevice replaying(journaling, resumed.Tail);
    Session session(replaying, "");
    session.history().Resume(std::move(resumed.History));
    const int code = RunKeypaint(session);
    KeepHistory(journaling.JournalPath(), session.history().Record());
    return code;
}
