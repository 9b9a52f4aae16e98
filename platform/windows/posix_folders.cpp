// A folder's names for opendir and readdir, through FindFirstFileW, in UTF-8.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/windows/utf16.h"

// Owns both the search handle and the descriptor until keypaint_closedir. FindFirstFileW delivers
// a name while opening, so Waiting holds it back for the first readdir.
struct keypaint_dir {
    HANDLE Find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW Found{};
    bool Waiting = true;  // Found holds a name readdir has not given yet
    int Fd = -1;          // the folder itself, for dirfd
    keypaint_dirent Entry{};
};

keypaint_dir* keypaint_opendir(const char* path) {
    // Opening the folder first gives the right errno for a missing path or a plain file.
    const int fd = open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    auto* folder = new keypaint_dir;
    folder->Fd = fd;
    folder->Find = FindFirstFileW(Utf16(std::string(path) + "/*").c_str(), &folder->Found);
    if (folder->Find == INVALID_HANDLE_VALUE) {
        // No match at all means an empty folder, which opens normally and lists nothing.
        const int error = GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : FailFromLastError();
        folder->Waiting = false;
        if (error != 0) {
            // Closing can change errno, so the reason for the failure is kept across it.
            const int saved = errno;
            keypaint_closedir(folder);
            errno = saved;
            return nullptr;
        }
    }
    return folder;
}

keypaint_dirent* keypaint_readdir(keypaint_dir* folder) {
    if (!folder->Waiting) {
        if (folder->Find == INVALID_HANDLE_VALUE || !FindNextFileW(folder->Find, &folder->Found))
            return nullptr;
    }
    folder->Waiting = false;
    const std::string name = Utf8(folder->Found.cFileName);
    // A name of at most 259 UTF-16 units takes up to 777 bytes in UTF-8, so it fits. The next call
    // overwrites Entry.
    const std::size_t n = std::min(name.size(), sizeof folder->Entry.d_name - 1);
    std::memcpy(folder->Entry.d_name, name.data(), n);
    folder->Entry.d_name[n] = '\0';
    return &folder->Entry;
}

int keypaint_closedir(keypaint_dir* folder) {
    if (folder->Find != INVALID_HANDLE_VALUE) FindClose(folder->Find);
    if (folder->Fd >= 0) ::close(folder->Fd);
    delete folder;
    return 0;
}

char* mkdtemp(char* pattern) {
    const std::size_t size = std::strlen(pattern);
    if (size < 6 || std::strcmp(pattern + size - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static unsigned long long counter = GetTickCount64() ^ GetCurrentProcessId();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned long long n = ++counter * 6364136223846793005ULL + GetCurrentProcessId();
        // Writes n in base 36, lowest digit first: 38 gives "cbaaaa".
        for (std::size_t i = size - 6; i < size; ++i, n /= 36) pattern[i] = Letters[n % 36];
        if (CreateDirectoryW(Utf16(pattern).c_str(), nullptr)) return pattern;
        // Only a taken name is worth another try.
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            FailFromLastError();
            return nullptr;
        }
    }
    errno = EEXIST;
    return nullptr;
}

int keypaint_dirfd(keypaint_dir* folder) {
    // The folder still owns the descriptor, so callers must not close it.
    return folder->Fd;
}
