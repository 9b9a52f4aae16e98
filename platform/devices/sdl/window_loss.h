// Noticing that the window went away without being closed: the X server ended, the client was
// killed off the display (xkill), or another client destroyed the window. Xlib's default there
// is to end the process with exit code 1; keypaint ends as if its window had been closed.
#pragma once

#include <SDL.h>

// Called before SDL's video starts. On X11, errors then come to our handler before SDL's: SDL
// puts the handler it found back as it shuts down, and an error about our window that arrives
// then (SDL wakes its event wait with an event sent to the window on a second connection, which
// can reach the server after the window is destroyed) would otherwise meet Xlib's default,
// which ends the program with exit code 1.
void PrepareForWindowLoss();

// Called once the window exists. On X11 the loss of the connection, or an error about our
// window once it is gone, then only marks the window lost.
void WatchForWindowLoss(SDL_Window* window);

// What to do when the program must end at once, inside Xlib, with no way back to the program
// (SDL's second connection to the display broke): the session sets it to put its journal on the
// disk. Safe to call from any thread; null does nothing.
void SetBeforeSuddenEnd(void (*hook)());

// True once the window is lost. The device checks it after handling events, and then takes
// nothing down: that would wait for answers from a display that is gone.
bool WindowLost();
