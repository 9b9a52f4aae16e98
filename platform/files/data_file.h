// Reading one of the program's data files (the driver, a font) whole and bounded, with the
// reason in words when it cannot be read, so the kernel can tell the user which file it refused
// and why.
#pragma once

#include <cstddef>
#include <string>

struct ReadResult {
    std::string Problem;   // empty when read: else "is missing", "cannot be read: ...", ...
    bool Missing = false;  // there is no file at the path (nothing, or a folder)
};

// Reads the file at `path` into `out`, at most `limit` bytes. Only a regular file is read (a
// folder or a pipe by that name is refused without waiting on it), and no more than `limit`
// + 1 bytes of it, so a huge file is refused without reading all of it.
ReadResult ReadDataFile(const std::string& path, std::size_t limit, std::string& out);
