// Says how much of a journal `keypaint --resume` would replay with the undo history the cache
// keeps for it, read as the resume reads both: "REPLAYED UNITS" on standard output. The window's
// test runs it on a session killed after its history was written in the background.
#include <iostream>

#include "shell/resume.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: keypaint_resume_probe DATA_DIR JOURNAL\n";
        return 2;
    }
    const ResumeScript script = LoadResumeScript(argv[2], argv[1]);
    if (!script.Error.empty()) {
        std::cerr << script.Error << "\n";
        return 1;
    }
    std::cout << script.ReplayedUnits << " " << UnitCount(script.Steps) << "\n";
    return 0;
}
