// Every session kept: each one journals to a file of its own in the sessions folder, named by
// the local time it started ("2026-12-25-100803.keys", "2026-12-25-100803-2.keys" for the next
// one started in that second), made with O_EXCL so two windows never share a file. Nothing here
// removes or overwrites a session; deleting its file forgets it.
#pragma once

#include <cstdint>
#include <ctime>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Journal;

// The sessions folder inside the folder of keypaint's state (JournalFolder()).
std::string SessionsFolder(const std::string& journalFolder);

// "2026-12-25-100803.keys" for a session started at `local`, "2026-12-25-100803-N.keys" for
// the N-th one (N from 2) started in that second.
std::string SessionFileName(const std::tm& local, int n = 1);

// The journal of a new session started at `started`, in `folder` (made with mode 0700 if
// missing), under the first of its names that is free. Null, with one line on `errors`, when
// it cannot be written. `more` goes after the journal's first line (a room's mark).
// The line after a journal's first that marks it as a room's keys (the room's id follows).
constexpr std::string_view RoomJournalMark = "# keypaint room ";

std::unique_ptr<Journal> StartSessionJournal(const std::string& folder, const std::tm& started,
                                             std::ostream& errors, const std::string& more = {});

// Moves the journals of the one-folder layout (session.keys, session.1.keys, session-PID.keys
// in `journalFolder`) into `folder`, each named by the time its file was made (its birth time;
// its last change where the file system keeps no birth time). A file another keypaint is still
// writing stays until a later start; an empty one, which holds no session, is removed.
// Problems are told on `errors`, a line each.
void MoveOldSessions(const std::string& journalFolder, const std::string& folder,
                     std::ostream& errors);

struct KeptSession {
    std::string Path;
    std::string Started;          // local time, "2026-12-25 10:08:03"
    std::int64_t Keys = -1;       // keystrokes in the journal; -1: it cannot be read
    std::int64_t DrawingMs = -1;  // its pauses added up
    // For a session drawn from a moment of another (summarized only): the other's start, as
    // Started says it, or what its journal's line names when that is no kept session's name.
    std::string DrawnFrom;
    bool Room = false;            // the keys of a room (a line of its journal marks it)
};

// The sessions in `folder`, newest first: by the start time in the name (the file's last
// change for a file named otherwise), then by the number after it. With `summarize`, each
// journal is read for its keys and drawing time, and whether it is a room's.
std::vector<KeptSession> ListSessions(const std::string& folder, bool summarize);
// KeptSession::DrawnFrom of a journal's text: where a drawn session came from, as its line after
// the header names it; empty for any other session.
std::string DrawnFromOf(std::string_view text);

// "0:07", "12:05", "1:02:03": a drawing time in minutes and seconds, hours first when there
// are any.
std::string DrawingTimeText(std::int64_t ms);
// "1 key", "84 keys", and "? keys" for a journal that could not be read (a count below 0).
std::string KeysText(std::int64_t keys);

// The list keypaint --sessions prints, one line a session:
//   "  1  2026-12-25 10:08:03   1234 keys   12:05  /home/u/.local/state/keypaint/sessions/…"
void PrintSessions(const std::vector<KeptSession>& sessions, std::ostream& out);

// True for the WHICH of `--resume [WHICH]` that picks from the list: nothing (the session whose
// journal was written last, the picture last drawn on) or a number ("3"; a file of that name is
// given as "./3").
bool PicksAKeptSession(const std::string& which);

// The journal of the session `which` picks in `folder`. Empty, with the reason in `problem`,
// when there is no such session.
std::string KeptSessionPath(const std::string& which, const std::string& folder,
                            std::string& problem);
