// The file calls of posix.h over Win32 (see there for what each keeps of its POSIX meaning).
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/windows/utf16.h"

namespace {

// Windows checks sharing both ways, so an open that left out write or delete sharing would stop
// others writing, renaming or removing the file meanwhile.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The byte flock locks: far past the end of any file the program writes.
constexpr DWORD LockOffsetLow = 0xFFFFFFFE;
// With the low half this makes offset 0x7FFFFFFFFFFFFFFE, one below the largest signed 64-bit
// offset.
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF;

// The descriptor still owns the handle, so callers must not close it. A bad descriptor gives
// INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Only this exact name is mapped. Calls that use Utf16 directly, such as keypaint_rename and link,
// do not map it.
std::wstring WidePath(const char* path) {
    if (std::strcmp(path, "/dev/null") == 0) return L"NUL";
    return Utf16(path);
}

// The two halves join into one 64-bit count of ticks. 116444736000000000 ticks are 11644473600 s,
// which gives 0, the start of 1970.
time_t UnixTime(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    // FILETIME counts 100 ns steps from 1601; the Unix epoch is 11644473600 s later.
    return static_cast<time_t>(ticks / 10000000 - 11644473600LL);
}

// The part of a second that UnixTime drops. A remainder of 1234567 ticks gives 123456700 ns.
long Nanoseconds(const FILETIME& time) {
    const std::uint64_t ticks = (std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    return static_cast<long>(ticks % 10000000 * 100);
}

// Fills the record from an open handle, which stays the caller's to close. Devices and pipes have
// no file index or times, so they return early with those fields left at zero.
int Describe(HANDLE file, struct keypaint_stat* info) {
    *info = {};
    switch (GetFileType(file)) {
        case FILE_TYPE_CHAR:
            info->st_mode = S_IFCHR | 0600;
            info->st_nlink = 1;
            return 0;
        case FILE_TYPE_PIPE:
            info->st_mode = _S_IFIFO | 0600;
            info->st_nlink = 1;
            return 0;
        case FILE_TYPE_DISK:
            break;
        default:
            return FailFromLastError();
    }
    BY_HANDLE_FILE_INFORMATION about{};
    if (!GetFileInformationByHandle(file, &about)) return FailFromLastError();
    const DWORD attributes = about.dwFileAttributes;
    // A link to a folder carries the directory attribute too, so the link test has to come first
    // or lstat would call it a folder.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        info->st_mode = S_IFLNK | 0600;
    else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        info->st_mode = S_IFDIR | 0700;
    else
        info->st_mode = S_IFREG | ((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0400 : 0600);
    info->st_dev = about.dwVolumeSerialNumber;
    // The index is unique only within one volume, so two paths name the same file only when st_dev
    // matches as well.
    info->st_ino = (std::uint64_t{about.nFileIndexHigh} << 32) | about.nFileIndexLow;
    info->st_nlink = about.nNumberOfLinks;
    info->st_size =
        static_cast<std::int64_t>((std::uint64_t{about.nFileSizeHigh} << 32) | about.nFileSizeLow);
    info->st_atime = UnixTime(about.ftLastAccessTime);
    info->st_mtime = UnixTime(about.ftLastWriteTime);
    info->st_ctime = UnixTime(about.ftCreationTime);
    info->st_mtim = {info->st_mtime, Nanoseconds(about.ftLastWriteTime)};
    return 0;
}

// Opens the path just long enough to describe it. Backup semantics let CreateFileW open a folder,
// and the reparse flag opens a link itself instead of its target. Asking for attributes alone
// needs no right to read the contents.
int StatPath(const char* path, struct keypaint_stat* info, bool follow) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE file = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                    OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return FailFromLastError();
    const int result = Describe(file, info);
    CloseHandle(file);
    return result;
}

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether a folder named on the way to `path` is a file, which Windows calls a missing path.
bool UnderAFile(std::wstring path) {
    // Cuts one name off the end until something exists, and that decides. For "C:/a/b.txt/c" the
    // first cut leaves "C:/a/b.txt"; if that is a file the answer is true. Running out of
    // separators, or reaching one at the very start, gives false.
    for (;;) {
        const std::size_t slash = path.find_last_of(L"/\\");
        if (slash == std::wstring::npos || slash == 0) return false;
        path.resize(slash);
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }
}

// The path of the folder open on `fd`, for the calls that name a file inside it.
std::string FolderPath(int fd) {
    if (fd == AT_FDCWD) return ".";
    wchar_t path[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(HandleOf(fd), path, MAX_PATH * 4, 0);
    // When the buffer is too small the call returns the size it needs, so a large n is a failure
    // as much as 0 is. Callers take the empty string as a bad descriptor.
    if (n == 0 || n >= MAX_PATH * 4) return {};
    return ProgramPath({path, n});
}

}  // namespace

int keypaint_open(const char* path, int flags, int mode) {
    const std::wstring wide = WidePath(path);
    // O_RDONLY is 0, so it cannot be tested as a bit; the access bits are taken out and compared
    // whole.
    const int access = flags & (O_RDONLY | O_WRONLY | O_RDWR);
    // Checked before CreateFileW, which would open a plain file without complaint. A missing path
    // gives ENOENT, an existing file ENOTDIR.
    if ((flags & O_DIRECTORY) != 0 && !IsFolder(wide)) {
        errno = GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ? ENOENT : ENOTDIR;
        return -1;
    }
    DWORD desired = access == O_RDONLY   ? GENERIC_READ
                    : access == O_WRONLY ? GENERIC_WRITE
                                         : GENERIC_READ | GENERIC_WRITE;
    // With append access and no general write access, the system puts each write at the end of the
    // file, wherever the file position stands.
    if ((flags & O_APPEND) != 0) desired = (desired & ~GENERIC_WRITE) | FILE_APPEND_DATA;
    // The flags choose one disposition: O_CREAT with O_EXCL fails if the name is taken, O_CREAT
    // with O_TRUNC empties or creates, O_CREAT alone opens or creates, and O_TRUNC alone needs an
    // existing file.
    DWORD disposition = OPEN_EXISTING;
    if ((flags & O_CREAT) != 0 && (flags & O_EXCL) != 0)
        disposition = CREATE_NEW;
    else if ((flags & O_CREAT) != 0)
        disposition = (flags & O_TRUNC) != 0 ? CREATE_ALWAYS : OPEN_ALWAYS;
    else if ((flags & O_TRUNC) != 0)
        disposition = TRUNCATE_EXISTING;
    // Of the mode only the owner's write bit counts, and only with O_CREAT: 0444 asks for a
    // read-only file, 0600 for a normal one.
    DWORD attributes = (mode & 0200) == 0 && (flags & O_CREAT) != 0 ? FILE_ATTRIBUTE_READONLY
                                                                    : FILE_ATTRIBUTE_NORMAL;
    // Folders open only for reading, and then as POSIX has them: for fstat and for the names
    // inside.
    if (access == O_RDONLY) attributes |= FILE_FLAG_BACKUP_SEMANTICS;
    // The handle is then on the link itself, and keypaint_fstat reports it as S_IFLNK.
    if ((flags & O_NOFOLLOW) != 0) attributes |= FILE_FLAG_OPEN_REPARSE_POINT;
    const HANDLE file =
        CreateFileW(wide.c_str(), desired, ShareAll, nullptr, disposition, attributes, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Saved at once, because IsFolder and UnderAFile make Win32 calls of their own that can
        // replace it. Opening a folder for writing is refused as access denied, which becomes
        // EISDIR here.
        const DWORD error = GetLastError();
        errno = error == ERROR_ACCESS_DENIED && IsFolder(wide)      ? EISDIR
                : error == ERROR_PATH_NOT_FOUND && UnderAFile(wide) ? ENOTDIR
                                                                    : ErrnoFor(error);
        return -1;
    }
    // On success the descriptor takes over the handle, and closing it closes both. _O_BINARY keeps
    // the C library from turning "\n" into "\r\n" or back.
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(file), access | (flags & O_APPEND) | _O_BINARY);
    // No descriptor took the handle, so it is still ours and would leak if not closed here.
    if (fd < 0) {
        CloseHandle(file);
        errno = EMFILE;
    }
    return fd;
}

int openat(int folder, const char* name, int flags, int mode) {
    // A rooted path or one with a drive, such as "C:/x", does not depend on the folder. Testing
    // name[0] first keeps name[1] inside the string when the name is empty.
    if (folder == AT_FDCWD || name[0] == '/' || (name[0] != '\0' && name[1] == ':'))
        return open(name, flags, mode);
    // The folder's path is looked up from its descriptor on each call and joined with the name, so
    // "a.txt" in a folder at "C:/pics" opens "C:/pics/a.txt".
    const std::string base = FolderPath(folder);
    if (base.empty()) {
        errno = EBADF;
        return -1;
    }
    return open((base + "/" + name).c_str(), flags, mode);
}

int openat(int folder, const char* name, int flags) {
    return openat(folder, name, flags, 0666);
}

int unlinkat(int folder, const char* name, int) {
    if (folder == AT_FDCWD) return keypaint_unlink(name);
    const std::string base = FolderPath(folder);
    if (base.empty()) {
        errno = EBADF;
        return -1;
    }
    return keypaint_unlink((base + "/" + name).c_str());
}

int fsync(int fd) {
    const HANDLE file = HandleOf(fd);
    // Must come before the flush: ERROR_INVALID_HANDLE counts as success below, so a closed
    // descriptor would otherwise be reported as synced.
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    if (FlushFileBuffers(file)) return 0;
    // A folder or a file open only for reading has nothing of ours to flush: the rename that
    // put a name there went through with MOVEFILE_WRITE_THROUGH.
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_HANDLE ||
        error == ERROR_INVALID_FUNCTION)
        return 0;
    errno = ErrnoFor(error);
    return -1;
}

int fdatasync(int fd) {
    return fsync(fd);
}

int link(const char* from, const char* to) {
    // CreateHardLinkW takes the new name first, the reverse of link's order.
    if (CreateHardLinkW(Utf16(to).c_str(), Utf16(from).c_str(), nullptr)) return 0;
    return FailFromLastError();
}

int keypaint_rename(const char* from, const char* to) {
    if (MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return FailFromLastError();
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    // Only paths taken from the current folder are handled, and any flag but RENAME_NOREPLACE is
    // refused rather than ignored.
    if (fromFolder != AT_FDCWD || toFolder != AT_FDCWD || (flags & ~RENAME_NOREPLACE) != 0) {
        errno = EINVAL;
        return -1;
    }
    if ((flags & RENAME_NOREPLACE) == 0) return keypaint_rename(from, to);
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails (EXDEV) rather than copying.
    if (MoveFileExW(Utf16(from).c_str(), Utf16(to).c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    return FailFromLastError();
}

int keypaint_utime(const char* path, const struct utimbuf* times) {
    __utimbuf64 wide{};
    // Null times mean the present moment, and _wutime64 takes null the same way. It sets errno
    // itself, so GetLastError is not consulted.
    if (times != nullptr) wide = {times->actime, times->modtime};
    return _wutime64(Utf16(path).c_str(), times != nullptr ? &wide : nullptr);
}

// DeleteFileW does not remove folders, so a folder's path fails here.
int keypaint_unlink(const char* path) {
    if (DeleteFileW(Utf16(path).c_str())) return 0;
    return FailFromLastError();
}

// Tells only whether the path exists; the mode asked for is not looked at.
int keypaint_access(const char* path, int) {
    if (GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return 0;
    return FailFromLastError();
}

int keypaint_chmod(const char* path, int) {
    return keypaint_access(path, F_OK);
}

int fchmod(int fd, mode_t) {
    if (HandleOf(fd) != INVALID_HANDLE_VALUE) return 0;
    errno = EBADF;
    return -1;
}

int mkdir(const char* path, mode_t) {
    const std::wstring wide = Utf16(path);
    // A drive ("C:") or a share is there already, though CreateDirectoryW says no access.
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
        errno = EEXIST;
        return -1;
    }
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    return FailFromLastError();
}

ssize_t pwrite(int fd, const void* data, std::size_t size, off_t at) {
    // The 64-bit offset is split into two halves: 0x100000010 becomes OffsetHigh 1 and Offset
    // 0x10.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD written = 0;
    // Win32 counts bytes in 32 bits, so one call handles at most 0x40000000 (1 GiB). A larger
    // request is written in part, and the caller must go on from the count returned.
    const DWORD n = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (!WriteFile(HandleOf(fd), data, n, &written, &where)) return FailFromLastError();
    return static_cast<ssize_t>(written);
}

ssize_t pread(int fd, void* data, std::size_t size, off_t at) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(at));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(at) >> 32);
    DWORD got = 0;
    const DWORD n = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    // Reading at or past the end is an error to ReadFile when an offset is given, but POSIX
    // reports it as 0 bytes.
    if (!ReadFile(HandleOf(fd), data, n, &got, &where))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : FailFromLastError();
    return static_cast<ssize_t>(got);
}

int flock(int fd, int operation) {
    const HANDLE file = HandleOf(fd);
    OVERLAPPED where{};
    where.Offset = LockOffsetLow;
    where.OffsetHigh = LockOffsetHigh;
    // The unlock must name the same single byte as the lock did, which is why both share `where`.
    if ((operation & LOCK_UN) != 0) {
        if (UnlockFileEx(file, 0, 1, 0, &where)) return 0;
        return FailFromLastError();
    }
    // Without LOCK_EX the lock is shared, and without LOCK_NB the call waits until the lock is
    // free.
    DWORD flags = (operation & LOCK_EX) != 0 ? LOCKFILE_EXCLUSIVE_LOCK : 0;
    if ((operation & LOCK_NB) != 0) flags |= LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(file, flags, 0, 1, 0, &where)) return 0;
    const DWORD error = GetLastError();
    // A lock held elsewhere becomes EWOULDBLOCK, so a caller using LOCK_NB can tell "in use" from
    // a real failure.
    errno =
        error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? EWOULDBLOCK : ErrnoFor(error);
    return -1;
}

int keypaint_stat(const char* path, struct keypaint_stat* info) {
    return StatPath(path, info, true);
}

int lstat(const char* path, struct keypaint_stat* info) {
    return StatPath(path, info, false);
}

int keypaint_fstat(int fd, struct keypaint_stat* info) {
    const HANDLE file = HandleOf(fd);
    if (file == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    return Describe(file, info);
}

// The path must exist, since it is resolved by opening it. Links are followed, and the answer
// comes from the handle.
char* realpath(const char* path, char* resolved) {
    const HANDLE file = CreateFileW(WidePath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        FailFromLastError();
        return nullptr;
    }
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(file, full, MAX_PATH * 4, 0);
    CloseHandle(file);
    if (n == 0 || n >= MAX_PATH * 4) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    const std::string result = ProgramPath({full, n});
    // With no buffer given the result is allocated by _strdup, and the caller must free it. A
    // buffer that is given must hold at least MAX_PATH bytes, because its last one is written
    // every time.
    if (resolved == nullptr) return _strdup(result.c_str());
    std::memcpy(resolved, result.c_str(), std::min<std::size_t>(result.size() + 1, MAX_PATH));
    resolved[MAX_PATH - 1] = '\0';
    return resolved;
}

ssize_t readlink(const char* path, char* out, std::size_t size) {
    // Only the link Linux keeps to the running program: here the module's own file name.
    if (std::strcmp(path, "/proc/self/exe") != 0) {
        errno = EINVAL;
        return -1;
    }
    wchar_t module[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH * 4);
    if (n == 0 || n >= MAX_PATH * 4) return FailFromLastError();
    const std::string result = ProgramPath({module, n});
    // As with POSIX readlink, no terminating zero is added and a small buffer gets only the start,
    // so the caller must use the returned count.
    const std::size_t copied = std::min(result.size(), size);
    std::memcpy(out, result.data(), copied);
    return static_cast<ssize_t>(copied);
}

int keypaint_sigaction(int signal, const struct keypaint_sigaction* action,
                       struct keypaint_sigaction* previous) {
    void (*handler)(int) = action != nullptr ? action->sa_handler : SIG_DFL;
    // signal() reveals the old handler only by installing another. A call with no action therefore
    // sets the default for a moment and puts the old handler back below.
    void (*was)(int) = ::signal(signal, handler);
    if (was == SIG_ERR) return -1;
    if (action == nullptr) ::signal(signal, was);
    if (previous != nullptr) *previous = {was, 0, 0};
    return 0;
}
