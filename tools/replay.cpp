// keypaint-replay: runs the whole program on the headless device from a key script, in virtual
// time (several scripts run as one, in order), and reports what it did: one line per event on
// standard output, and optionally the final screen as a picture. Tests, bug reports and the
// README's pictures use it to reproduce a session exactly.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "core/session.h"
#include "platform/headless/headless_device.h"
#include "platform/headless/key_script.h"
#include "platform/picture_file.h"
#include "shell/program.h"

namespace {

constexpr int UsageError = 2;

int Usage(const std::string& problem) {
    std::cerr << "keypaint-replay: " << problem << "\n"
              << "usage: keypaint-replay [--screen FILE.pgm|FILE.ppm|FILE.png] [SCRIPT...]\n";
    return UsageError;
}

bool ReadAll(std::istream& in, std::string& text) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenFile;
    std::vector<std::string> scriptFiles;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc) {
            screenFile = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage("runs keypaint headless from a key script");
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Usage("unknown option '" + arg + "'");
        } else {
            scriptFiles.push_back(arg);
        }
    }
    if (!screenFile.empty() && PictureFormatFor(screenFile) == PictureFormat::Unknown)
        return Usage("the screen file must end in .pgm, .ppm or .png: '" + screenFile + "'");

    // Several scripts run one after the other, as if they were one.
    if (scriptFiles.empty()) scriptFiles.push_back("-");
    std::vector<ScriptStep> steps;
    for (const std::string& name : scriptFiles) {
        std::string text;
        if (name == "-") {
            ReadAll(std::cin, text);
        } else {
            std::ifstream in(name, std::ios::binary);
            if (!in || !ReadAll(in, text)) return Usage("cannot read the script '" + name + "'");
        }
        const KeyScript script = ParseKeyScript(text);
        if (!script.Ok) {
            std::cerr << "keypaint-replay: " << name << ": " << script.Error.Message() << "\n";
            return UsageError;
        }
        steps.insert(steps.end(), script.Steps.begin(), script.Steps.end());
    }

    HeadlessDevice device(&std::cout);
    device.Add(steps);
    Session session(device, "");
    try {
        const int code = RunKeypaint(session);
        std::cout << device.Now() << " exit " << code << "\n";
    } catch (const ScriptEnded&) {
        std::cout << device.Now() << " end\n";
    }
    std::cout.flush();
    if (!screenFile.empty()) {
        if (const FileResult written = WritePicture(screenFile, session.screen()); !written) {
            std::cerr << "keypaint-replay: " << written.Error << "\n";
            return 1;
        }
    }
    return 0;
}
