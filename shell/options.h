// keypaint's command line. With no options it starts a new session journal in its folder;
// --record FILE keeps the journal in FILE instead; --resume [N | FILE] draws a journal's
// picture again (the newest kept session's, the N-th of the list, or FILE's) and goes on
// journaling to it; --sessions lists the kept sessions, --pictures shows them in the window
// first, --new-room and --join draw in a room with others (--end-idle-rooms sweeps a room
// server), and --help and --version say what the
// program is, and end. Every option is a field here and a case of ParseOptions.
#pragma once

#include <ostream>
#include <string>

struct Options {
    std::string RecordFile;    // --record FILE
    bool Resume = false;       // --resume
    std::string ResumeFile;    // its N or FILE; empty: the newest kept session
    bool Sessions = false;     // --sessions: the kept sessions on standard output, exit 0
    bool Pictures = false;     // --pictures: the Pictures screen first
    bool Help = false;         // --help, -h: the usage on standard output, exit 0
    bool Version = false;      // --version: the version on standard output, exit 0
    std::string NewRoom;       // --new-room ADDRESS: a new picture in a new room on that server
    std::string JoinRoom;      // --join LINK: the window in the room of a room link
    std::string EndIdleRooms;  // --end-idle-rooms ADDRESS: delete the rooms idle for --days
    int IdleDays = 30;         // --days N
    std::string Error;         // what is wrong with the command line, if anything
};

constexpr int UsageErrorExit = 2;

Options ParseOptions(int argc, const char* const* argv);

// The usage line keypaint prints for a wrong command line.
extern const char* const UsageLine;

// "keypaint 1.0": the program's name and version.
std::string KeypaintVersion();

// What the command line asks to be printed instead of running: --help and --version on `out`
// (exit 0, or 1 if the text could not be written), an error and the usage on `err` (exit 2).
// Returns -1, having printed nothing, when the program is to run.
int ReportOptions(const Options& options, std::ostream& out, std::ostream& err);
