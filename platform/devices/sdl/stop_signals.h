// SIGTERM and SIGHUP (a logout, `kill`, a closed terminal) end keypaint the way its window's
// close does when it ends at once: through the program's own shutdown, with the session journal
// synced, and exit code 0. Both signals are blocked in every thread and taken by one thread of
// their own, which wakes the window's event wait; a second signal, or one that comes while the
// program is ending, changes nothing.
#pragma once

// Starts watching, once. Call it before SDL starts threads of its own, so they block the two
// signals too.
void WatchStopSignals();

// Whether a signal may wake the event wait with a quit event: on once SDL's events are up, off
// before SDL is shut down. A signal never reaches SDL at any other time; one that came before
// wakes the wait as soon as it is turned on.
void WakeOnStopSignals(bool on);

// True once SIGTERM or SIGHUP came.
bool StopSignalled();
