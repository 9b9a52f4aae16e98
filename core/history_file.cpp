// The file: a header (its kind, its format, the program's version), the journal it stands for
// (how many units of it, and their hash), the keys, the landings and the help windows' pauses
// as bits, the redos, every packed block once, the checkpoints naming their blocks by number,
// and last a checksum of all that comes before it. Numbers are little-endian. Every count is
// checked against the bytes that are left before anything is made of that size, so a huge or
// cut file is refused at once; and what the file holds must be what a history can hold: no
// more keys than MaxKeys, checkpoints in order within them, every block used, and blocks and
// checkpoints within the history's memory budget, so that no file costs more to load than the
// history it stands for.
#include "core/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/files/bounded_read.h"
#include "platform/files/safe_file.h"
#include "platform/files/user_folders.h"

#ifndef KEYPAINT_VERSION
#define KEYPAINT_VERSION "unknown"
#endif

namespace {

constexpr char Magic[8] = {'K', 'P', 'H', 'I', 'S', 'T', '\r', '\n'};
constexpr std::uint32_t FormatVersion = 3;
constexpr std::uint32_t NoBlock = 0xFFFFFFFFu;
// Four times the keys the web page takes; a longer session is resumed from its journal alone.
constexpr std::size_t MaxKeys = std::size_t{1} << 24;
// A checkpoint's values are a few hundred bytes; a packed block no more than a region's bytes
// packed with nothing repeated.
constexpr std::size_t MaxValueBytes = 1024;
constexpr std::size_t MaxRegionBytes = 4 + std::size_t{ScreenWidth} * ScreenHeight;
constexpr std::size_t MaxBlockBytes = MaxRegionBytes + MaxRegionBytes / 128 + 1;
// The keys, their two bits, the redos (no more than the keys) and what the budget holds, which
// costs at least as much in memory as in the file.
constexpr std::size_t MaxFileBytes =
    4096 + MaxKeys * (2 + 8) + MaxKeys / 4 + CheckpointMemoryBudget;

// A checksum over 8 bytes at a time: garbling and truncation, not malice, are what it is for
// (a file made on purpose can only give values RestoreCheckpoint checks anyway).
std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
    // The length goes into the starting value, so inputs of different lengths start from different
    // states.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0x100000001B3ull;
        // Multiplying carries a difference only towards the higher bits; this shift brings it back
        // down, so the next rounds spread it over the whole word.
        h ^= h >> 29;
    }
    // The tail that fills no whole word goes in byte by byte: of 20 bytes, two words are taken
    // above and four bytes here.
    for (; i < bytes.size(); ++i) h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h ^ (h >> 32);
}

class Writer {
  public:
    void U8(std::uint8_t v) { bytes.push_back(v); }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void U64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Bytes(std::span<const std::uint8_t> b) {
        U64(b.size());
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    // How many, then the bits eight to a byte.
    void Bits(const std::vector<bool>& bits) {
        std::vector<std::uint8_t> packed((bits.size() + 7) / 8);
        for (std::size_t i = 0; i < bits.size(); ++i)
            if (bits[i]) packed[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
        U64(bits.size());
        Bytes(packed);
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    bool Ok() const { return ok_; }
    std::size_t Left() const { return bytes_.size() - at_; }

    std::uint64_t Number(int width) {
        if (!ok_ || Left() < static_cast<std::size_t>(width)) {
            ok_ = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i) v |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
        at_ += static_cast<std::size_t>(width);
        return v;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
    std::uint64_t U64() { return Number(8); }
    // A count of things of `each` bytes, no more than the bytes left could hold.
    std::size_t Count(std::size_t each) {
        const std::uint64_t n = U64();
        if (!ok_ || n > Left() / each) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::size_t>(n);
    }
    std::span<const std::uint8_t> Bytes() {
        const std::size_t n = Count(1);
        if (!ok_) return {};
        const auto b = bytes_.subspan(at_, n);
        at_ += n;
        return b;
    }
    // Exactly `count` bits.
    std::vector<bool> Bits(std::size_t count) {
        const std::uint64_t n = U64();
        const auto packed = Bytes();
        if (!ok_ || n != count || packed.size() != (count + 7) / 8) {
            ok_ = false;
            return {};
        }
        std::vector<bool> bits(count);
        for (std::size_t i = 0; i < count; ++i) bits[i] = (packed[i / 8] >> (i % 8)) & 1;
        return bits;
    }
    // A condition on what was read.
    void Check(bool holds) { ok_ = ok_ && holds; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

std::string Version() {
    return KEYPAINT_VERSION;
}

}  // namespace

std::vector<std::uint8_t> SealHistory(std::span<const std::uint8_t> fields) {
    Writer w;
    w.bytes.assign(std::begin(Magic), std::end(Magic));
    w.U32(FormatVersion);
    const std::string version = Version();
    w.Bytes({reinterpret_cast<const std::uint8_t*>(version.data()), version.size()});
    w.bytes.insert(w.bytes.end(), fields.begin(), fields.end());
    // The sum is taken before U64 appends its own eight bytes, so it covers exactly the part
    // DecodeHistory calls the body.
    w.U64(Checksum(w.bytes));
    // The vector is a member of a local, which a plain return would copy; the move hands over its
    // buffer.
    return std::move(w.bytes);
}

std::vector<std::uint8_t> EncodeHistory(const HistoryRecord& record) {
    Writer w;
    w.U64(record.JournalUnits);
    w.U64(record.JournalHash);
    w.U64(record.Keys.size());
    for (const KeystrokeCode k : record.Keys) {
        w.U8(static_cast<std::uint8_t>(k));
        w.U8(static_cast<std::uint8_t>(k >> 8));
    }
    w.Bits(record.Landings);
    w.Bits(record.HelpPauses);
    w.U64(record.Present);
    w.U64(record.Redo.size());
    for (const std::size_t r : record.Redo) w.U64(r);

    // Every block once, however many checkpoints share it.
    std::map<const std::vector<std::uint8_t>*, std::uint32_t> numbers;
    std::vector<const std::vector<std::uint8_t>*> blocks;
    const auto number = [&](const PackedBytes& p) {
        if (!p) return NoBlock;
        const auto [at, added] =
            numbers.emplace(p.get(), static_cast<std::uint32_t>(blocks.size()));
        if (added) blocks.push_back(p.get());
        return at->second;
    };
    std::vector<std::uint32_t> refs;
    for (const Checkpoint& c : record.Checkpoints) {
        for (const PackedBytes& p : c.Tiles) refs.push_back(number(p));
        for (const PackedBytes& p : c.Regions) refs.push_back(number(p));
    }
    w.U64(blocks.size());
    for (const auto* b : blocks) w.Bytes(*b);
    w.U64(record.Checkpoints.size());
    std::size_t next = 0;
    for (const Checkpoint& c : record.Checkpoints) {
        w.U64(c.Position);
        w.Bytes(c.Values);
        for (int i = 0; i < TileCount + RegionCount; ++i) w.U32(refs[next++]);
    }
    return SealHistory(w.bytes);
}

std::optional<HistoryRecord> DecodeHistory(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < sizeof(Magic) + 8 || std::memcmp(bytes.data(), Magic, sizeof(Magic)) != 0)
        return std::nullopt;
    const auto body = bytes.first(bytes.size() - 8);
    if (Reader(bytes.last(8)).U64() != Checksum(body)) return std::nullopt;
    Reader r(body.subspan(sizeof(Magic)));
    if (r.U32() != FormatVersion) return std::nullopt;
    const auto version = r.Bytes();
    if (!r.Ok() || std::string(version.begin(), version.end()) != Version()) return std::nullopt;

    HistoryRecord record;
    record.JournalUnits = r.U64();
    record.JournalHash = r.U64();
    const std::size_t keyCount = r.Count(2);
    r.Check(keyCount <= MaxKeys);
    if (!r.Ok()) return std::nullopt;
    record.Keys.resize(keyCount);
    for (KeystrokeCode& k : record.Keys) {
        const std::uint8_t low = r.U8();
        k = static_cast<KeystrokeCode>(low | (r.U8() << 8));
        if (k > (ExtendedKeystroke | 0xFF)) return std::nullopt;
    }
    record.Landings = r.Bits(keyCount + 1);
    record.HelpPauses = r.Bits(keyCount + 1);
    record.Present = r.U64();
    r.Check(record.Present <= keyCount);
    // Where each redo goes, the next one last: beyond the present, each before the one ahead.
    record.Redo.resize(r.Count(8));
    for (std::size_t i = 0; i < record.Redo.size(); ++i) {
        record.Redo[i] = r.U64();
        const std::size_t ahead = i == 0 ? keyCount + 1 : record.Redo[i - 1];
        r.Check(record.Redo[i] > record.Present && record.Redo[i] < ahead);
    }
    if (!r.Ok()) return std::nullopt;

    // What the blocks and the checkpoints cost, counted before each is made; and their counts
    // are held to what the budget could hold of them before a list of that many is made.
    std::size_t cost = 0;
    const auto fits = [&](std::size_t more) { return more <= CheckpointMemoryBudget - cost; };
    const auto fitMany = [&](std::size_t count, std::size_t each) {
        return count <= (CheckpointMemoryBudget - cost) / each;
    };
    const auto afford = [&](std::size_t more) {
        r.Check(fits(more));
        if (r.Ok()) cost += more;
        return r.Ok();
    };
    const std::size_t blockCount = r.Count(8);
    r.Check(fitMany(blockCount, PackedBlockOverhead));
    if (!r.Ok()) return std::nullopt;
    std::vector<PackedBytes> blocks(blockCount);
    for (PackedBytes& b : blocks) {
        const auto packed = r.Bytes();
        // Nothing packs to no bytes.
        r.Check(!packed.empty() && packed.size() <= MaxBlockBytes);
        if (!afford(BlockCost(packed.size()))) return std::nullopt;
        b = std::make_shared<const std::vector<std::uint8_t>>(packed.begin(), packed.end());
    }
    std::vector<bool> used(blocks.size());
    constexpr std::size_t refsEach = 4 * (TileCount + RegionCount);
    const std::size_t checkpointCount = r.Count(8 + 8 + refsEach);
    r.Check(fitMany(checkpointCount, sizeof(Checkpoint)));
    if (!r.Ok()) return std::nullopt;
    record.Checkpoints.reserve(checkpointCount);
    for (std::size_t i = 0; i < checkpointCount; ++i) {
        Checkpoint& c = record.Checkpoints.emplace_back();
        c.Position = r.U64();
        const std::size_t before = i == 0 ? 0 : record.Checkpoints[i - 1].Position;
        r.Check(c.Position > before && c.Position <= keyCount);
        const auto values = r.Bytes();
        r.Check(values.size() <= MaxValueBytes);
        if (!r.Ok()) return std::nullopt;
        c.Values.assign(values.begin(), values.end());
        if (!afford(CheckpointCost(c))) return std::nullopt;
        const auto block = [&](std::uint32_t n, PackedBytes& p) {
            if (n == NoBlock) return true;
            if (n >= blocks.size()) return false;
            p = blocks[n];
            used[n] = true;
            return true;
        };
        for (PackedBytes& p : c.Tiles)
            if (!block(r.U32(), p)) return std::nullopt;
        for (PackedBytes& p : c.Regions)
            if (!block(r.U32(), p)) return std::nullopt;
    }
    // Every block is some checkpoint's.
    r.Check(std::find(used.begin(), used.end(), false) == used.end());
    if (!r.Ok() || r.Left() != 0) return std::nullopt;
    return record;
}

std::string HistoryCacheFolder() {
    return UserCacheFolder();
}

std::string HistoryCachePath(const std::string& journalPath) {
    const std::string folder = HistoryCacheFolder();
    if (folder.empty()) return {};
    // Resolving the path gives a journal one cache name, however it is reached. realpath returns
    // null for a file that does not exist, and the path then counts as given; otherwise the buffer
    // is ours to free.
    char* full = ::realpath(journalPath.c_str(), nullptr);
    const std::string name = full != nullptr ? full : journalPath;
    std::free(full);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    // Sixteen digits and the closing null.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Checksum(bytes)));
    return folder + "/" + hex + ".history";
}

namespace {

// A cache folder or file another user could have written is not taken: it is the user's own and
// no one else may write it. The web page's file system is the tab's own, with no other users.
bool OwnersAlone(int fd) {
#ifdef __EMSCRIPTEN__
    (void)fd;
    return true;
#else
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
#endif
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<HistoryRecord> LoadHistory(const std::string& cachePath) {
    const std::size_t slash = cachePath.rfind('/');
    if (cachePath.empty() || slash == std::string::npos) return std::nullopt;
    // The folder and the file are each checked on the descriptor they are read through, so
    // neither can be swapped between the check and the read.
    const std::string folderPath = slash == 0 ? "/" : cachePath.substr(0, slash);
    const Descriptor folder(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Fd() < 0 || !OwnersAlone(folder.Fd())) return std::nullopt;
    const std::string name = cachePath.substr(slash + 1);
    const Descriptor file(
        ::openat(folder.Fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Fd() < 0 || !OwnersAlone(file.Fd())) return std::nullopt;
    std::string text;
    if (!ReadBoundedFrom(file.Fd(), MaxFileBytes, FileKinds::RegularOnly, text))
        return std::nullopt;
    return DecodeHistory({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string SaveHistory(const std::string& cachePath, const HistoryRecord& record) {
    if (cachePath.empty()) return "no cache folder";
    const std::string folder = cachePath.substr(0, cachePath.rfind('/'));
    if (std::string problem = MakePrivateFolder(folder); !problem.empty()) return problem;
    // A file renamed into a folder someone else owns is theirs to swap.
    const Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.Fd() < 0 || !OwnersAlone(opened.Fd()))
        return "the folder '" + folder + "' is not yours alone";
    OutputFile file(cachePath, FileMode::ReplacePrivate);
    file.Write(EncodeHistory(record));
    const FileResult written = file.Commit();
    return written ? std::string() : written.Error;
}
