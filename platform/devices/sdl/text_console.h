// The program's lines for the user on its text console: standard output, or, on Windows, where a
// program started from the desktop has no console, one message box that holds them all.
#pragma once

#include <string_view>

void WriteConsoleLine(std::string_view line);

// Shows the lines written with no console to take them, if any, and forgets them.
void ShowLinesWithoutConsole();
