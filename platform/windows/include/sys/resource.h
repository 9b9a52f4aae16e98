// Windows: no resource limits; the calls fail as POSIX says a system without them does.
#pragma once
#include <errno.h>
#include <signal.h>
#define RLIMIT_FSIZE 1
#ifndef SIGXFSZ
#define SIGXFSZ 25  // never raised: no limit here
#endif
using rlim_t = unsigned long long;
struct rlimit {
    rlim_t rlim_cur;
    rlim_t rlim_max;
};
inline int getrlimit(int, rlimit*) {
    errno = ENOSYS;
    return -1;
}
inline int setrlimit(int, const rlimit*) {
    errno = ENOSYS;
    return -1;
}
