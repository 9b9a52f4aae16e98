// What a stop request does, whichever way the system makes it (stop_signals.cpp's signal
// thread, stop_signals_windows.cpp's console handler): it marks the program stopped and, while
// SDL's events are up, pushes a quit event that wakes the window's event wait.
#pragma once

// Called on the thread that took the request.
void NoteStopRequest();
