// keypaint: the paint program in a window on the desktop.
#include "core/session.h"
#include "platform/sdl/sdl_device.h"
#include "shell/program.h"

int main() {
    SdlDevice device;
    Session session(device, "");
    return RunKeypaint(session);
}
