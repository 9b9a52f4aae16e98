// The fixed layouts — splash, help panel, help window, quit dialog — against reference pictures
// in tests/reference/. A missing or differing picture fails and is kept in the build folder's
// reference-actual/ to look at; KEYPAINT_UPDATE_REFERENCES=1 writes the pictures made as the
// references, the only time the test writes into the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/files/png_writer.h"
#include "tests/file_text.h"
#include "tests/headless.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path ReferenceDir = fs::path(KEYPAINT_SOURCE_DIR) / "tests" / "reference";
// Where a picture that is missing from the references or differs from its reference is kept
// for a person to look at.
const fs::path ActualDir = fs::path(KEYPAINT_BUILD_DIR) / "reference-actual";

// KEYPAINT_UPDATE_REFERENCES=1 writes the pictures made as the new references; only then does
// the test write into the source tree.
bool UpdatingReferences() {
    const char* update = std::getenv("KEYPAINT_UPDATE_REFERENCES");
    return update != nullptr && std::string_view(update) == "1";
}

void ExpectMatchesReference(const Screen& screen, const std::string& name, const TempFolder& temp) {
    const fs::path reference = ReferenceDir / (name + ".pgm");
    const fs::path actual = ActualDir / (name + ".pgm");
    const fs::path made = temp / (name + ".pgm");
    const FileResult written = WritePgm(made.string(), screen);
    ASSERT_TRUE(written) << written.Error;
    if (UpdatingReferences()) {
        const FileResult updated = WritePgm(reference.string(), screen);
        ASSERT_TRUE(updated) << updated.Error;
        std::cout << "wrote the reference " << reference.string() << "\n";
        return;
    }
    const bool exists = fs::exists(reference);
    if (exists && ReadFile(made) == ReadFile(reference)) {
        fs::remove(actual);
        return;
    }
    fs::create_directories(ActualDir);
    fs::copy_file(made, actual, fs::copy_options::overwrite_existing);
    if (!exists) {
        ADD_FAILURE() << "no reference picture " << reference << "; the picture made is " << actual
                      << ": look at it, and run with KEYPAINT_UPDATE_REFERENCES=1 to keep it";
    } else {
        ADD_FAILURE() << name << " differs from its reference " << reference
                      << "; the picture made is " << actual;
    }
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
    const TempFolder temp;
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        auto run = RunSession(layout.keys);
        ASSERT_TRUE(run->ended);
        ExpectMatchesReference(run->screen(), layout.name, temp);
    }
}

}  // namespace
