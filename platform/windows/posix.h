// The POSIX calls the file layer makes, on Windows: every source file of the Windows build
// starts with this header (CMakeLists.txt force-includes it), so the program's code calls
// open, rename, flock and the rest as it does on Linux and never asks where it runs. Paths are
// UTF-8 inside the program and become UTF-16 at each Win32 call, so a folder named after a user
// with non-ASCII letters works; the meanings the program relies on are kept:
//   rename    replaces the file at once (MoveFileExW, REPLACE_EXISTING | WRITE_THROUGH); while
//             another handle has the file open Windows refuses, and nothing changes
//   renameat2 with RENAME_NOREPLACE, and link, never replace a file (ERROR_ALREADY_EXISTS)
//   fsync     FlushFileBuffers
//   flock     LockFileEx on one byte far past any data, so the lock stops a second writer
//             but never a reader (Windows' locks are mandatory for the bytes they cover)
//   pwrite    a write at an offset (WriteFile with an OVERLAPPED offset)
//   stat      the volume and the file index as st_dev and st_ino, the link count as st_nlink
// open and the path calls below become macros (keypaint_open, keypaint_rename, ...), so the
// program's own code calls no member function of those names: a stream takes its path when it is
// made rather than through open(). The C++ library's own are declared first, and keep theirs.
// Files are opened with FILE_SHARE_DELETE, so a file may be renamed or removed while it is
// open, as on POSIX. Windows keeps a user's files private through the folder's access list, not
// mode bits: stat reports the owner's bits alone and chmod changes nothing.
#pragma once

#ifdef __cplusplus

// The system's own declarations first, so that the names below replace them from here on.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
// The C++ library's own members named open and write, declared before those names become
// macros below.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <locale>
#include <ostream>
#include <sstream>

#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
#define O_NOFOLLOW 0x01000000
#define O_DIRECTORY 0x02000000
#define O_NONBLOCK 0x04000000
#define AT_FDCWD (-100)
#define RENAME_NOREPLACE 1
#define F_OK 0
#ifndef ESTALE
#define ESTALE 116
#endif
#define LOCK_SH 1
#define LOCK_EX 2
#define LOCK_NB 4
#define LOCK_UN 8
#ifndef S_IFLNK
#define S_IFLNK 0xA000
#endif
#ifndef S_ISLNK
#define S_ISLNK(m) (((m)&S_IFMT) == S_IFLNK)
#endif

int keypaint_open(const char* path, int flags, int mode = 0666);
#define open(...) keypaint_open(__VA_ARGS__)
int openat(int folder, const char* name, int flags);
int openat(int folder, const char* name, int flags, int mode);
int fsync(int fd);
int fdatasync(int fd);
int link(const char* from, const char* to);
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
ssize_t pwrite(int fd, const void* data, std::size_t size, off_t at);
ssize_t pread(int fd, void* data, std::size_t size, off_t at);
int flock(int fd, int operation);
int fchmod(int fd, mode_t mode);
int mkdir(const char* path, mode_t mode);
char* realpath(const char* path, char* resolved);
ssize_t readlink(const char* path, char* out, std::size_t size);
int unlinkat(int folder, const char* name, int flags);
char* mkdtemp(char* pattern);
// What Windows has no such thing for fails as POSIX says a system without it does.
using uid_t = unsigned;
using gid_t = unsigned;
inline int symlink(const char*, const char*) {
    errno = EPERM;
    return -1;
}
inline int chown(const char*, uid_t, gid_t) {
    errno = EPERM;
    return -1;
}
inline int mkfifo(const char*, mode_t) {
    errno = ENOSYS;
    return -1;
}
inline int setenv(const char* name, const char* value, int replace) {
    if (replace == 0 && getenv(name) != nullptr) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
inline int setenv(const char* name, const wchar_t* value, int replace) {
    if (replace == 0 && getenv(name) != nullptr) return 0;
    return _wputenv_s(std::wstring(name, name + strlen(name)).c_str(), value) == 0 ? 0 : -1;
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "") == 0 ? 0 : -1;
}
inline unsigned geteuid() {
    return 0;
}
inline unsigned getuid() {
    return 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"  // the record and the call share their name
// A path's kind, size, times and identity. The name `stat` is both the record and the calls,
// as POSIX has it.
#undef stat
#undef fstat
// The C library's 16-bit ino_t cannot hold a file's index.
#define dev_t std::uint64_t
#define ino_t std::uint64_t
struct keypaint_stat {
    dev_t st_dev;
    ino_t st_ino;
    unsigned st_mode;
    unsigned st_nlink;
    unsigned st_uid;
    unsigned st_gid;
    std::int64_t st_size;
    time_t st_atime;
    time_t st_mtime;
    time_t st_ctime;
    timespec st_mtim;
};
int keypaint_stat(const char* path, struct keypaint_stat* info);
int keypaint_fstat(int fd, struct keypaint_stat* info);
int lstat(const char* path, struct keypaint_stat* info);
#define stat keypaint_stat
#define fstat keypaint_fstat

// std::filesystem::rename keeps its meaning under the name the macro below gives it.
namespace std::filesystem {
inline void keypaint_rename(const path& from, const path& to) {
    rename(from, to);
}
inline void keypaint_rename(const path& from, const path& to, error_code& error) noexcept {
    rename(from, to, error);
}
}  // namespace std::filesystem
int keypaint_utime(const char* path, const struct utimbuf* times);
#define utime keypaint_utime
int keypaint_rename(const char* from, const char* to);
namespace std {
using ::keypaint_rename;  // std::rename, from <cstdio>, under the macro's name
}  // namespace std
int keypaint_unlink(const char* path);
int keypaint_access(const char* path, int mode);
int keypaint_chmod(const char* path, int mode);
#define rename keypaint_rename
#define unlink keypaint_unlink
#define access keypaint_access
#define chmod keypaint_chmod

// A folder's names, read through FindFirstFileW.
struct keypaint_dirent {
    char d_name[1024];
};
struct keypaint_dir;
keypaint_dir* keypaint_opendir(const char* path);
keypaint_dirent* keypaint_readdir(keypaint_dir* folder);
int keypaint_closedir(keypaint_dir* folder);
int keypaint_dirfd(keypaint_dir* folder);
#define DIR keypaint_dir
#define dirent keypaint_dirent
#define opendir keypaint_opendir
#define readdir keypaint_readdir
#define closedir keypaint_closedir
#define dirfd keypaint_dirfd

// Ctrl+C's handler, as much of sigaction as the program uses.
struct keypaint_sigaction {
    void (*sa_handler)(int);
    unsigned long sa_mask;
    int sa_flags;
};
int keypaint_sigaction(int signal, const struct keypaint_sigaction* action,
                       struct keypaint_sigaction* previous);
inline int keypaint_sigemptyset(unsigned long* set) {
    *set = 0;
    return 0;
}
#define sigaction keypaint_sigaction
#define sigemptyset keypaint_sigemptyset
#define SA_RESTART 0
#pragma GCC diagnostic pop

#endif
