// Files written whole or not at all: new files never replace one, replaced files change in one
// step, and every failure (no folder, a file for a folder, a
// read-only folder, a full disk) says why and leaves no half-written file behind.
#include "platform/files/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Used as both user and group id by the forked child in the read-only folder cases, the only place
// the tests change identity.
constexpr uid_t Nobody = 65534;

// A view without a copy: the string has to outlive every use of the span. In a call such as
// WriteNewFile(path, Bytes("first")) the temporary string lasts until the whole expression ends,
// but a span kept in a variable from such a call would dangle.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Every name in the folder, sorted: temporary files left behind show up here.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    // The iterator gives entries in no fixed order and throws if the folder cannot be opened,
    // which fails the test. It does not go into subfolders, so a folder with content counts as one
    // name.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A disk with `diskRoom` bytes left: the write that reaches it is cut short, the next fails.
std::size_t diskRoom = 0;
// Takes the place of write(2) where a test passes it in. With room for 10 and 1000 bytes to write,
// the first call writes 10 and returns 10, and the next returns -1 with ENOSPC. The room is a
// global because a plain function pointer carries no state, so it must be set again before every
// use.
ssize_t WriteToFullDisk(int fd, const void* data, std::size_t size) {
    if (diskRoom == 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t n = ::write(fd, data, std::min(size, diskRoom));
    // A failed write returns -1, which as a size_t would wrap and make the room grow, so only real
    // progress is subtracted.
    if (n > 0) diskRoom -= static_cast<std::size_t>(n);
    return n;
}

TEST(SafeFile, ANewFileNeverReplacesOne) {
    const TempFolder folder;
    const std::string path = folder / "picture.png";
    ASSERT_TRUE(WriteNewFile(path, Bytes("first")));
    EXPECT_EQ(ReadFile(path), "first");

    const FileResult again = WriteNewFile(path, Bytes("second"));
    EXPECT_FALSE(again);
    EXPECT_EQ(again.Errno, EEXIST);
    EXPECT_EQ(again.Error, "cannot create '" + path + "': " + std::strerror(EEXIST));
    EXPECT_EQ(ReadFile(path), "first");
    // The refused second write must clean up after itself as well: one name in the folder means no
    // temporary file stayed.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"picture.png"});
}

TEST(SafeFile, AReplacedFileChangesWholeAndLeavesNoTemporaryFile) {
    const TempFolder folder;
    const std::string path = folder / "font.jhf";
    ASSERT_TRUE(ReplaceFile(path, Bytes("made")));
    EXPECT_EQ(ReadFile(path), "made");
    ASSERT_TRUE(ReplaceFile(path, Bytes("made again, and longer")));
    EXPECT_EQ(ReadFile(path), "made again, and longer");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"font.jhf"});

    // Until Commit the old file is what the path shows; dropped, the new one never appears.
    {
        // Commit is deliberately left out: the closing brace destroys the object, and that alone
        // has to discard the new bytes.
        OutputFile file(path, FileMode::Replace);
        ASSERT_TRUE(file.Write(std::string_view("half")));
        EXPECT_EQ(ReadFile(path), "made again, and longer");
    }
    EXPECT_EQ(ReadFile(path), "made again, and longer");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"font.jhf"});
}

TEST(SafeFile, AFileDroppedBeforeCommitIsGone) {
    const TempFolder folder;
    {
        OutputFile file(folder / "new.png", FileMode::CreateNew);
        ASSERT_TRUE(file.Write(std::string_view("half a picture")));
        // A kill now would leave no torn picture under the name.
        EXPECT_FALSE(fs::exists(folder.Path() / "new.png"));
    }
    EXPECT_TRUE(Names(folder.Path()).empty());
}

// The places a file cannot be written, for each way of writing one. Nothing may be left there,
// and a file that was replaced keeps its old bytes.
TEST(SafeFile, AFolderThatCannotTakeTheFileSaysWhy) {
    const TempFolder folder;
    fs::create_directory(folder.Path() / "read-only");
    WriteFile(folder / "read-only/kept.keys", "old");
    // Without write permission no entry can be added, yet the folder can still be listed and
    // entered, which the checks at the end rely on. The kept file therefore has to be written
    // before this line.
    fs::permissions(folder.Path() / "read-only", fs::perms(0555));
    fs::permissions(folder.Path(), fs::perms(0755));  // so that "nobody" can reach it
    WriteFile(folder / "a-file", "not a folder");

    const struct {
        const char* name;
        std::string path;
        int error;
    } places[] = {
        {"missing folder", folder / "no-such-folder/file", ENOENT},
        {"folder is a file", folder / "a-file/file", ENOTDIR},
        {"read-only folder", folder / "read-only/new.keys", EACCES},
    };
    const struct {
        const char* name;
        FileMode mode;
        const char* verb;
    } modes[] = {
        {"new", FileMode::CreateNew, "cannot create"},
        {"replace", FileMode::Replace, "cannot write"},
    };
    for (const auto& place : places) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(std::string(place.name) + ", " + mode.name);
            // Root passes over permission bits, so the EACCES row would succeed for it. The
            // missing folder and the file used as a folder fail for root too and need no child.
            const bool asNobody = place.error == EACCES && ::geteuid() == 0;
            if (!asNobody) {
                OutputFile file(place.path, mode.mode);
                // Write already reports failure, and Commit afterwards must still give the first
                // error with its errno and message, so a caller may check Commit alone.
                EXPECT_FALSE(file.Write(std::string_view("bytes")));
                const FileResult result = file.Commit();
                EXPECT_EQ(result.Errno, place.error);
                EXPECT_EQ(result.Error, std::string(mode.verb) + " '" + place.path +
                                            "': " + std::strerror(place.error));
            } else {
                // root writes into any folder: try it as a user the folder refuses.
                const pid_t child = ::fork();
                ASSERT_GE(child, 0);
                // The child answers through its exit status, which holds errno values this small
                // but no message, so the text goes unchecked here. It leaves by _exit so that
                // neither the TempFolder destructor nor the test framework's shutdown runs a
                // second time.
                if (child == 0) {
                    // The group goes first: once the user id is given up, the process may no
                    // longer change its group. 255 keeps a failed switch apart from the expected
                    // EACCES.
                    if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) ::_exit(255);
                    OutputFile file(place.path, mode.mode);
                    file.Write(std::string_view("bytes"));
                    ::_exit(file.Commit().Errno);
                }
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                // Only a child that exited by itself has an exit status; one killed by a signal
                // has none to compare.
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status), place.error);
            }
        }
    }
    EXPECT_EQ(ReadFile(folder / "read-only/kept.keys"), "old");
    EXPECT_EQ(Names(folder.Path() / "read-only"), std::vector<std::string>{"kept.keys"});
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"a-file", "read-only"}));
}

TEST(SafeFile, AFullDiskLeavesNoHalfWrittenFile) {
    const TempFolder folder;
    const std::string picture = folder / "picture.png";
    const std::string font = folder / "font.jhf";
    WriteFile(font, "the old font");
    const std::string big(1000, 'x');

    // No room fails on the first write, 10 gives a short write and then a failure, and 999 falls
    // one byte short of the 1000.
    for (const std::size_t room : {std::size_t(0), std::size_t(10), std::size_t(999)}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        diskRoom = room;
        const FileResult created = WriteNewFile(picture, Bytes(big), WriteToFullDisk);
        EXPECT_EQ(created.Errno, ENOSPC);
        // The message says "write", not "create" as for an existing name: here the failure comes
        // while the bytes are going out.
        EXPECT_EQ(created.Error, "cannot write '" + picture + "': " + std::strerror(ENOSPC));
        // The failed create has used the room up, so it is filled again for the replace.
        diskRoom = room;
        const FileResult replaced = ReplaceFile(font, Bytes(big), WriteToFullDisk);
        EXPECT_EQ(replaced.Errno, ENOSPC);
        EXPECT_EQ(ReadFile(font), "the old font");
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"font.jhf"});
    }
}

TEST(SafeFile, ACutFileKeepsItsBeginningAsItWasAndTheTailWholeOrNotAtAll) {
    const std::string text = "# a comment\nSpace r*3\nEsc*2 y\n";
    // The two lines before it take 12 and 10 bytes, so the cut is at 22 of 30.
    const std::size_t quit = text.find("Esc");
    const struct {
        const char* name;
        std::uint64_t length;
        const char* tail;
        std::size_t room;  // on the disk; SIZE_MAX: plenty
        const char* error;
        std::string kept;
    } rows[] = {
        {"at a word", quit, "", SIZE_MAX, "", text.substr(0, quit)},
        {"with words after it", quit, "Esc\n", SIZE_MAX, "", text.substr(0, quit) + "Esc\n"},
        {"to nothing", 0, "", SIZE_MAX, "", ""},
        {"the tail cut short by a full disk", quit, "Esc Esc\n", 3, "cannot write",
         text.substr(0, quit)},
        {"no room for the tail", quit, "Esc\n", 0, "cannot write", text.substr(0, quit)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const TempFolder folder;
        const std::string path = folder / "s.keys";
        WriteFile(path, text);
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Read to its end first, as a resume does: the tail goes at the cut, not after a hole.
        std::string read(text.size(), '\0');
        // This leaves the offset at 30. After a cut to 22, a tail written there would follow eight
        // zero bytes.
        ASSERT_EQ(::read(fd, read.data(), read.size()), static_cast<ssize_t>(text.size()));
        diskRoom = row.room;
        // In the row with room for 3, "Esc" reaches the file before the disk is full, and those
        // bytes must be taken off again to get back to 22.
        const FileResult cut = CutFile(fd, path, row.length, row.tail,
                                       row.room == SIZE_MAX ? nullptr : WriteToFullDisk);
        ::close(fd);
        EXPECT_EQ(static_cast<bool>(cut), *row.error == '\0') << cut.Error;
        // Every string starts with the empty one, so this tells something only for the failing
        // rows; success is checked by the line before.
        EXPECT_TRUE(cut.Error.starts_with(row.error)) << cut.Error;
        EXPECT_EQ(ReadFile(path), row.kept);
        EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"s.keys"});
    }
}

TEST(SafeFile, PrivateFilesAndFoldersAreTheOwnersAloneWhateverTheUmask) {
    // A umask only takes bits away: under 0277 a folder asked for as 0700 would come out as 0500,
    // and under 0777 with no bits at all, so the modes have to be set explicitly.
    for (const mode_t umask : {mode_t{0}, mode_t{0277}, mode_t{0777}}) {
        SCOPED_TRACE("umask " + std::to_string(umask));
        TempFolder temp;
        const std::string top = temp / "state";
        const std::string folder = top + "/keypaint/sessions";
        // The umask belongs to the whole process. Results are only collected until it is restored,
        // since an ASSERT returning early would leave it changed for later tests.
        const mode_t saved = ::umask(umask);
        const std::string made = MakePrivateFolder(folder);
        OutputFile replaced(folder + "/cache", FileMode::ReplacePrivate);
        replaced.Write("history");
        const FileResult committed = replaced.Commit();
        ::umask(saved);
        ASSERT_EQ(made, "");
        EXPECT_TRUE(committed) << committed.Error;
        // The parent folders made on the way must be private too, not just the last one.
        for (const std::string& f : {top, top + "/keypaint", folder})
            EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_all) << f;
        EXPECT_EQ(fs::status(folder + "/cache").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

}  // namespace
