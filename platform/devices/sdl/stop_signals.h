// SIGTERM and SIGHUP (a logout, `kill`, a closed terminal) end keypaint the way its window's
// close does when it ends at once: through the program's own shutdown, with the session journal
// synced, and exit code 0. Both signals are blocked in every thread and taken by one thread of
// their own, which wakes the window's event wait.
#pragma once

// Starts watching, once. Call it before SDL starts threads of its own, so they block the two
// signals too.
void WatchStopSignals();

// True once SIGTERM or SIGHUP came.
bool StopSignalled();
