// The fixed layouts — splash, help panel, help window, quit dialog — against reference pictures
// in tests/reference/. A missing reference is written and the test fails, so each new one is
// looked at before it is committed; a mismatch writes the actual picture beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/png_writer.h"
#include "tests/headless.h"

namespace {

namespace fs = std::filesystem;

const fs::path ReferenceDir = fs::path(KEYPAINT_SOURCE_DIR) / "tests" / "reference";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ExpectMatchesReference(const Screen& screen, const std::string& name) {
    const fs::path reference = ReferenceDir / (name + ".pgm");
    const fs::path actual = ReferenceDir / (name + ".actual.pgm");
    if (!fs::exists(reference)) {
        ASSERT_TRUE(WritePgm(reference.string(), screen));
        ADD_FAILURE() << "wrote the missing reference " << reference << ": look at it";
        return;
    }
    const fs::path written = fs::temp_directory_path() / (name + ".pgm");
    ASSERT_TRUE(WritePgm(written.string(), screen));
    if (ReadFile(written) == ReadFile(reference)) {
        fs::remove(actual);
        return;
    }
    fs::copy_file(written, actual, fs::copy_options::overwrite_existing);
    ADD_FAILURE() << name << " differs from its reference; the actual picture is " << actual;
}

TEST(Layout, MatchesItsReferencePicture) {
    const struct {
        const char* name;
        const char* keys;
    } layouts[] = {
        {"splash", "wait:1"},
        {"panel", "Space"},
        {"help-window", "Space F1 wait:1"},
        {"quit-dialog", "Space Esc"},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        auto run = RunSession(layout.keys);
        ASSERT_TRUE(run->ended);
        ExpectMatchesReference(run->screen(), layout.name);
    }
}

}  // namespace
