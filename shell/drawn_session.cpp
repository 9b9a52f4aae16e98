// The keys go through the journal as the program's own would, so the new journal is written,
// synced and made private as every journal is; a journal that could not take them all is no
// session to go on drawing in, and says why.
#include "shell/drawn_session.h"

#include <memory>
#include <sstream>

#include "platform/journal/journal.h"
#include "platform/journal/sessions.h"
#include "shell/history_keeper.h"

DrawnSession WriteDrawnSession(const std::string& sessionsFolder, const std::tm& started,
                               const std::string& origin, const HistoryMoments& moments,
                               std::size_t at) {
    const std::string name =
        origin.empty() ? "a session not kept" : origin.substr(origin.rfind('/') + 1);
    const std::string drawnFrom = DrawnFromLine(name, at, moments.Last());
    std::ostringstream errors;
    std::unique_ptr<Journal> journal = StartSessionJournal(sessionsFolder, started, errors, drawnFrom);
    DrawnSession drawn;
    if (!journal) {
        // The journal's line, without the program's name before it and the newline after it.
        drawn.Problem = errors.str();
        if (drawn.Problem.starts_with("keypaint: ")) drawn.Problem.erase(0, 10);
        while (!drawn.Problem.empty() && drawn.Problem.back() == '\n') drawn.Problem.pop_back();
        return drawn;
    }
    journal->WriteHeader();  // even with no key to write after it
    moments.TypeUpTo(
        at, [&](std::uint8_t byte, std::int64_t idleMs) { journal->Record(byte, idleMs); });
    journal->Sync();
    if (journal->Holding() || !journal->Trouble().empty()) {
        drawn.Problem = "The new picture could not be written: " + journal->Trouble();
        return drawn;
    }
    drawn.Path = journal->Path();
    journal.reset();  // closed, and its lock let go, for the session that opens it
    // Only a cache: without it the journal is replayed when it opens.
    WriteHistoryCache(drawn.Path, moments.RecordUpTo(at));
    return drawn;
}
