// keypaint-replay: runs the whole program on the headless device from a key script, in virtual
// time (several scripts run as one, in order), and reports what it did: one line per event on
// standard output, and optionally the final screen as a picture and the whole session as a
// time-lapse. Tests, bug reports and the README's pictures use it to reproduce a session
// exactly.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/files/picture_file.h"
#include "platform/files/png_keys.h"
#include "platform/files/safe_file.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/picture_keys.h"
#include "platform/movie/movie_recorder.h"
#include "platform/script/key_script.h"
#include "shell/picture_resume.h"
#include "shell/picture_session.h"
#include "shell/program.h"
#include "tools/replay_options.h"

namespace {

constexpr int UsageError = 2;
constexpr int WriteError = 1;

void Complain(const std::string& problem) {
    std::cerr << "keypaint-replay: " << problem << "\n";
}

int Usage(const std::string& problem) {
    Complain(problem);
    std::cerr << "usage: " << ReplayUsage << "\n";
    return UsageError;
}

bool Exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// The folder holding this program, from the kernel's link to it.
std::string ProgramFolder() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return "";
    path.resize(static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/'));
}

// Where the driver and the fonts are read: the current folder when it has a driver (as the
// program itself does), else the data folder installed beside this program, else the build
// folder it was built in, which holds both. With none of them the program reports the missing
// driver in its own words.
std::string DataFolder() {
    if (Exists("vga.drv")) return "";
    const std::string here = ProgramFolder();
    if (here.empty()) return "";
    for (const std::string& folder : {here + "/" KEYPAINT_DATA_FROM_BIN, here}) {
        if (Exists(folder + "/vga.drv")) return folder;
    }
    return "";
}

// The keys of a PNG keypaint saved, once they give its picture, as a script's text.
ScriptFileText PictureScript(const std::string& name) {
    PictureSession session = SessionOfPicture(ReadPngFile(name), name, DataFolder());
    if (!session.Error.empty()) return {"", session.Error};
    return {std::move(session.Keys), ""};
}

// Every script's steps, in order, or the exit code of the first that cannot be read or parsed.
// A PNG is read for the keys it holds.
int LoadScripts(const std::vector<std::string>& names, std::vector<ScriptStep>& steps) {
    std::int64_t keystrokes = 0;
    for (const std::string& name : names) {
        const bool picture = IsPictureFile(name);
        const ScriptFileText file = picture ? PictureScript(name) : ReadScriptFile(name);
        if (!file.Ok() && picture) {
            Complain(file.Error);
            return UsageError;
        }
        if (!file.Ok()) {
            Complain("cannot read the script " +
                     (name == "-" ? std::string("standard input") : "'" + name + "'") + ": " +
                     file.Error);
            return UsageError;
        }
        KeyScript script = ParseKeyScript(file.Text);
        if (!script.Ok) {
            Complain((name == "-" ? "standard input" : name) + ": " + script.Error.Message());
            return UsageError;
        }
        // Counted before anything runs, so that a short script of large repeat counts is
        // refused at once rather than replayed for most of an hour.
        keystrokes += KeystrokeCount(script.Steps);
        if (keystrokes > MaxReplayedKeystrokes) {
            Complain((name == "-" ? "standard input" : name) + ": more than " +
                     std::to_string(MaxReplayedKeystrokes) + " keystrokes" +
                     (&name == &names.front() ? "" : " with the scripts before it"));
            return UsageError;
        }
        steps.insert(steps.end(), std::make_move_iterator(script.Steps.begin()),
                     std::make_move_iterator(script.Steps.end()));
    }
    return 0;
}

// The time-lapse's last frame, and the file replaced whole.
bool WriteMovie(const std::string& path, MovieRecorder& recorder, std::int64_t endedAt) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    if (!recorder.Finish(endedAt, bytes, error)) {
        Complain("--movie: cannot make the GIF: " + error);
        return false;
    }
    if (const FileResult written = ReplaceFile(path, bytes); !written) {
        Complain("--movie: " + written.Error);
        return false;
    }
    return true;
}

// Standard output is where the events go: a write that failed is a failed run.
bool StandardOutputWritten() {
    errno = 0;
    std::cout.flush();
    if (std::cout) return true;
    Complain(std::string("cannot write to standard output: ") +
             (errno != 0 ? std::strerror(errno) : "write failed"));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    ReplayOptions options;
    if (const std::string problem = ParseReplayOptions(argc, argv, options); !problem.empty())
        return Usage(problem);
    if (options.Help || options.Version) {
        if (options.Help)
            std::cout << "usage: " << ReplayUsage << "\n" << ReplayHelp;
        else
            std::cout << "keypaint-replay " KEYPAINT_VERSION "\n";
        return StandardOutputWritten() ? 0 : WriteError;
    }

    std::vector<ScriptStep> steps;
    if (const int code = LoadScripts(options.Scripts, steps); code != 0) return code;

    // A PNG of the final screen holds the keys that drew it.
    const std::string keys = options.Screen.empty() ? std::string() : PictureKeys(steps);
    HeadlessDevice device(&std::cout);
    // Why the program could not start (a missing or refused driver, a font it fell back from)
    // goes to standard error, as the window says it; the two lines stay with the events.
    device.SetReportStream(&std::cerr);
    device.Add(steps);
    steps.clear();
    Session session(device, DataFolder());
    std::optional<MovieRecorder> recorder;
    if (!options.Movie.empty()) recorder.emplace(device, session.screen());
    try {
        const int code = RunKeypaint(session);
        std::cout << device.Now() << " exit " << code << "\n";
    } catch (const ScriptEnded&) {
        std::cout << device.Now() << " end\n";
    }

    int result = StandardOutputWritten() ? 0 : WriteError;
    // Replaced whole through a temporary file, so a failure leaves what was there before.
    if (!options.Screen.empty()) {
        if (const FileResult written = WritePicture(options.Screen, session.screen(), keys);
            !written) {
            Complain("--screen: " + written.Error);
            result = WriteError;
        }
    }
    if (recorder && !WriteMovie(options.Movie, *recorder, device.Now())) result = WriteError;
    return result;
}
