// The whole program on a device: start-up, the splash, the help panel, the cursor, the key loop
// and shutdown. keypaint runs it on the window; the replay tool, the tests and the fuzzer on the
// headless device.
#pragma once

#include <string>

class Device;
struct Screen;

// Runs keypaint showing `screen` on `device`, with the driver and fonts in `driverDir` (empty:
// the current directory, as the program itself does). Returns the exit code: 0 on every path
// the program takes itself. A device's ProgramExit (the window closed) shuts down cleanly.
int RunKeypaint(Device& device, Screen& screen, const std::string& driverDir = "");
