// The Recycle Bin, where Windows' own Delete puts a file: SHFileOperationW with FOF_ALLOWUNDO
// moves it there whole (Explorer lists it and can restore it), with no dialog and no question.
// A file the Recycle Bin cannot take (a network drive, a removable disk without one) is left
// where it was rather than deleted: FOF_WANTNUKEWARNING makes that a refusal.
#include <windows.h>
// windows.h first: the shell's headers build on it.
#include <shellapi.h>

#include "platform/files/trash.h"
#include "platform/windows/utf16.h"

std::string HomeTrashFolder() {
    return "the Recycle Bin";
}

TrashResult MoveToTrash(const std::string& path, const std::string&, const std::tm&,
                        const TrashCalls&) {
    TrashResult result;
    wchar_t full[MAX_PATH * 4];
    const std::wstring wide = Utf16(path);
    const DWORD n = GetFullPathNameW(wide.c_str(), MAX_PATH * 4, full, nullptr);
    if (n == 0 || n >= MAX_PATH * 4 || GetFileAttributesW(full) == INVALID_FILE_ATTRIBUTES) {
        result.Error = "cannot find '" + path + "'";
        return result;
    }
    // The shell takes a list of names, each ended by a NUL and the list by a second one.
    std::wstring from(full, n);
    from.push_back(L'\0');
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags =
        FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT | FOF_WANTNUKEWARNING;
    const int failed = SHFileOperationW(&operation);
    if (failed != 0 || operation.fAnyOperationsAborted) {
        result.Error = "cannot move '" + path + "' into the Recycle Bin (error " +
                       std::to_string(failed) + ")";
        return result;
    }
    result.Trashed = "the Recycle Bin";
    return result;
}

// The Recycle Bin puts back what it holds itself (its Restore), where the file came from; a
// program has no plain call for it, so the screen says where to go instead.
std::string PutBackFromTrash(const TrashResult&, const std::string&, const TrashCalls&) {
    return "it is in the Recycle Bin, whose Restore puts it back";
}
