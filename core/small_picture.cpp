// The file: a mark, its format, the journal's stamp, the pixels two to a byte, and a checksum of
// everything before it. Numbers are little-endian. It is read only when it is a plain file of
// the user's own that no one else may read or write, as the cache folder is theirs alone.
#include "core/small_picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/history_file.h"
#include "platform/files/bounded_read.h"
#include "platform/files/safe_file.h"

namespace {

constexpr char Magic[8] = {'K', 'P', 'S', 'M', 'A', 'L', 'L', '\n'};
// 2: the drawing beneath the help panel. A file of 1 shows the panel, so it is not taken and
// the picture is made again.
constexpr std::uint32_t FormatVersion = 2;
constexpr std::size_t PixelBytes = SmallPictureWidth * SmallPictureHeight / 2;
constexpr std::size_t FileBytes = sizeof(Magic) + 4 + 8 + 8 + PixelBytes + 8;

// FNV-1a over 8 bytes at a time: it tells a journal from the same journal changed, not from
// one made on purpose (which could only give a wrong small picture, never more).
std::uint64_t Hash(std::span<const std::uint8_t> bytes) {
    std::uint64_t h = 0xCBF29CE484222325ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        h ^= h >> 31;
    }
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h ^ (h >> 29);
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint64_t GetLittle(const std::uint8_t* p, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t GetU64(const std::uint8_t* p) {
    return GetLittle(p, 8);
}

}  // namespace

JournalStamp StampOf(std::string_view journalText) {
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(journalText.data()), journalText.size());
    return {journalText.size(), Hash(bytes)};
}

SmallPicture MakeSmallPicture(const Screen& screen) {
    SmallPicture picture;
    for (int by = 0; by < SmallPictureHeight; ++by) {
        for (int bx = 0; bx < SmallPictureWidth; ++bx) {
            std::array<int, ColourCount> count{};
            for (int y = by * SmallPictureScale; y < (by + 1) * SmallPictureScale; ++y) {
                const std::uint8_t* row = screen.Row(y) + bx * SmallPictureScale;
                for (int x = 0; x < SmallPictureScale; ++x) ++count[row[x] & 0x0F];
            }
            int best = 0;
            for (int c = 1; c < ColourCount; ++c)
                if (count[c] > 0 && (best == 0 || count[c] > count[best])) best = c;
            picture.Pixels[by * SmallPictureWidth + bx] =
                static_cast<std::uint8_t>(best == 0 ? screen.Background & 0x0F : best);
        }
    }
    return picture;
}

std::vector<std::uint8_t> EncodeSmallPicture(const SmallPicture& picture,
                                             const JournalStamp& stamp) {
    std::vector<std::uint8_t> out(std::begin(Magic), std::end(Magic));
    out.reserve(FileBytes);
    PutU32(out, FormatVersion);
    PutU64(out, stamp.Size);
    PutU64(out, stamp.Hash);
    for (std::size_t i = 0; i < picture.Pixels.size(); i += 2)
        out.push_back(
            static_cast<std::uint8_t>((picture.Pixels[i] & 0x0F) | (picture.Pixels[i + 1] << 4)));
    PutU64(out, Hash(out));
    return out;
}

std::optional<SmallPicture> DecodeSmallPicture(std::span<const std::uint8_t> bytes,
                                               const JournalStamp& stamp) {
    if (bytes.size() != FileBytes || std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0)
        return std::nullopt;
    const auto body = bytes.first(FileBytes - 8);
    if (GetU64(bytes.data() + body.size()) != Hash(body)) return std::nullopt;
    const std::uint8_t* p = bytes.data() + sizeof(Magic);
    if (GetLittle(p, 4) != FormatVersion) return std::nullopt;
    p += 4;
    if (GetU64(p) != stamp.Size || GetU64(p + 8) != stamp.Hash) return std::nullopt;
    p += 16;
    SmallPicture picture;
    for (std::size_t i = 0; i < PixelBytes; ++i) {
        picture.Pixels[2 * i] = p[i] & 0x0F;
        picture.Pixels[2 * i + 1] = p[i] >> 4;
    }
    return picture;
}

std::string SmallPictureCachePath(const std::string& journalPath) {
    std::string path = HistoryCachePath(journalPath);
    if (path.ends_with(".history")) path.replace(path.size() - 7, 7, "small");
    return path;
}

std::optional<SmallPicture> LoadSmallPicture(const std::string& cachePath,
                                             const JournalStamp& stamp) {
    if (cachePath.empty()) return std::nullopt;
    const int fd = ::open(cachePath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string text;
    const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    const bool read = ours && ReadBoundedFrom(fd, FileBytes, FileKinds::RegularOnly, text);
    ::close(fd);
    if (!read) return std::nullopt;
    return DecodeSmallPicture({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                              stamp);
}

std::string SaveSmallPicture(const std::string& cachePath, const SmallPicture& picture,
                             const JournalStamp& stamp) {
    if (cachePath.empty()) return "no cache folder";
    const std::string folder = cachePath.substr(0, cachePath.rfind('/'));
    if (std::string problem = MakePrivateFolder(folder); !problem.empty()) return problem;
    OutputFile file(cachePath, FileMode::ReplacePrivate);
    file.Write(EncodeSmallPicture(picture, stamp));
    const FileResult written = file.Commit();
    return written ? std::string() : written.Error;
}
