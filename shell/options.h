// keypaint's command line. With no options it starts a new session journal in its folder;
// --record FILE keeps the journal in FILE instead; --resume [FILE] draws a journal's picture
// again (the last session's by default) and goes on journaling to it.
#pragma once

#include <string>

struct Options {
    std::string RecordFile;  // --record FILE
    bool Resume = false;     // --resume
    std::string ResumeFile;  // its FILE; empty: the last session
    std::string Error;       // what is wrong with the command line, if anything
};

Options ParseOptions(int argc, const char* const* argv);

// The usage line keypaint prints for a wrong command line.
extern const char* const UsageLine;
