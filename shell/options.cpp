// The options are few and take at most one file each, so they are read by hand.
#include "shell/options.h"

#include <string_view>

const char* const UsageLine = "usage: keypaint [--record FILE | --resume [FILE]]";

Options ParseOptions(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc && options.Error.empty(); ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc && argv[i + 1][0] != '-';
        if (arg == "--record") {
            if (!hasValue)
                options.Error = "--record needs a FILE";
            else
                options.RecordFile = argv[++i];
        } else if (arg == "--resume") {
            options.Resume = true;
            if (hasValue) options.ResumeFile = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            options.Error = "unknown option '" + std::string(arg) + "'";
        } else {
            options.Error = "unexpected argument '" + std::string(arg) + "'";
        }
    }
    if (options.Error.empty() && options.Resume && !options.RecordFile.empty())
        options.Error = "--record and --resume cannot be used together";
    return options;
}
