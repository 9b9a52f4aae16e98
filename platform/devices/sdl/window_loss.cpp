// SDL loads libX11 itself, so the handlers are set through the loaded library rather than
// linked: keypaint needs no X11 library of its own, and a libX11 older than 1.7 (which has no
// exit handler for a broken connection) just keeps its old behaviour.
#include "platform/devices/sdl/window_loss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<bool> lost{false};
std::atomic<void (*)()> beforeSuddenEnd{nullptr};

// The loss is noticed inside SDL's event handling, which would go on waiting on a dead
// connection. A quit event, queued without waking anyone through the display, ends that wait;
// the device then sees the window lost.
[[maybe_unused]] void NoteWindowLost() {
    if (lost.exchange(true)) return;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PeepEvents(&quit, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
}

#if defined(SDL_VIDEO_DRIVER_X11)
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using IoErrorHandler = int (*)(Display*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using SetExitHandler = void (*)(Display*, void (*)(Display*, void*), void*);

// Xlib calls the handlers on whichever thread met the error: besides the main thread, SDL
// sends the wake-up of its event wait from the thread that queued an event (the stop signals'
// thread, SDL's audio thread). So what the handlers read is atomic, each a single lock-free
// word, and no lock is taken that could go the wrong way round against Xlib's own. The window
// is watched as a pair, its connection and its id: the connection is stored before the id, with
// release, and the handler loads the id first, with acquire, so a handler that recognises the
// window also sees the connection stored with it, never a pair only half written (the program
// makes one window a run, so the pair is written once).
std::atomic<Display*> watchedDisplay{nullptr};
std::atomic<Window> watchedWindow{0};
std::atomic<ErrorHandler> previousErrorHandler{nullptr};
std::atomic<bool> errorsTaken{false};
static_assert(std::atomic<Display*>::is_always_lock_free &&
              std::atomic<Window>::is_always_lock_free &&
              std::atomic<ErrorHandler>::is_always_lock_free);

// Xlib calls the I/O error handler, then the connection's exit handler; both of Xlib's own
// exit. For the window's connection ours return, which leaves it dead but the program running.
int OnIoError(Display* display) {
    if (display == watchedDisplay.load(std::memory_order_acquire)) return 0;
    // SDL keeps a second connection to the same display, with no way to set its exit handler:
    // when that one breaks first, end here as the program ends, with exit code 0.
    std::fflush(stdout);
    if (void (*hook)() = beforeSuddenEnd.load()) hook();
    std::_Exit(0);
}

void OnConnectionLost(Display* /*display*/, void* /*data*/) {
    NoteWindowLost();
}

// A request about our window once it is destroyed. On the window's connection, someone else
// destroyed it: the window is gone. On SDL's second connection it is the event SDL sends the
// window to wake its own event wait, which can reach the server after the window went (taken
// away, or destroyed as the program ends): no fault, where Xlib's default handler would end
// the program with exit code 1.
int OnError(Display* display, XErrorEvent* error) {
    const Window window = watchedWindow.load(std::memory_order_acquire);
    if (error->error_code == BadWindow && window != 0 && error->resourceid == window) {
        if (display == watchedDisplay.load(std::memory_order_acquire)) NoteWindowLost();
        return 0;
    }
    const ErrorHandler previous = previousErrorHandler.load(std::memory_order_acquire);
    return previous != nullptr ? previous(display, error) : 0;
}

// Xlib hands back the handler it had only as ours replaces it, so an error in that instant
// finds none to pass on to; it is taken before SDL starts, while no other thread uses X.
void TakeErrors(void* x11) {
    auto setError = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
    if (setError == nullptr || errorsTaken.exchange(true)) return;
    previousErrorHandler.store(setError(&OnError), std::memory_order_release);
}
#endif

}  // namespace

void PrepareForWindowLoss() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL would load it a moment later; it stays loaded, as it holds the handler.
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
    if (x11 != nullptr) TakeErrors(x11);
#endif
}

void WatchForWindowLoss(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (x11 == nullptr) return;
    auto setExit = reinterpret_cast<SetExitHandler>(dlsym(x11, "XSetIOErrorExitHandler"));
    auto setIoError = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"));
    auto setError = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"));
    if (setExit != nullptr && setIoError != nullptr && setError != nullptr) {
        watchedDisplay.store(info.info.x11.display, std::memory_order_release);
        watchedWindow.store(info.info.x11.window, std::memory_order_release);
        setIoError(&OnIoError);
        setExit(watchedDisplay, &OnConnectionLost, nullptr);
        TakeErrors(x11);
    }
    dlclose(x11);  // drops only the reference this lookup took
#else
    (void)window;
#endif
}

void SetBeforeSuddenEnd(void (*hook)()) {
    beforeSuddenEnd = hook;
}

bool WindowLost() {
    return lost;
}
