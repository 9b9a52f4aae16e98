// A folder's names for opendir and readdir, through FindFirstFileW, in UTF-8.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/windows/utf16.h"

struct keypaint_dir {
    HANDLE Find = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW Found{};
    bool Waiting = true;  // Found holds a name readdir has not given yet
    int Fd = -1;          // the folder itself, for dirfd
    keypaint_dirent Entry{};
};

keypaint_dir* keypaint_opendir(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return nullptr;
    auto* folder = new keypaint_dir;
    folder->Fd = fd;
    folder->Find = FindFirstFileW(Utf16(std::string(path) + "/*").c_str(), &folder->Found);
    if (folder->Find == INVALID_HANDLE_VALUE) {
        const int error = GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : FailFromLastError();
        folder->Waiting = false;
        if (error != 0) {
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

int keypaint_dirfd(keypaint_dir* folder) {
    return folder->Fd;
}
