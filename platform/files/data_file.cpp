// A data file's refusal in the words the kernel puts after the file's name: "the font ... is
// missing". Reading itself is the bounded reader's, which takes only a regular file.
#include "platform/files/data_file.h"

#include <cstring>

#include "platform/files/bounded_read.h"

ReadResult ReadDataFile(const std::string& path, std::size_t limit, std::string& out) {
    const BoundedRead read = ReadBounded(path, limit, FileKinds::RegularOnly, out);
    switch (read.Fault) {
        case ReadFault::None:
            return {};
        case ReadFault::Missing:
            return {"is missing", true};
        case ReadFault::Folder:
            return {"is a folder, not a file", true};
        case ReadFault::NotAFile:
            return {"is not a file", true};
        case ReadFault::System:
            return {std::string("cannot be read: ") + std::strerror(read.Errno)};
        case ReadFault::TooLarge:
            return {"is larger than " + std::to_string(limit) + " bytes"};
    }
    return {};
}
