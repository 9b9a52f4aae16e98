// The text console is the terminal the program was started from: standard output.
#include "platform/devices/sdl/text_console.h"

#include <cstdio>

void WriteConsoleLine(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ShowLinesWithoutConsole() {}
