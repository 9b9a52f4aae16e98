// The desktop's trash, laid out as freedesktop.org's Trash 1.0 has it: a file thrown
// away goes into Trash/files/ under a name of its own, and Trash/info/ holds NAME.trashinfo with
// the path it came from and when, so a file manager lists it and can put it back. A file is
// never copied or removed here: it is renamed into the trash whole, or stays where it was.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "platform/files/safe_file.h"

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash when that is unset or not an
// absolute path. Empty without a home either.
std::string HomeTrashFolder();

// `path` percent-encoded as a trash info file's Path= holds it: every byte but the unreserved
// characters of a URI and '/' as %XX.
std::string PercentEncodePath(std::string_view path);

// The text of a .trashinfo file for the file that was at `absolutePath`, thrown away at local
// time `deleted`.
std::string TrashInfoText(std::string_view absolutePath, const std::tm& deleted);

// The calls that change the file system, which a test may replace to make them fail.
struct TrashCalls {
    int (*Rename)(const char* from, const char* to) = nullptr;  // must not replace a file
    WriteCall Write = nullptr;
};

struct TrashResult {
    std::string Error;    // why nothing was moved; empty when it was
    std::string Trashed;  // where the file now is, in Trash/files/
    std::string Info;     // its .trashinfo

    explicit operator bool() const { return Error.empty(); }
};

// Moves the file at `path` into the trash at `trashFolder` (its folders made, 0700, when
// missing), thrown away at local time `deleted`. The .trashinfo is made first, with O_EXCL,
// which claims the name; the file follows by a rename that never replaces one. A trash on
// another file system, read-only or full leaves the file where it was and says why.
TrashResult MoveToTrash(const std::string& path, const std::string& trashFolder,
                        const std::tm& deleted, const TrashCalls& calls = {});

// Puts a file moved into the trash back where it was (`path`), by a rename that never replaces
// a file there, and removes its .trashinfo. Empty, or why it stays in the trash.
std::string PutBackFromTrash(const TrashResult& trashed, const std::string& path,
                             const TrashCalls& calls = {});
