// The whole program on a session: start-up, the splash, the help panel, the cursor, the key
// loop and shutdown. keypaint runs it on the window and the web page; keypaint-replay, the
// tests and the fuzzer on the headless device.
#pragma once

class Session;

struct RunOptions {
    // The break key's handler is installed for the run. The fuzzer leaves it out, since it
    // wants Ctrl-C for itself.
    bool IgnoreBreak = true;
};

// Runs keypaint on `session` (its device, its data folder). Returns the exit code: 0 on every
// path the program takes itself. A device's ProgramExit (the window closed) shuts down cleanly
// with its code; anything else a device throws (the headless device's ScriptEnded) passes
// through.
int RunKeypaint(Session& session, const RunOptions& options = {});
