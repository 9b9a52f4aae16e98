// A file that opens but whose fstat fails (an I/O error, a size that does not fit) is refused
// with the system's reason, by both readers of the bounded reader: never called "not a file",
// never counted as missing. The tests link with fstat wrapped (tests/CMakeLists.txt), so the
// failure can be made on a real file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files/data_file.h"
#include "platform/files/script_file.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

int fstatFails = 0;  // the error fstat fails with, 0 for none

}  // namespace

extern "C" int __real_fstat(int fd, struct stat* info);
extern "C" int __wrap_fstat(int fd, struct stat* info) {
    if (fstatFails != 0) {
        errno = fstatFails;
        return -1;
    }
    return __real_fstat(fd, info);
}

namespace {

TEST(FailedFstat, TheFileIsRefusedWithTheSystemsReason) {
    const TempFolder folder;
    WriteFile(folder / "file", "keypaint-driver 1\n");
    for (const int error : {EIO, EOVERFLOW, ENOMEM}) {
        SCOPED_TRACE(std::strerror(error));
        std::string text = "left over";
        fstatFails = error;
        const ReadResult data = ReadDataFile(folder / "file", 100, text);
        const ScriptFileText script = ReadScriptFile(folder / "file", 100);
        fstatFails = 0;
        EXPECT_EQ(data.Problem, std::string("cannot be read: ") + std::strerror(error));
        EXPECT_FALSE(data.Missing);
        EXPECT_EQ(text, "");
        EXPECT_EQ(script.Error, std::strerror(error));
        EXPECT_EQ(script.Text, "");
    }
}

}  // namespace
