// keypaint: the paint program in a window on the desktop. Every key it reads goes into the
// session's own journal; --resume draws a journal's picture again first and goes on from
// there, and --sessions lists the sessions kept.
#include <unistd.h>

#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <ctime>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include "core/session.h"
#include "platform/devices/sdl/sdl_device.h"
#include "platform/journal/journal.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/journal/sessions.h"
#include "shell/history_keeper.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/resume_journal.h"

namespace {

constexpr int UsageError = 2;
constexpr std::uint64_t ReplayWorthKeeping = 20000;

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

// The journal `--resume [WHICH]` names: a kept session's, or a file. Empty (with the line
// said) when there is none.
std::string ResumedPath(const std::string& which, const std::string& sessions) {
    if (!PicksAKeptSession(which)) return FromWhereStarted(which);
    std::string problem = "no home folder, so no kept session to resume";
    const std::string path = sessions.empty() ? "" : KeptSessionPath(which, sessions, problem);
    if (path.empty()) std::cerr << "keypaint: " << problem << "\n";
    return path;
}

// Prints the kept sessions: keypaint --sessions.
int ListKeptSessions(const std::string& sessions) {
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

// Keeps the session's history beside its journal, so the next --resume of it opens at once.
// Hands the heap's free pages back to the system: reading a long journal and its history
// leaves tens of MiB free that the window would otherwise hold for as long as it runs.
void ReturnFreedMemory() {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
}

void KeepHistory(const std::string& journalPath, const HistoryRecord& record) {
    if (journalPath.empty()) return;
    if (const std::string problem = WriteHistoryCache(journalPath, record); !problem.empty())
        std::cerr << "keypaint: not keeping the undo history: " << problem << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::tm started = Now();
    const Options options = ParseOptions(argc, argv);
    if (const int code = ReportOptions(options, std::cout, std::cerr); code >= 0) return code;
    const std::string stateFolder = JournalFolder();
    const std::string sessions = SessionsFolder(stateFolder);
    if (!stateFolder.empty()) MoveOldSessions(stateFolder, sessions, std::cerr);
    if (options.Sessions) return ListKeptSessions(sessions);

    ResumeScript resumed;
    JournalingDevice::JournalStart journal;
    if (options.Resume) {
        const std::string path = ResumedPath(options.ResumeFile, sessions);
        if (path.empty()) return UsageError;
        ResumedJournal opened = OpenResumedJournal(path, "");
        if (!opened.Error.empty()) {
            std::cerr << "keypaint: " << opened.Error << "\n";
            return UsageError;
        }
        for (const std::string& note : opened.Notes) std::cerr << note << "\n";
        resumed = std::move(opened.Script);
        // A journal replayed at length keeps its history now, so even a session that is then
        // killed resumes at once next time.
        if (resumed.ReplayedUnits >= ReplayWorthKeeping) KeepHistory(path, resumed.History);
        ReturnFreedMemory();  // the journal's text and the replay's second program are gone
        journal = [file = std::make_shared<OpenFile>(opened.Fd),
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
    SdlDevice::BeforeSuddenEnd(&SyncOpenJournal);
    JournalingDevice journaling(window, std::move(journal));
    ReplayingDevice replaying(journaling, resumed.Tail);
    Session session(replaying, "");
    session.history().Resume(std::move(resumed.History));
    // The history is written in the background while the window waits, so a session that is
    // killed resumes as fast as one that ends; at the end it is written once more, here.
    HistoryKeeper keeper(session, [&journaling] { return journaling.WholeJournalPath(); });
    const int code = RunKeypaint(session);
    keeper.Stop();
    KeepHistory(journaling.WholeJournalPath(), session.history().Record());
    return code;
}
