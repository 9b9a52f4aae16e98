// The desktop's trash: what a .trashinfo says, the names files are given there, and that every
// way the trash can refuse a file (another file system, a full disk, a folder that is not one)
// leaves the file where it was and no .trashinfo behind.
#include "platform/files/trash.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::tm Christmas() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 25;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    return t;
}

int InfoFiles(const std::string& trash) {
    int n = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(trash + "/info", ignored)) {
        (void)entry;
        ++n;
    }
    return n;
}

TEST(Trash, TheInfoNamesThePathPercentEncodedAndTheLocalDate) {
    const struct {
        const char* path;
        const char* encoded;
    } rows[] = {
        {"/home/me/2026-12-25-100803.keys", "/home/me/2026-12-25-100803.keys"},
        {"/home/me/my pictures/a~b_c.keys", "/home/me/my%20pictures/a~b_c.keys"},
        {"/tmp/\xC3\xA4%#?&=+.keys", "/tmp/%C3%A4%25%23%3F%26%3D%2B.keys"},
        {"/x/line\nbreak", "/x/line%0Abreak"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(PercentEncodePath(row.path), row.encoded);
    }
    EXPECT_EQ(TrashInfoText("/home/me/a b.keys", Christmas()),
              "[Trash Info]\nPath=/home/me/a%20b.keys\nDeletionDate=2026-12-25T09:05:03\n");
}

TEST(Trash, EachFileGetsANameOfItsOwnAndItsInfo) {
    TempFolder temp;
    const std::string trash = temp / "Trash";
    const std::string names[] = {"x.keys", "x.2.keys", "x.3.keys"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(names[i]);
        const std::string folder = temp / ("from" + std::to_string(i));
        fs::create_directory(folder);
        const std::string path = folder + "/x.keys";
        WriteFile(path, "keys " + std::to_string(i));
        const TrashResult result = MoveToTrash(path, trash, Christmas());
        ASSERT_TRUE(result) << result.Error;
        EXPECT_EQ(result.Trashed, trash + "/files/" + names[i]);
        EXPECT_EQ(result.Info, trash + "/info/" + names[i] + ".trashinfo");
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(ReadFile(result.Trashed), "keys " + std::to_string(i));
        EXPECT_EQ(ReadFile(result.Info), "[Trash Info]\nPath=" + fs::canonical(folder).string() +
                                             "/x.keys\nDeletionDate=2026-12-25T09:05:03\n");
    }
    struct stat info {};
    ASSERT_EQ(::stat((trash + "/files").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file left in files/ without its info still owns its name: it is never replaced.
    WriteFile(trash + "/files/y.keys", "someone else's");
    WriteFile(temp / "y.keys", "mine");
    const TrashResult result = MoveToTrash(temp / "y.keys", trash, Christmas());
    ASSERT_TRUE(result) << result.Error;
    EXPECT_EQ(result.Trashed, trash + "/files/y.2.keys");
    EXPECT_EQ(ReadFile(trash + "/files/y.keys"), "someone else's");
    EXPECT_FALSE(fs::exists(trash + "/info/y.keys.trashinfo"));
}

int CrossesFileSystems(const char*, const char*) {
    errno = EXDEV;
    return -1;
}

ssize_t DiskFull(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(Trash, ATrashThatCannotTakeTheFileLeavesItWhereItWas) {
    TempFolder temp;
    fs::create_directories(temp / "NotAFolder");
    WriteFile(temp / "NotAFolder/info", "a file where the folder belongs");
    const struct {
        const char* name;
        std::string trash;
        TrashCalls calls;
        const char* says;
    } rows[] = {
        {"a rename that says the trash is on another file system",
         temp / "Trash",
         {CrossesFileSystems, nullptr},
         "is on another file system"},
        {"a full disk", temp / "Trash", {nullptr, DiskFull}, "No space left on device"},
        {"info is a file", temp / "NotAFolder", {}, "is not a folder"},
        {"no home", "", {}, "no home folder"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = temp / "session.keys";
        WriteFile(path, "Space r r Right");
        const TrashResult result = MoveToTrash(path, row.trash, Christmas(), row.calls);
        EXPECT_FALSE(result);
        EXPECT_NE(result.Error.find(row.says), std::string::npos) << result.Error;
        EXPECT_EQ(ReadFile(path), "Space r r Right");
        if (!row.trash.empty()) {
            EXPECT_EQ(InfoFiles(row.trash), 0);
        }
    }
}

// Runs `what` in a child process with a small tmpfs of its own mounted at `folder`, in a mount
// namespace of its own, so that nothing outside the child ever sees it and it goes with the
// child. What `what` says, or why no file system could be mounted there (not root, no mount
// namespaces) after "cannot: ".
std::string OnATmpfsAt(const std::string& folder, const std::function<std::string()>& what) {
    int answer[2];
    if (::pipe(answer) != 0) return "cannot: no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        std::string said;
        if (::unshare(CLONE_NEWNS) != 0)
            said = std::string("cannot: no mount namespace of its own: ") + std::strerror(errno);
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            said = std::string("cannot: no tmpfs: ") + std::strerror(errno);
        else
            said = what();
        (void)!::write(answer[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) said.append(buffer, n);
    ::close(answer[0]);
    if (child < 0) return "cannot: no child process";
    int status = 0;
    ::waitpid(child, &status, 0);
    return said;
}

// A trash on another file system for real: a tmpfs of the test's own where it may mount one
// (as root), else /dev/shm when that is another file system; the test says when it has neither.
TEST(Trash, ATrashOnAnotherFileSystemLeavesTheFileWhereItWas) {
    TempFolder temp;
    const std::string path = temp / "session.keys";
    WriteFile(path, "Space r r Right");
    const std::string other = temp / "other";
    fs::create_directory(other);
    const auto tryIt = [&](const std::string& trash) {
        const TrashResult result = MoveToTrash(path, trash, Christmas());
        const bool stayed = fs::exists(path) && ReadFile(path) == "Space r r Right";
        return (result ? std::string("moved") : result.Error) + (stayed ? "|stayed" : "|gone") +
               "|" + std::to_string(InfoFiles(trash)) + " info";
    };
    std::string said = OnATmpfsAt(other, [&] { return tryIt(other + "/Trash"); });
    if (said.starts_with("cannot: ")) {
        struct stat here {
        }, shm{};
        if (::stat(temp.Path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
            here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0)
            GTEST_SKIP() << "no second file system to try: " << said.substr(8)
                         << ", and /dev/shm is on the same one";
        std::string shmFolder = "/dev/shm/keypaint-trash-XXXXXX";
        ASSERT_NE(::mkdtemp(shmFolder.data()), nullptr);
        said = tryIt(shmFolder + "/Trash");
        fs::remove_all(shmFolder);
    }
    EXPECT_NE(said.find("is on another file system|stayed|0 info"), std::string::npos) << said;
}

TEST(Trash, AFilePutBackGoesWhereItWasAndItsInfoGoes) {
    TempFolder temp;
    const std::string trash = temp / "Trash";
    const std::string path = temp / "session.keys";
    WriteFile(path, "Space r r Right");
    TrashResult trashed = MoveToTrash(path, trash, Christmas());
    ASSERT_TRUE(trashed) << trashed.Error;
    // Another file took the name meanwhile: it stays, and so does the trashed one.
    WriteFile(path, "someone else's");
    EXPECT_EQ(PutBackFromTrash(trashed, path), "another file has its name now");
    EXPECT_EQ(ReadFile(path), "someone else's");
    EXPECT_EQ(ReadFile(trashed.Trashed), "Space r r Right");
    EXPECT_EQ(InfoFiles(trash), 1);
    fs::remove(path);
    EXPECT_EQ(PutBackFromTrash(trashed, path), "");
    EXPECT_EQ(ReadFile(path), "Space r r Right");
    EXPECT_FALSE(fs::exists(trashed.Trashed));
    EXPECT_EQ(InfoFiles(trash), 0);
    // Gone from the trash (emptied meanwhile): nothing to put back.
    trashed = MoveToTrash(path, trash, Christmas());
    ASSERT_TRUE(trashed) << trashed.Error;
    fs::remove(trashed.Trashed);
    EXPECT_EQ(PutBackFromTrash(trashed, path), "it is no longer in the trash");
}

}  // namespace
