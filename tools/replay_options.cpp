// Reading keypaint-replay's command line. An option's value follows it (`--screen FILE`) or is
// joined to it (`--screen=FILE`); `--` ends the options, so a script may be called `-x`.
#include "tools/replay_options.h"

#include <string_view>

#include "platform/files/picture_file.h"

const char* const ReplayUsage =
    "keypaint-replay [--screen FILE.pgm|.ppm|.png] [--movie FILE.gif] [SCRIPT...]";

const char* const ReplayHelp =
    "Runs keypaint headless, in virtual time, on the keys of the key scripts (or standard\n"
    "input), one after the other, and prints one line per event. A script named *.png is\n"
    "a picture keypaint saved, read for the keys it holds; a .png screen holds them too.\n"
    "\n"
    "  --screen FILE  write the final screen: .pgm colour indices, .ppm or .png as shown\n"
    "  --movie FILE   write the session as an animated GIF time-lapse\n"
    "  --help         show this help\n"
    "  --version      show the version\n";

namespace {

// The size test refuses a bare ".gif", which has no name before the ending, and keeps `size() - 4`
// from wrapping round on shorter paths. "a.GIF" passes, as its last four characters are lowered
// before the comparison.
bool EndsWithGif(const std::string& path) {
    if (path.size() <= 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Only A to Z are lowered, so the result does not depend on the locale.
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return tail == ".gif";
}

// The value of a file option, checked: why it cannot be taken, or an empty string.
std::string TakeFile(std::string_view option, const std::string& value, std::string& into) {
    const std::string name(option);
    // A non-empty field is the record that the option was already given. That works because the
    // next check refuses empty values.
    if (!into.empty()) return "option '" + name + "' is given twice";
    if (value.empty()) return "option '" + name + "' has an empty file name";
    if (option == "--screen" && PictureFormatFor(value) == PictureFormat::Unknown)
        return "option '--screen' takes a .pgm, .ppm or .png file, not '" + value + "'";
    if (option == "--movie" && !EndsWithGif(value))
        return "option '--movie' takes a .gif file, not '" + value + "'";
    // Stored only once every check has passed, so a refused value leaves the field as it was.
    into = value;
    return "";
}

}  // namespace

// Stops at the first problem; `options` then keeps what the earlier arguments put in it.
std::string ParseReplayOptions(int argc, const char* const* argv, ReplayOptions& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A lone "-" is a script name, and so is an empty argument. After `--` even "--help" lands
        // here.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            options.Scripts.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
            continue;
        }
        if (arg == "--version") {
            options.Version = true;
            continue;
        }
        // Split at the first '=', so "--screen=a=b.png" gives the value "a=b.png". With no '=',
        // `substr` returns the whole argument.
        const std::size_t equals = arg.find('=');
        const std::string option = arg.substr(0, equals);
        std::string* target = option == "--screen"  ? &options.Screen
                              : option == "--movie" ? &options.Movie
                                                    : nullptr;
        if (target == nullptr) return "unknown option '" + arg + "'";
        std::string value;
        if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            // The next argument is taken whatever it looks like: in `--movie --screen`, "--screen"
            // becomes the file name and is refused for its ending. Advancing `i` keeps the value
            // from being read again as a script.
            value = argv[++i];
        } else {
            return "option '" + option + "' needs a file name";
        }
        if (std::string problem = TakeFile(option, value, *target); !problem.empty())
            return problem;
    }
    if (options.Scripts.empty()) options.Scripts.push_back("-");
    return "";
}
