// The one bounded reader under the data files and the key scripts: a file that just fits and one
// a byte too long, the things that are not files, and an endless device, each in the words its
// reader gives.
#include "platform/files/bounded_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/files/data_file.h"
#include "platform/files/script_file.h"
#include "tests/file_text.h"
#include "tests/temp_folder.h"

namespace {

TEST(BoundedRead, AFileIsReadWholeUpToItsLimitAndNotAByteMore) {
    const TempFolder folder;
    const std::string big(200 * 1024, 'x');  // several chunks, and past the size a pipe starts at
    WriteFile(folder / "fits", big);
    WriteFile(folder / "empty", "");
    for (const FileKinds kinds : {FileKinds::RegularOnly, FileKinds::Streams}) {
        std::string text;
        EXPECT_TRUE(ReadBounded(folder / "fits", big.size(), kinds, text));
        EXPECT_EQ(text, big);
        EXPECT_TRUE(ReadBounded(folder / "empty", 10, kinds, text));
        EXPECT_EQ(text, "");
        text = "left over";
        EXPECT_EQ(ReadBounded(folder / "fits", big.size() - 1, kinds, text).Fault,
                  ReadFault::TooLarge);
        EXPECT_EQ(text, "") << "nothing of a refused file is kept";
    }
}

TEST(BoundedRead, EachReaderSaysWhyInItsOwnWords) {
    const TempFolder folder;
    ::mkdir((folder / "folder").c_str(), 0755);
    ::mkfifo((folder / "pipe").c_str(), 0644);
    WriteFile(folder / "long", std::string(11, 'x'));
    const struct {
        std::string path;
        const char* dataFile;  // after the file's name
        bool missing;
        const char* script;  // after "cannot read the script 'NAME': "
    } rows[] = {
        {folder / "none", "is missing", true, "No such file or directory"},
        {folder / "folder", "is a folder, not a file", true, "it is a folder"},
        {folder / "long", "is larger than 10 bytes", false, "it is longer than 10 bytes"},
        // A pipe with no writer: a data file refuses it at once instead of waiting.
        {folder / "pipe", "is not a file", true, nullptr},
        {"/dev/zero", "is not a file", true, "it is longer than 10 bytes"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        std::string text;
        const ReadResult data = ReadDataFile(row.path, 10, text);
        EXPECT_EQ(data.Problem, row.dataFile);
        EXPECT_EQ(data.Missing, row.missing);
        if (row.script != nullptr) {
            EXPECT_EQ(ReadScriptFile(row.path, 10).Error, row.script);
        }
    }
}

}  // namespace
