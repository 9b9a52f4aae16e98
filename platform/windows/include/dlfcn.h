// Windows: no X11 library to find, so the window's X11 probes find none and do nothing.
#pragma once
#define RTLD_LAZY 1
#define RTLD_NOLOAD 4
inline void* dlopen(const char*, int) {
    return nullptr;
}
inline void* dlsym(void*, const char*) {
    return nullptr;
}
