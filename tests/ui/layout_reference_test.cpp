// The fixed layouts — splash, help panel, help window, quit dialog, a page of the window's
// Pictures screen — against reference pictures
// in tests/reference/. A missing or differing picture fails and is kept in the build folder's
// reference-actual/ to look at; KEYPAINT_UPDATE_REFERENCES=1 writes the pictures made as the
// references, the only time the test writes into the source tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "core/small_picture.h"
#include "platform/files/png_writer.h"
#include "shell/pictures_screen.h"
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

// A page with every kind of cell: small pictures, the one chosen, the session being drawn, a
// picture still being made, one that could not be made, a journal that cannot be read, and
// keys and a time too long for one line; and the line under the grid.
TEST(Layout, APageOfPicturesMatchesItsReferencePicture) {
    const auto entry = [](const char* started, std::int64_t keys, std::int64_t ms,
                          const char* script) {
        PictureEntry e;
        e.Session.Started = started;
        e.Session.Keys = keys;
        e.Session.DrawingMs = ms;
        if (script != nullptr) e.Picture = MakeSmallPicture(RunSession(script)->screen());
        return e;
    };
    std::vector<PictureEntry> entries = {
        entry("2026-12-25 14:02:11", 86, 72000, "Space r r F5*8 Right*60 Down*40"),
        entry("2026-12-25 10:08:03", 1234, 725000, "Space g g F5*20 Left*90 x x F2 F2 F2"),
        entry("2026-12-24 21:40:55", 1040211, 3723000, "Space b b F4 F5*4 Up*50 Right*80"),
        entry("2026-12-24 09:00:00", 300, 4000, nullptr),
        entry("2026-12-23 18:00:00", 512, 61000, nullptr),
        entry("2026-12-22 08:30:00", -1, -1, nullptr),
    };
    entries[0].Current = true;
    entries[4].Unmade = true;
    const TempFolder temp;
    auto screen = std::make_unique<Screen>();
    Graph g(*screen, nullptr);
    ASSERT_EQ(g.Open(KEYPAINT_BUILD_DIR), GraphOk);
    DrawPicturesPage(g, entries, 1, "Moved to the trash: 2026-12-21 12:00:00");
    ExpectMatchesReference(*screen, "pictures-page", temp);
}

}  // namespace
