// keypaint.exe is a window program (Windows' GUI subsystem), so the Start menu or Explorer opens
// no console window with it. Started from a console, it writes there all the same: before main
// runs, the standard streams that lead nowhere are given the parent's console. Started from the
// desktop, nothing takes the console's lines, so they wait for one message box.
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/devices/sdl/text_console.h"
#include "platform/windows/utf16.h"

namespace {

// The C library's word for a stream of a program without a console.
constexpr std::intptr_t NoConsoleHandle = -2;

// True when the C library's stream has a file, pipe or console behind it.
bool LeadsSomewhere(std::FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return false;
    const std::intptr_t handle = _get_osfhandle(fd);
    return handle != 0 && handle != NoConsoleHandle &&
           handle != reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

bool TakeParentConsole() {
    const bool out = LeadsSomewhere(stdout);
    const bool err = LeadsSomewhere(stderr);
    if (out && err) return false;
    if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return false;
    if (!out) std::freopen("CONOUT$", "w", stdout);
    if (!err) std::freopen("CONOUT$", "w", stderr);
    return true;
}

const bool TookParentConsole = TakeParentConsole();

std::string& LinesWithoutConsole() {
    static std::string lines;
    return lines;
}

}  // namespace

void WriteConsoleLine(std::string_view line) {
    static_cast<void>(TookParentConsole);
    if (!LeadsSomewhere(stdout)) {
        std::string& lines = LinesWithoutConsole();
        if (!lines.empty()) lines += '\n';
        lines += line;
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ShowLinesWithoutConsole() {
    std::string& lines = LinesWithoutConsole();
    if (lines.empty()) return;
    MessageBoxW(nullptr, Utf16(lines).c_str(), L"keypaint",
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
    lines.clear();
}
