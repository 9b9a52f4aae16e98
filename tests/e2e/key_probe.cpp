// A blank keypaint window that prints every byte its key reads get, one a line in hex, so the
// end-to-end test can type real keys (through the X server, under any layout) and see exactly
// what the program would read. It ends when its window is closed.
#include <cstdio>

#include "platform/device/screen.h"
#include "platform/devices/sdl/sdl_device.h"

int main() {
    static Screen screen;
    SdlDevice device;
    if (!device.Open(screen)) return 1;
    std::puts("ready");
    std::fflush(stdout);
    try {
        for (;;) {
            std::printf("%02X\n", device.ReadByte());
            std::fflush(stdout);
        }
    } catch (const ProgramExit& exit) {
        device.Close();
        return exit.Code;
    }
}
