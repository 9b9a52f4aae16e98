// keypaint: the paint program in a window on the desktop. Every key it reads goes into the
// session's own journal; --resume draws a journal's picture again first and goes on from
// there, and --sessions lists the sessions kept.
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "core/session.h"
#include "platform/journal.h"
#include "platform/journal/sessions.h"
#include "platform/journaling_device.h"
#include "platform/replaying_device.h"
#include "platform/sdl/sdl_device.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/resume_journal.h"

namespace {

constexpr int UsageError = 2;

// A relative FILE names a file where keypaint was started, which the launcher says when it
// starts the program in its data folder.
std::string FromWhereStarted(const std::string& file) {
    const char* startedIn = std::getenv("KEYPAINT_STARTED_IN");
    if (file.empty() || file[0] == '/' || startedIn == nullptr || startedIn[0] != '/') return file;
    return std::string(startedIn) + "/" + file;
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The descriptor of a resumed journal, closed when no journal takes it over.
struct OpenFile {
    int Fd = -1;
    explicit OpenFile(int fd) : Fd(fd) {}
    ~OpenFile() {
        if (Fd >= 0) ::close(Fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    const std::tm started = Now();
    const Options options = ParseOptions(argc, argv);
    if (const int code = ReportOptions(options, std::cout, std::cerr); code >= 0) return code;
    const std::string stateFolder = JournalFolder();
    const std::string sessions = SessionsFolder(stateFolder);
    if (!stateFolder.empty()) MoveOldSessions(stateFolder, sessions, std::cerr);

    if (options.Sessions) {
        if (sessions.empty()) {
            std::cerr << "keypaint: no home folder, so no kept sessions\n";
            return UsageError;
        }
        const std::vector<KeptSession> kept = ListSessions(sessions, true);
        if (kept.empty()) std::cerr << "keypaint: no kept sessions in '" << sessions << "'\n";
        PrintSessions(kept, std::cout);
        std::cout.flush();
        return std::cout ? 0 : 1;
    }

    std::vector<ScriptStep> replay;
    JournalingDevice::JournalStart journal;
    if (options.Resume) {
        std::string path = FromWhereStarted(options.ResumeFile);
        if (PicksAKeptSession(options.ResumeFile)) {
            std::string problem;
            if (sessions.empty()) problem = "no home folder, so no kept session to resume";
            if (problem.empty()) path = KeptSessionPath(options.ResumeFile, sessions, problem);
            if (!problem.empty()) {
                std::cerr << "keypaint: " << problem << "\n";
                return UsageError;
            }
        }
        ResumedJournal resumed = OpenResumedJournal(path, "");
        if (!resumed.Error.empty()) {
            std::cerr << "keypaint: " << resumed.Error << "\n";
            return UsageError;
        }
        for (const std::string& note : resumed.Notes) std::cerr << note << "\n";
        replay = std::move(resumed.Steps);
        journal = [file = std::make_shared<OpenFile>(resumed.Fd),
                   path]() -> std::unique_ptr<Journal> {
            if (file->Fd < 0) return nullptr;
            return std::make_unique<Journal>(std::exchange(file->Fd, -1), path, std::cerr,
                                             JournalHeader("resumed", Now()));
        };
    } else if (!options.RecordFile.empty()) {
        journal = [path = FromWhereStarted(options.RecordFile)] {
            return OpenJournal(path, std::cerr);
        };
    } else {
        journal = [sessions, started] { return StartSessionJournal(sessions, started, std::cerr); };
    }

    SdlDevice window;
    JournalingDevice journaling(window, std::move(journal));
    ReplayingDevice replaying(journaling, replay);
    Session session(replaying, "");
    return RunKeypaint(session);
}
