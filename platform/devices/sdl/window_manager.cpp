// Asked through the libX11 that SDL loaded, as window_loss.cpp does, so keypaint links no X11
// library of its own. The check follows EWMH: the root's _NET_SUPPORTING_WM_CHECK names a
// window that a running window manager keeps.
#include "platform/devices/sdl/window_manager.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

bool HasWindowManager(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return true;
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                unsigned long*, unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto internAtom = reinterpret_cast<InternAtom>(dlsym(x11, "XInternAtom"));
    auto getProperty = reinterpret_cast<GetProperty>(dlsym(x11, "XGetWindowProperty"));
    auto free = reinterpret_cast<Free>(dlsym(x11, "XFree"));
    bool found = true;  // when in doubt, ask the window manager as usual
    if (internAtom != nullptr && getProperty != nullptr && free != nullptr) {
        Display* display = info.info.x11.display;
        const Atom check = internAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        found = false;
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            if (getProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                            &type, &format, &count, &after, &data) == Success &&
                data != nullptr) {
                found = type == XA_WINDOW && count == 1;
                free(data);
            }
        }
    }
    dlclose(x11);
    return found;
#else
    (void)window;
    return true;
#endif
}
