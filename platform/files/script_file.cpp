// A script file's refusal in the words keypaint-replay and --resume put after "cannot read the
// script 'NAME': ". Reading itself is the bounded reader's, which takes pipes and devices too.
#include "platform/files/script_file.h"

#include <cstring>

#include "platform/files/bounded_read.h"

namespace {

std::string Size(std::size_t bytes) {
    constexpr std::size_t MiB = std::size_t{1} << 20;
    if (bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::string Why(const BoundedRead& read, std::size_t limit) {
    switch (read.Fault) {
        case ReadFault::None:
            break;
        case ReadFault::Folder:
            return "it is a folder";
        case ReadFault::TooLarge:
            return "it is longer than " + Size(limit);
        case ReadFault::Missing:
        case ReadFault::NotAFile:
        case ReadFault::System:
            return std::strerror(read.Errno);
    }
    return {};
}

}  // namespace

ScriptFileText ReadScriptFile(const std::string& path, std::size_t limit) {
    ScriptFileText result;
    const BoundedRead read = ReadBounded(path, limit, FileKinds::Streams, result.Text);
    result.Error = Why(read, limit);
    return result;
}

ScriptFileText ReadScriptFrom(int fd, std::size_t limit) {
    ScriptFileText result;
    const BoundedRead read = ReadBoundedFrom(fd, limit, FileKinds::Streams, result.Text);
    result.Error = Why(read, limit);
    return result;
}
