// The Windows file layer (platform/windows/) as the program uses it: the journal's lock, the
// replace that never leaves half a file, the Recycle Bin, and paths with letters beyond ASCII.
#include <gtest/gtest.h>
#include <windows.h>
#undef ReplaceFile  // Windows' own, which would take the name of the program's

#include <cerrno>
#include <ctime>
#include <string>

#include "core/history_file.h"
#include "platform/devices/sdl/screenshot.h"
#include "platform/files/bounded_read.h"
#include "platform/files/safe_file.h"
#include "platform/files/trash.h"
#include "platform/journal/journal.h"
#include "platform/journal/sessions.h"
#include "platform/windows/known_folders.h"
#include "platform/windows/utf16.h"
#include "tests/temp_folder.h"

namespace {

std::string Read(const std::string& path) {
    std::string text;
    EXPECT_TRUE(ReadBounded(path, 1 << 20, FileKinds::RegularOnly, text)) << path;
    return text;
}

bool ExistsWide(const std::string& path) {
    return GetFileAttributesW(Utf16(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The number of names in `folder` other than . and ..
int NamesIn(const std::string& folder) {
    int n = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ++n;
    }
    ::closedir(dir);
    return n;
}

// Sessions, the undo history and the small pictures under %LOCALAPPDATA%\keypaint, pictures
// in the user's Pictures: Windows' own paths, with forward slashes as the program writes them.
TEST(WindowsFiles, TheUsersFoldersAreWindowsKnownFolders) {
    const std::string local = LocalAppDataFolder();
    ASSERT_EQ(local.substr(1, 2), ":/") << local;
    EXPECT_EQ(local.find('\\'), std::string::npos);
    EXPECT_EQ(JournalFolder(), local + "/keypaint");
    EXPECT_EQ(SessionsFolder(JournalFolder()), local + "/keypaint/sessions");
    EXPECT_EQ(HistoryCacheFolder(), local + "/keypaint/history");
    const std::string pictures = PicturesFolder(UserFoldersFromEnvironment());
    EXPECT_EQ(pictures, PicturesKnownFolder());
    EXPECT_EQ(pictures.substr(1, 2), ":/") << pictures;
}

TEST(WindowsFiles, SecondOpenOfALockedJournalIsRefusedButReadersStillRead) {
    TempFolder folder;
    const std::string path = folder / "session.keys";
    int error = 0;
    const int fd = OpenJournalFile(path, true, error);
    ASSERT_GE(fd, 0) << std::strerror(error);
    ASSERT_EQ(::pwrite(fd, "abc\n", 4, 0), 4);
    int second = 0;
    EXPECT_LT(OpenJournalFile(path, false, second), 0);
    EXPECT_EQ(second, EWOULDBLOCK);
    // The lock covers no byte of the journal itself: the Pictures screen still reads it.
    EXPECT_EQ(Read(path), "abc\n");
    ::close(fd);
    const int again = OpenJournalFile(path, false, error);
    EXPECT_GE(again, 0) << "the lock goes with the descriptor";
    if (again >= 0) ::close(again);
}

// Windows refuses to replace a file that another handle has open (MoveFileExW says access
// denied, on NTFS as under Wine): the replace then fails whole, and works once it is closed.
TEST(WindowsFiles, ReplaceIsWholeOrNothingEvenOverAFileOpenForReading) {
    TempFolder folder;
    const std::string path = folder / "picture.png";
    const std::string before = "the old picture", after = "the new picture, longer";
    const auto bytes = [](const std::string& text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    ASSERT_TRUE(WriteNewFile(path, bytes(before)));
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const FileResult whileOpen = ReplaceFile(path, bytes(after));
    ::close(reader);
    EXPECT_EQ(Read(path), whileOpen ? after : before) << whileOpen.Error;
    EXPECT_EQ(NamesIn(folder.Path().string()), 1) << "no temporary file is left beside it";
    const FileResult replaced = ReplaceFile(path, bytes(after));
    EXPECT_TRUE(replaced) << replaced.Error;
    EXPECT_EQ(Read(path), after);
    EXPECT_EQ(NamesIn(folder.Path().string()), 1);
    // A new file never replaces one.
    const FileResult taken = WriteNewFile(path, {});
    EXPECT_FALSE(taken);
    EXPECT_EQ(taken.Errno, EEXIST);
    EXPECT_EQ(Read(path), after);
}

TEST(WindowsFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "kept.txt";
    const std::string before = "kept";
    ASSERT_TRUE(
        ReplaceFile(path, {reinterpret_cast<const std::uint8_t*>(before.data()), before.size()}));
    const WriteCall full = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    const FileResult failed =
        ReplaceFile(path, {reinterpret_cast<const std::uint8_t*>("x"), 1}, full);
    EXPECT_EQ(failed.Errno, ENOSPC);
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(NamesIn(folder.Path().string()), 1);
}

// Wine's Recycle Bin is the desktop's trash of the machine it runs on (freedesktop.org's, in
// $XDG_DATA_HOME/Trash, which windows_test.sh points into the build).
TEST(WindowsFiles, DeleteMovesTheFileToTheRecycleBin) {
    TempFolder folder;
    const std::string path = folder / "2026-12-25-100803.keys";
    ASSERT_TRUE(WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>("K a\n"), 4}));
    const TrashResult trashed = MoveToTrash(path, HomeTrashFolder(), Now());
    ASSERT_TRUE(trashed) << trashed.Error;
    EXPECT_FALSE(ExistsWide(path));
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr) {
        EXPECT_TRUE(ExistsWide("Z:" + std::string(data) + "/Trash/files/2026-12-25-100803.keys"));
    }
    const TrashResult missing = MoveToTrash(path, HomeTrashFolder(), Now());
    EXPECT_FALSE(missing);
}

// A path as a Windows user types it, with backslashes: the temporary file goes beside it, in
// the same folder, not into the current one under a name Windows refuses.
TEST(WindowsFiles, BackslashedPathsAreWrittenInTheirOwnFolder) {
    TempFolder folder;
    std::string path = folder / "picture.png";
    for (char& c : path)
        if (c == '/') c = '\\';
    for (const FileMode mode : {FileMode::CreateNew, FileMode::Replace}) {
        OutputFile file(path, mode);
        EXPECT_TRUE(file.Write(std::string_view("png")));
        const FileResult written = file.Commit();
        EXPECT_TRUE(written) << written.Error;
    }
    EXPECT_EQ(Read(folder / "picture.png"), "png");
    EXPECT_EQ(NamesIn(folder.Path().string()), 1);
}

// Windows calls a path through a file a missing path; the program says what POSIX says.
TEST(WindowsFiles, AFolderThatIsAFileIsNotAFolder) {
    TempFolder folder;
    ASSERT_TRUE(WriteNewFile(folder / "a-file", {}));
    for (const FileMode mode : {FileMode::CreateNew, FileMode::Replace}) {
        OutputFile file(folder / "a-file/inside.png", mode);
        EXPECT_EQ(file.Commit().Errno, ENOTDIR);
    }
    OutputFile missing(folder / "no-folder/inside.png", FileMode::CreateNew);
    EXPECT_EQ(missing.Commit().Errno, ENOENT);
}

TEST(WindowsFiles, PathsBeyondAsciiAreWrittenReadListedAndLocked) {
    TempFolder base;
    // A user named Zoë Łukasiewicz-田中: the folder as Windows stores it, in UTF-16.
    const std::string folder = base / "Zo\u00eb \u0141ukasiewicz-\u7530\u4e2d/sessions";
    ASSERT_EQ(MakePrivateFolder(folder), "");
    const std::string path = folder + "/2026-12-25-100803.keys";
    ASSERT_TRUE(WriteNewFile(path, {reinterpret_cast<const std::uint8_t*>("K a\n"), 4}));
    EXPECT_TRUE(ExistsWide(path));
    const std::wstring wide = Utf16(path);
    EXPECT_NE(wide.find(L"Zo\u00eb \u0141ukasiewicz-\u7530\u4e2d"), std::wstring::npos);
    EXPECT_EQ(Read(path), "K a\n");
    const std::vector<KeptSession> sessions = ListSessions(folder, false);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].Path, path);
    EXPECT_EQ(sessions[0].Started, "2026-12-25 10:08:03");
    int error = 0;
    const int fd = OpenJournalFile(path, false, error);
    ASSERT_GE(fd, 0) << std::strerror(error);
    EXPECT_LT(OpenJournalFile(path, false, error), 0);
    ::close(fd);
    char* full = ::realpath(path.c_str(), nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(std::string(full).ends_with("\u7530\u4e2d/sessions/2026-12-25-100803.keys"))
        << full;
    std::free(full);
}

}  // namespace
