// Whether a window manager looks after our window. Full screen is a request to the window
// manager; on a bare X server (a kiosk, a test display) nobody answers it, and the window
// makes itself as large as the screen instead.
#pragma once

#include <SDL.h>

// True unless the window is on an X server with no EWMH window manager running (no
// _NET_SUPPORTING_WM_CHECK window on the root). Other displays always have one.
bool HasWindowManager(SDL_Window* window);
