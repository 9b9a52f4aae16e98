// The kernel's tests draw on a canvas: a screen with a kernel over it and no device.
#pragma once

#include "platform/device/screen.h"
#include "platform/kernel/graph.h"
#include "tests/screen_helpers.h"

// A fresh screen (all index 0) and a kernel drawing into it with its default settings; it is
// not opened, so no driver file is needed (and the palette stays black).
struct Canvas {
    Screen screen;
    Graph g{screen, nullptr};
};
