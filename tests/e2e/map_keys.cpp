// Puts keysyms on keys of the X server's keyboard through the core protocol, as xmodmap does, so
// the end-to-end test can type characters its layout lacks, each on a key of its own that stays.
// xdotool would otherwise bind a missing keysym to a spare key for each keystroke and take it
// away right after, and a program that looks the key up a moment late reads nothing.
//
// Usage: map_keys KEYCODE=KEYSYM[,KEYSYM...]... (KEYCODE 0: a key that has no keysym yet, not
// the first such key, which xdotool keeps for itself). The keysyms go in the core columns:
// unshifted, shifted, and so on. Prints the keycode of each argument; exit code 1 when it fails.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The keycode's keysyms from a comma-separated list of names; false for an unknown name.
bool ParseKeysyms(const char* list, std::vector<KeySym>& keysyms) {
    std::string names = list;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = names.find(',', start);
        const std::string name = names.substr(start, end - start);
        const KeySym keysym = XStringToKeysym(name.c_str());
        if (keysym == NoSymbol) {
            std::fprintf(stderr, "map_keys: no keysym named '%s'\n", name.c_str());
            return false;
        }
        keysyms.push_back(keysym);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// The first keycode from `low` on with no keysym at all, or 0.
int SpareKeycode(Display* display, int low, int high) {
    for (int code = low; code <= high; ++code) {
        int perCode = 0;
        KeySym* syms = XGetKeyboardMapping(display, static_cast<KeyCode>(code), 1, &perCode);
        bool empty = true;
        for (int i = 0; i < perCode; ++i) empty = empty && syms[i] == NoSymbol;
        XFree(syms);
        if (empty) return code;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: map_keys KEYCODE=KEYSYM[,KEYSYM...]...\n", stderr);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("map_keys: no display\n", stderr);
        return 1;
    }
    int low = 0, high = 0;
    XDisplayKeycodes(display, &low, &high);
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) {
        const char* equals = std::strchr(argv[i], '=');
        std::vector<KeySym> keysyms;
        if (equals == nullptr || !ParseKeysyms(equals + 1, keysyms)) {
            status = 2;
            break;
        }
        int code = std::atoi(argv[i]);
        // xdotool takes the first spare key for its own bindings: leave that one to it.
        if (code == 0) {
            const int first = SpareKeycode(display, low, high);
            code = first != 0 ? SpareKeycode(display, first + 1, high) : 0;
        }
        if (code < low || code > high) {
            std::fprintf(stderr, "map_keys: no key for '%s'\n", argv[i]);
            status = 1;
            break;
        }
        XChangeKeyboardMapping(display, code, static_cast<int>(keysyms.size()), keysyms.data(), 1);
        // Each change is in place before the next spare key is looked for.
        XSync(display, False);
        std::printf("%d\n", code);
    }
    XCloseDisplay(display);
    return status;
}
