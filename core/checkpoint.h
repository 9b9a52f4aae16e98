// Checkpoints: the whole state of a running keypaint at a key read of its key loop — the state
// record, the picture, the screen regions put aside and the kernel's settings — so that undo and
// a resumed session replay only the keys after the nearest one. The picture is kept in tiles,
// packed, and a tile that did not change since the checkpoint before is shared with it, so a
// long session's checkpoints cost little more than what its keys changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/device/screen.h"

class Session;

// Bytes packed with run-length coding, shared by every checkpoint they belong to.
using PackedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

constexpr int TileWidth = 64;
constexpr int TileHeight = 32;
constexpr int TileColumns = ScreenWidth / TileWidth;
constexpr int TileCount = TileColumns * (ScreenHeight / TileHeight);
constexpr int RegionCount = 4;  // the panel's, the help window's, the dialog's and the cursor's

struct Checkpoint {
    std::size_t Position = 0;          // keystrokes the program had read when it was taken
    std::vector<std::uint8_t> Values;  // the state record's and the kernel's values
    std::array<PackedBytes, TileCount> Tiles;
    std::array<PackedBytes, RegionCount> Regions;  // null: the region holds nothing
};

// What a history counts against its memory budget: a checkpoint's own record, and each block
// of packed bytes once however many checkpoints share it, with the two allocations that hold it.
constexpr std::size_t PackedBlockOverhead = 64;
inline std::size_t CheckpointCost(const Checkpoint& c) {
    return sizeof(Checkpoint) + c.Values.size();
}
inline std::size_t BlockCost(std::size_t packedBytes) {
    return packedBytes + PackedBlockOverhead;
}

// PackBits: a control byte n < 128 is followed by n + 1 bytes as they are; n >= 128 by one byte
// repeated n - 126 times.
std::vector<std::uint8_t> PackBytes(std::span<const std::uint8_t> bytes);
// False for packed bytes that do not give exactly `out.size()` bytes.
bool UnpackBytes(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out);

// Takes checkpoints of one session, sharing with the last one it took what did not change.
class CheckpointTaker {
  public:
    CheckpointTaker();
    ~CheckpointTaker();
    CheckpointTaker(const CheckpointTaker&) = delete;
    CheckpointTaker& operator=(const CheckpointTaker&) = delete;

    Checkpoint Take(Session& session, std::size_t position);
    // RestoreCheckpoint, writing only the tiles of the picture that are not already in place;
    // what it puts back is then shared by the next Take.
    bool Restore(const Checkpoint& checkpoint, Session& session);
    // What the blocks the last Take packed anew cost (BlockCost; what it shares costs nothing).
    std::size_t NewBytes() const { return newBytes_; }

  private:
    struct Last;
    std::unique_ptr<Last> last_;
    std::size_t newBytes_ = 0;
};

// Puts the session back into the checkpoint's state: the key loop then goes on in the read the
// checkpoint was taken in. False, changing nothing, for one whose values cannot be a state of
// the program (a checkpoint read back from a file is outside input).
bool RestoreCheckpoint(const Checkpoint& checkpoint, Session& session);
