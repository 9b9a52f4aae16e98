/*
 * Converts text between UTF-8 and UTF-16, and turns Win32 paths and error codes into the forms the
 * POSIX-style calls return. Both converters ask the system for the length, then fill a string of
 * that size. FailFromLastError reads the thread's last error, so it must run before another Win32
 * call can replace it.
 */
#include "platform/windows/utf16.h"

#include <windows.h>

#include <cerrno>

std::wstring Utf16(std::string_view utf8) {
    // The conversion call treats a length of 0 as an error, so empty text returns early.
    if (utf8.empty()) return {};
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
    return out;
}

std::string Utf8(std::wstring_view utf16) {
    if (utf16.empty()) return {};
    const int size = static_cast<int>(utf16.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string ProgramPath(std::wstring_view path) {
    // Tested before the shorter prefix, which it also begins with. "\\?\UNC\server\share" loses 8
    // characters and becomes "//server/share".
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        path.remove_prefix(8);
        return "//" + ProgramPath(path);
    }
    if (path.starts_with(L"\\\\?\\")) path.remove_prefix(4);
    std::string out = Utf8(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

int ErrnoFor(unsigned long error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return EEXIST;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EWOULDBLOCK;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return ENOTSUP;
        // Any code not listed becomes EIO, so a failure still sets a nonzero errno.
        default:
            return EIO;
    }
}

int FailFromLastError() {
    errno = ErrnoFor(GetLastError());
    return -1;
}
