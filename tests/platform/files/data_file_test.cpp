// Reading a data file whole and bounded: what each kind of file that cannot be taken is called,
// whether it counts as missing, and that a pipe by the name is refused without waiting on it.
// The tests link with fstat wrapped (tests/CMakeLists.txt), so a file whose fstat fails can be
// made: it says why, as a read that fails does.
#include "platform/files/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "tests/temp_folder.h"

namespace {

int fstatFails = 0;  // the error the next fstat calls fail with, 0 for none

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

TEST(DataFile, WhatCannotBeReadIsToldWithItsReason) {
    TempFolder folder;
    std::ofstream(folder / "small") << "1234";
    std::ofstream(folder / "large") << std::string(11, 'x');
    std::ofstream(folder / "limit") << std::string(10, 'x');
    ::mkdir((folder / "folder").c_str(), 0700);
    ::mkfifo((folder / "pipe").c_str(), 0600);
    const struct {
        const char* name;
        int fstatError;
        std::string problem;
        bool missing;
        std::string text;
    } cases[] = {
        {"small", 0, "", false, "1234"},
        {"limit", 0, "", false, std::string(10, 'x')},
        {"large", 0, "is larger than 10 bytes", false, ""},
        {"none", 0, "is missing", true, ""},
        {"folder", 0, "is a folder, not a file", true, ""},
        {"pipe", 0, "is not a file", true, ""},
        {"small", EIO, "cannot be read: Input/output error", false, ""},
        {"small", EOVERFLOW, "cannot be read: Value too large for defined data type", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.fstatError));
        std::string text = "left over";
        fstatFails = c.fstatError;
        const ReadResult read = ReadDataFile(folder / c.name, 10, text);
        fstatFails = 0;
        EXPECT_EQ(read.Problem, c.problem);
        EXPECT_EQ(read.Missing, c.missing);
        EXPECT_EQ(text, c.text);
    }
}

}  // namespace
