// Windows: no fork, so no child to wait for; the calls fail as POSIX says a system without them
// does.
#pragma once
#include <errno.h>
#include <sys/types.h>
#define WIFEXITED(status) (((status)&0x7f) == 0)
#define WEXITSTATUS(status) (((status) >> 8) & 0xff)
inline pid_t fork() {
    errno = ENOSYS;
    return -1;
}
inline pid_t waitpid(pid_t, int*, int) {
    errno = ECHILD;
    return -1;
}
inline int setuid(unsigned) {
    errno = EPERM;
    return -1;
}
inline int setgid(unsigned) {
    errno = EPERM;
    return -1;
}
