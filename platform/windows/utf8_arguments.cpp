// The programs' arguments in UTF-8. Windows hands a program's main its command line in the
// system's code page, where a name beyond it (a user's folder in Greek, a file named in Japanese)
// comes out as question marks. The Windows build links with -municode, so the C library starts
// this wmain with the UTF-16 arguments instead, and it starts the program's own main with them
// in UTF-8.
#include <string>
#include <vector>

#include "platform/windows/utf16.h"

// The program's main, by the name the linker knows it under.
extern "C" int ProgramMain(int argc, char** argv) __asm__("main");

extern "C" int wmain(int argc, wchar_t** wide) {
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(argc));
    for (int i = 0; i < argc; ++i) arguments.push_back(Utf8(wide[i]));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return ProgramMain(argc, argv.data());
}
