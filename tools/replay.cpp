// keypaint-replay: runs the whole program on the headless device from a key script, in virtual
// time, and reports what it did: one line per event on standard output, and optionally the
// final screen as a picture. Tests, bug reports and the README's pictures use it to reproduce a
// session exactly.
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/headless/headless_device.h"
#include "platform/headless/key_script.h"
#include "platform/picture_file.h"
#include "platform/screen.h"
#include "shell/program.h"

namespace {

constexpr int UsageError = 2;

int Usage(const std::string& problem) {
    std::cerr << "keypaint-replay: " << problem << "\n"
              << "usage: keypaint-replay [--screen FILE.pgm|FILE.ppm|FILE.png] [SCRIPT]\n";
    return UsageError;
}

bool ReadAll(std::istream& in, std::string& text) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
    std::string screenFile, scriptFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc) {
            screenFile = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage("runs keypaint headless from a key script");
            return 0;
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return Usage("unknown option '" + arg + "'");
        } else if (scriptFile.empty()) {
            scriptFile = arg;
        } else {
            return Usage("only one script can be given");
        }
    }
    if (!screenFile.empty() && PictureFormatFor(screenFile) == PictureFormat::Unknown)
        return Usage("the screen file must end in .pgm, .ppm or .png: '" + screenFile + "'");

    std::string text;
    const std::string scriptName = scriptFile.empty() || scriptFile == "-" ? "-" : scriptFile;
    if (scriptName == "-") {
        ReadAll(std::cin, text);
    } else {
        std::ifstream in(scriptFile, std::ios::binary);
        if (!in || !ReadAll(in, text)) return Usage("cannot read the script '" + scriptFile + "'");
    }
    const KeyScript script = ParseKeyScript(text);
    if (!script.Ok) {
        std::cerr << "keypaint-replay: " << scriptName << ": " << script.Error.Message() << "\n";
        return UsageError;
    }

    HeadlessDevice device(&std::cout);
    device.Add(script.Steps);
    static Screen screen;
    try {
        const int code = RunKeypaint(device, screen);
        std::cout << device.Now() << " exit " << code << "\n";
    } catch (const ScriptEnded&) {
        std::cout << device.Now() << " end\n";
    }
    std::cout.flush();
    if (!screenFile.empty() && !WritePicture(screenFile, screen)) {
        std::cerr << "keypaint-replay: cannot write '" << screenFile << "'\n";
        return 1;
    }
    return 0;
}
