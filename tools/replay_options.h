// keypaint-replay's command line: the options, the scripts, and a clear reason for every line
// it cannot take, naming the option or the argument.
#pragma once

#include <string>
#include <vector>

struct ReplayOptions {
    std::string Screen;                // --screen FILE: the final screen as .pgm, .ppm or .png
    std::string Movie;                 // --movie FILE.gif: the time-lapse of the session
    std::vector<std::string> Scripts;  // "-" is standard input, also when none is given
    bool Help = false;
    bool Version = false;
};

extern const char* const ReplayUsage;
extern const char* const ReplayHelp;

// Fills `options` from the command line; returns why it cannot, or an empty string.
std::string ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options);
