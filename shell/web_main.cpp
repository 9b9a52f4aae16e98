// keypaint on a web page: the same program on the browser device. The page loads the driver and
// the fonts into the current folder before the program starts.
#include "core/session.h"
#include "platform/devices/web/web_device.h"
#include "shell/program.h"

int main() {
    WebDevice device;
    Session session(device, "");
    const int code = RunKeypaint(session);
    device.Ended(code);
    return code;
}
