// The options are few and take at most one file each, so they are read by hand.
#include "shell/options.h"

#include <string_view>

#ifndef KEYPAINT_VERSION
// Used only when the build defines no version of its own, so KeypaintVersion() always has a string
// literal to join.
#define KEYPAINT_VERSION "unknown"
#endif

// The header's extern declaration gives this const pointer external linkage; without it, a
// namespace-scope const would be private to this file and other files could not link to it.
const char* const UsageLine =
    "usage: keypaint [--record FILE | --resume [N | FILE] | --sessions | --pictures |\n"
    "                --new-room ADDRESS | --join LINK | --end-idle-rooms ADDRESS [--days N]]\n"
    "                [--help] [--version]";

namespace {

// One string, joined from adjacent literals, so each line needs its own \n. The 30 shown for
// --days repeats the default of Options::IdleDays and has to change with it.
constexpr const char* Help =
    "Paints bands of lines on a 640x480, 16-colour screen from the keyboard, in a window.\n"
    "The display driver vga.drv and the font files are read from the current folder;\n"
    "the keys are listed in keypaint(1) and shown by F1 in the program.\n"
    "Alt-Backspace takes back the last step, Shift-Alt-Backspace puts it back.\n"
    "\n"
    "Every session's keys are kept in a journal of its own, in\n"
    "$XDG_STATE_HOME/keypaint/sessions/ (~/.local/state/keypaint/sessions/), and its\n"
    "undo history in $XDG_CACHE_HOME/keypaint/ (~/.cache/keypaint/), so a resumed\n"
    "session opens at once and undo goes on into the earlier session.\n"
    "\n"
    "  --sessions          list the kept sessions, newest first, and end\n"
    "  --pictures          start on the kept sessions' pictures (F3 in the window):\n"
    "                      Enter opens one, Esc starts a new one\n"
    "  --resume            draw the picture last drawn on again and go on with it\n"
    "  --resume N          the same for the N-th session of that list\n"
    "  --resume FILE       the same for any journal (a file named 3 is given as ./3)\n"
    "  --resume FILE.png   a picture keypaint saved, as a new session from its keys\n"
    "  --record FILE       keep the session's journal in FILE instead\n"
    "  --new-room ADDRESS  start a new picture in a new room on that room server\n"
    "                      (nats://HOST:PORT, commas between several) and print its\n"
    "                      draw and watch links; F9 copies the watch link\n"
    "  --join LINK         draw (or watch) in the room of a room link\n"
    "  --end-idle-rooms ADDRESS  end the rooms nobody touched for --days N (30)\n"
    "  --help              show this text and end\n"
    "  --version           show the version and end\n";

}  // namespace

// Reads the arguments left to right into fields, then checks which options may stand together. It
// prints nothing and never exits: a problem goes into Error, which ReportOptions turns into a
// message and an exit code.
Options ParseOptions(int argc, const char* const* argv) {
    Options options;
    // Starts past the program's name and stops at the first error, so a later argument cannot
    // replace its message.
    for (int i = 1; i < argc && options.Error.empty(); ++i) {
        const std::string_view arg = argv[i];
        // Only looks ahead; a branch that takes the value steps i itself. A word starting with a
        // dash is never a value, so in "--record --help" the FILE is missing, and a file named -x
        // has to be given as ./-x.
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (arg == "--help" || arg == "-h") {
            options.Help = true;
        } else if (arg == "--version") {
            options.Version = true;
        } else if (arg == "--record") {
            if (!hasValue)
                options.Error = "--record needs a FILE";
            else
                options.RecordFile = argv[++i];
        } else if (arg == "--sessions") {
            options.Sessions = true;
        } else if (arg == "--pictures") {
            options.Pictures = true;
        } else if (arg == "--resume") {
            options.Resume = true;
            // The value is optional here: "--resume --version" leaves ResumeFile empty, while
            // "--resume 3" stores "3" and steps past it.
            if (hasValue) options.ResumeFile = argv[++i];
        } else if (arg == "--new-room" || arg == "--join" || arg == "--end-idle-rooms") {
            if (!hasValue) {
                options.Error =
                    std::string(arg) + (arg == "--join" ? " needs a LINK" : " needs an ADDRESS");
            } else {
                // All three fields are std::string lvalues, so the conditional yields the field
                // itself and the assignment below writes into options, not into a copy.
                std::string& value = arg == "--new-room" ? options.NewRoom
                                     : arg == "--join"   ? options.JoinRoom
                                                         : options.EndIdleRooms;
                value = argv[++i];
            }
        } else if (arg == "--days") {
            // A missing value becomes empty text and so gets the same error as a malformed one.
            const std::string_view days = hasValue ? argv[i + 1] : "";
            // Digits only and at most five of them, so std::stoi below cannot throw: 99999 passes,
            // 100000 is refused.
            if (days.empty() || days.size() > 5 ||
                days.find_first_not_of("0123456789") != std::string_view::npos)
                options.Error = "--days needs a number of days";
            else
                options.IdleDays = std::stoi(argv[++i]);
        } else if (arg.starts_with("-") && arg != "-") {
            options.Error = "unknown option '" + std::string(arg) + "'";
        } else {
            // A lone "-" ends up here too, as do plain words that no option took.
            options.Error = "unexpected argument '" + std::string(arg) + "'";
        }
    }
    // The combinations are checked after the loop, so the order of the options does not matter,
    // and each check runs only while no earlier error stands.
    if (options.Error.empty() && options.Resume && !options.RecordFile.empty())
        options.Error = "--record and --resume cannot be used together";
    if (options.Error.empty() && options.Sessions &&
        (options.Resume || !options.RecordFile.empty()))
        options.Error = "--sessions is used alone";
    // "--sessions --pictures" passes the check above and is refused here.
    if (options.Error.empty() && options.Pictures &&
        (options.Sessions || options.Resume || !options.RecordFile.empty()))
        options.Error = "--pictures is used alone";
    // Each test adds 0 or 1, so the sum counts the room options given: one may stand alone, two
    // already clash.
    const int rooms =
        !options.NewRoom.empty() + !options.JoinRoom.empty() + !options.EndIdleRooms.empty();
    if (options.Error.empty() && rooms > 0 &&
        (rooms > 1 || options.Sessions || options.Resume || options.Pictures ||
         !options.RecordFile.empty()))
        options.Error = "--new-room, --join and --end-idle-rooms are used alone";
    return options;
}

std::string KeypaintVersion() {
    return std::string("keypaint ") + KEYPAINT_VERSION;
}

int ReportOptions(const Options& options, std::ostream& out, std::ostream& err) {
    // A wrong command line is refused even beside --help, so a script's typo shows.
    if (!options.Error.empty()) {
        err << "keypaint: " << options.Error << "\n" << UsageLine << "\n";
        return UsageErrorExit;
    }
    if (options.Help) {
        // Flushed here so that a failed write, such as to a full disk, already shows in the
        // stream's state when the exit code is chosen below. --help wins when --version is given
        // too.
        out << UsageLine << "\n" << Help << std::flush;
    } else if (options.Version) {
        out << KeypaintVersion() << "\n" << std::flush;
    } else {
        // Negative, so it cannot be taken for an exit code: main returns any code from 0 up and
        // goes on otherwise.
        return -1;
    }
    return out ? 0 : 1;
}
