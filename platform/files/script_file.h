// Reading a key script file whole, from a path or standard input, through one bounded reader:
// a folder, an unreadable file or an endless one (/dev/zero, a pipe that never stops) gives a
// clear reason instead of an exception or a file that grows without end in memory.
#pragma once

#include <cstddef>
#include <string>

// The longest script read: far beyond any session typed by hand (a key a byte or two).
constexpr std::size_t MaxScriptFileBytes = std::size_t{64} << 20;

struct ScriptFileText {
    std::string Text;
    std::string Error;  // empty when read; else why not: "it is a folder", "Permission denied"

    bool Ok() const { return Error.empty(); }
};

// Reads the whole file at `path` ("-": standard input), at most `limit` bytes.
ScriptFileText ReadScriptFile(const std::string& path, std::size_t limit = MaxScriptFileBytes);

// The same from a descriptor already open, read from where it stands; the caller keeps it.
ScriptFileText ReadScriptFrom(int fd, std::size_t limit = MaxScriptFileBytes);
