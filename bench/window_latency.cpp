// keypaint-window-latency: how long a key takes to reach the window's pixels. It types a key
// through XTEST (as xdotool does), then reads a band of the window until any of it changed,
// and prints the time from the key to the change, per key and as median and worst. Used by
// scripts/measure-window.sh under Xvfb; a measurement, never a test.
//
// Usage: keypaint-window-latency WINDOW KEYSYM COUNT Y HEIGHT
//   WINDOW the X window id; KEYSYM e.g. Right; COUNT keys, 150 ms apart; Y and HEIGHT the band
//   of window rows that the key changes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using FakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);

// The band's pixels, or empty when the window cannot be read.
std::vector<char> Band(Display* display, Window window, int y, int width, int height) {
    XImage* image = XGetImage(display, window, 0, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    std::vector<char> bytes(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s WINDOW KEYSYM COUNT Y HEIGHT\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const KeySym keysym = XStringToKeysym(argv[2]);
    const int count = std::atoi(argv[3]), y = std::atoi(argv[4]), height = std::atoi(argv[5]);
    Display* display = XOpenDisplay(nullptr);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    auto fakeKey =
        xtst != nullptr ? reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent")) : nullptr;
    if (display == nullptr || fakeKey == nullptr || keysym == NoSymbol) {
        std::fprintf(stderr, "keypaint-window-latency: no display, no XTEST or no such key\n");
        return 1;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return 1;
    const unsigned keycode = XKeysymToKeycode(display, keysym);

    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        const std::vector<char> before = Band(display, window, y, attributes.width, height);
        const Clock::time_point start = Clock::now();
        fakeKey(display, keycode, True, 0);
        fakeKey(display, keycode, False, 0);
        XFlush(display);
        for (;;) {
            const std::vector<char> now = Band(display, window, y, attributes.width, height);
            if (now != before) break;
            if (Clock::now() - start > std::chrono::seconds(2)) {
                std::fprintf(stderr, "keypaint-window-latency: key %d changed nothing\n", i);
                return 1;
            }
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("keys %d  median %.1f ms  90%% %.1f ms  worst %.1f ms\n", count,
                sorted[sorted.size() / 2], sorted[sorted.size() * 9 / 10], sorted.back());
    XCloseDisplay(display);
    return 0;
}
