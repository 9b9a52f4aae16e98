// keypaint: the paint program in a window on the desktop.
#include "platform/screen.h"
#include "platform/sdl/sdl_device.h"
#include "shell/program.h"

int main() {
    static Screen screen;
    SdlDevice device;
    return RunKeypaint(device, screen);
}
