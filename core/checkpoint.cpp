// Every value a checkpoint keeps is listed once, in StateFields and KernelFields, with the range
// keys can bring it to in a running program and the order it keeps with the others (a box's
// corners, the cursor between its limits); the same list writes the values and reads them back,
// and reading refuses a value out of its range, so a checkpoint from a file can never hand the
// program a width of a million, a colour of 300 or a step that the next '+' would overflow.
#include "core/checkpoint.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "core/paint_state.h"
#include "core/session.h"
#include "platform/kernel/graph.h"

namespace {

constexpr int TileBytes = TileWidth * TileHeight;
constexpr std::int64_t MaxX = ScreenWidth - 1;
constexpr std::int64_t MaxY = ScreenHeight - 1;
// The cursor sprite's corner lies a few pixels up and left of the cursor.
constexpr std::int64_t SpriteMargin = 16;
constexpr std::int64_t MaxCaption = 64;
constexpr std::int64_t MaxPattern = 0xFFFF;  // a line pattern is 16 pixels
constexpr std::size_t MaxRegionBytes = 4 + std::size_t{ScreenWidth} * ScreenHeight;

// The kernel's settings and the background, as a checkpoint keeps them.
struct KernelValues {
    int Colour = 0;
    int LineStyle = 0;
    unsigned LinePattern = 0;
    int LineThickness = 1;
    FillSettings Fill;
    TextSettings Text;
    ViewPort View;
    int Background = 0;
};

class ValueWriter {
  public:
    void Check(bool /*holds*/) {}
    template <class T>
    void Field(T& value, std::int64_t /*low*/, std::int64_t /*high*/) {
        if constexpr (std::is_enum_v<T>)
            Put(static_cast<std::int64_t>(static_cast<std::underlying_type_t<T>>(value)));
        else
            Put(static_cast<std::int64_t>(value));
    }
    void Text(std::string& text, std::int64_t longest) {
        std::int64_t size = static_cast<std::int64_t>(text.size());
        Field(size, 0, longest);
        bytes_.insert(bytes_.end(), text.begin(), text.end());
    }
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

  private:
    void Put(std::int64_t value) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    std::vector<std::uint8_t> bytes_;
};

class ValueReader {
  public:
    explicit ValueReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // A relation between values already read, such as a box's corners in order.
    void Check(bool holds) { ok_ = ok_ && holds; }

    template <class T>
    void Field(T& value, std::int64_t low, std::int64_t high) {
        std::int64_t read = 0;
        if (!Get(read) || read < low || read > high) {
            ok_ = false;
            return;
        }
        if constexpr (std::is_enum_v<T>)
            value = static_cast<T>(static_cast<std::underlying_type_t<T>>(read));
        else
            value = static_cast<T>(read);
    }
    void Text(std::string& text, std::int64_t longest) {
        std::int64_t size = 0;
        Field(size, 0, longest);
        if (!ok_ || bytes_.size() - at_ < static_cast<std::size_t>(size)) {
            ok_ = false;
            return;
        }
        text.assign(reinterpret_cast<const char*>(bytes_.data() + at_),
                    static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
    }
    // Every value read and in range, and nothing left over.
    bool Whole() const { return ok_ && at_ == bytes_.size(); }

  private:
    bool Get(std::int64_t& value) {
        if (!ok_ || bytes_.size() - at_ < 8) return false;
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t{bytes_[at_ + i]} << (8 * i);
        at_ += 8;
        value = static_cast<std::int64_t>(v);
        return true;
    }
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// The largest step `keys` keystrokes can make: it starts at 1, '+' adds 4 and F4 raises it to 3.
// No session comes near 2^40 keys, and below that no sum the key loop takes with it can wrap.
std::int64_t StepReach(std::size_t keys) {
    constexpr std::uint64_t MostKeys = std::uint64_t{1} << 40;
    return 3 + 4 * static_cast<std::int64_t>(std::min<std::uint64_t>(keys, MostKeys));
}

// A box on the screen, its corners in order.
template <class Codec>
void BoxFields(Codec& c, Box& box) {
    c.Field(box.X1, 0, MaxX);
    c.Field(box.Y1, 0, MaxY);
    c.Field(box.X2, 0, MaxX);
    c.Field(box.Y2, 0, MaxY);
    c.Check(box.X1 <= box.X2 && box.Y1 <= box.Y2);
}

// Every value of the state record but the screen regions' bytes and the two service pointers,
// as they can be after `keys` keystrokes.
template <class Codec>
void StateFields(Codec& c, PaintState& s, std::size_t keys) {
    c.Field(s.CursorX, 0, MaxX);
    c.Field(s.CursorY, 0, MaxY);
    c.Field(s.PrevX, 0, MaxX);
    c.Field(s.PrevY, 0, MaxY);
    c.Field(s.MinX, 0, MaxX);
    c.Field(s.MinY, 0, MaxY);
    c.Field(s.MaxX, 0, MaxX);
    c.Field(s.MaxY, 0, MaxY);
    // The cursor moves strictly between its limits.
    c.Check(s.MinX < s.CursorX && s.CursorX < s.MaxX && s.MinY < s.CursorY && s.CursorY < s.MaxY);
    c.Field(s.ScreenMaxX, MaxX, MaxX);
    c.Field(s.ScreenMaxY, MaxY, MaxY);
    c.Field(s.SpriteX, -SpriteMargin, MaxX);
    c.Field(s.SpriteY, -SpriteMargin, MaxY);
    c.Field(s.Step, 0, StepReach(keys));
    for (int* v : {&s.DrawColor, &s.SavedColor, &s.MarkerBackground}) c.Field(*v, 0, 15);
    c.Field(s.LineWidth, 2, 300);
    for (int* v : {&s.SavedWidth, &s.LastWidth}) c.Field(*v, 0, 300);  // 0 before the first
    c.Field(s.LineStyle, 0, 3);
    c.Field(s.LinePattern, 0, MaxPattern);
    for (bool* v : {&s.PenDown, &s.EraseMode, &s.SavedPenDown, &s.CursorVisible, &s.PanelShown,
                    &s.PanelSaved, &s.StrokeDone, &s.QuitRequested})
        c.Field(*v, 0, 1);
    c.Field(s.LastOrientation, 0, 2);
    c.Field(s.Key, 0, 255);
    BoxFields(c, s.HelpBox);
    BoxFields(c, s.DialogBox);
    Caption& caption = s.DialogCaption;
    c.Text(caption.Text, MaxCaption);
    c.Field(caption.X, 0, MaxX);
    c.Field(caption.Y, 0, MaxY);
    c.Field(caption.Font, 0, 4);
    c.Field(caption.Direction, 0, 1);
    c.Field(caption.CharSize, 1, 10);
    c.Field(caption.Color, 0, 15);
    c.Field(s.RandomSeed, 0, std::numeric_limits<std::uint32_t>::max());
    // A checkpoint is taken in a read, never at the start of a pass.
    c.Field(s.Waiting, static_cast<int>(LoopRead::PassKey), static_cast<int>(LoopRead::EndOfPass));
    for (SavedRegion* r : {&s.PanelImage, &s.HelpImage, &s.DialogImage, &s.CursorSprite})
        c.Field(r->Size, 0, static_cast<std::int64_t>(MaxRegionBytes));
}

// The kernel's settings as the program leaves them: one-pixel lines of its four styles, and a
// viewport on the screen with its corners in order (the kernel would refuse any other).
template <class Codec>
void KernelFields(Codec& c, KernelValues& k) {
    c.Field(k.Colour, 0, 15);
    c.Field(k.LineStyle, 0, static_cast<int>(LineStyle::Dashed));
    c.Field(k.LinePattern, 0, MaxPattern);
    c.Field(k.LineThickness, 1, 1);
    c.Field(k.Fill.Pattern, 0, 11);
    c.Field(k.Fill.Colour, 0, 15);
    c.Field(k.Text.Font, 0, 4);
    c.Field(k.Text.Direction, 0, 1);
    c.Field(k.Text.Size, 1, 10);
    c.Field(k.View.X1, 0, MaxX);
    c.Field(k.View.Y1, 0, MaxY);
    c.Field(k.View.X2, 0, MaxX);
    c.Field(k.View.Y2, 0, MaxY);
    c.Check(k.View.X1 <= k.View.X2 && k.View.Y1 <= k.View.Y2);
    c.Field(k.View.Clip, 0, 1);
    c.Field(k.Background, 0, 15);
}

KernelValues KernelOf(const Graph& g) {
    KernelValues k;
    k.Colour = g.GetColor();
    const LineSettings line = g.GetLineSettings();
    k.LineStyle = static_cast<int>(line.Style);
    k.LinePattern = line.Pattern;
    k.LineThickness = line.Thickness;
    k.Fill = g.GetFillSettings();
    k.Text = g.GetTextSettings();
    k.View = g.GetViewPort();
    k.Background = g.GetScreen().Background;
    return k;
}

void SetKernel(Graph& g, const KernelValues& k) {
    g.SetColor(k.Colour);
    g.SetLineStyle(static_cast<LineStyle>(k.LineStyle), k.LinePattern, k.LineThickness);
    g.SetFillStyle(k.Fill.Pattern, k.Fill.Colour);
    g.SetTextStyle(k.Text.Font, k.Text.Direction, k.Text.Size);
    g.SetViewPort(k.View.X1, k.View.Y1, k.View.X2, k.View.Y2, k.View.Clip);
    // Told only when it changes: the device reports every background it is told.
    if (g.GetScreen().Background != k.Background) g.SetBkColor(k.Background);
}

// Copies tile `t` of the screen's pixels into `tile`, or back when `out` is false.
void CopyTile(std::uint8_t* pixels, int t, std::uint8_t* tile, bool out) {
    const int x = (t % TileColumns) * TileWidth;
    const int y = (t / TileColumns) * TileHeight;
    for (int row = 0; row < TileHeight; ++row) {
        std::uint8_t* line = pixels + (y + row) * ScreenWidth + x;
        std::uint8_t* part = tile + row * TileWidth;
        if (out)
            std::memcpy(part, line, TileWidth);
        else
            std::memcpy(line, part, TileWidth);
    }
}

// A tile's pixels are colour indices 0..15, so two go in a byte before the run-length coding:
// half the bytes where the picture is busy, and a dotted line's pattern becomes a run. The
// first byte says which: 1 for pairs, 0 for bytes as they are (an index above 15, which the
// kernel never draws, is kept all the same).
enum TileFormat : std::uint8_t { TileBytesAsTheyAre = 0, TilePixelPairs = 1 };

std::vector<std::uint8_t> PackTile(std::span<const std::uint8_t, TileBytes> tile) {
    std::array<std::uint8_t, TileBytes / 2> pairs{};
    bool small = true;
    for (int i = 0; i < TileBytes / 2 && small; ++i) {
        const std::uint8_t a = tile[2 * i], b = tile[2 * i + 1];
        small = a < 16 && b < 16;
        pairs[i] = static_cast<std::uint8_t>(a << 4 | b);
    }
    std::vector<std::uint8_t> packed =
        small ? PackBytes(pairs) : PackBytes(std::span<const std::uint8_t>(tile));
    packed.insert(packed.begin(), small ? TilePixelPairs : TileBytesAsTheyAre);
    return packed;
}

bool UnpackTile(std::span<const std::uint8_t> packed, std::span<std::uint8_t, TileBytes> tile) {
    if (packed.empty()) return false;
    const auto rest = packed.subspan(1);
    if (packed[0] == TileBytesAsTheyAre) return UnpackBytes(rest, tile);
    if (packed[0] != TilePixelPairs) return false;
    std::array<std::uint8_t, TileBytes / 2> pairs{};
    if (!UnpackBytes(rest, pairs)) return false;
    for (int i = 0; i < TileBytes / 2; ++i) {
        tile[2 * i] = pairs[i] >> 4;
        tile[2 * i + 1] = pairs[i] & 15;
    }
    return true;
}

// Equality of two runs of bytes, eight at a time: WebAssembly's C library compares four at a
// time at best, and a checkpoint compares the whole picture and the panel's region with the
// last one.
bool SameBytes(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
    std::uint64_t differ = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differ |= x ^ y;
    }
    for (; i < count; ++i) differ |= a[i] ^ b[i];
    return differ == 0;
}

bool SameTile(const std::uint8_t* a, const std::uint8_t* b, int t) {
    const int offset = (t / TileColumns) * TileHeight * ScreenWidth + (t % TileColumns) * TileWidth;
    for (int row = 0; row < TileHeight; ++row) {
        const int at = offset + row * ScreenWidth;
        if (!SameBytes(a + at, b + at, TileWidth)) return false;
    }
    return true;
}

std::span<const std::uint8_t> RegionBytes(const SavedRegion& r) {
    return {r.Buffer.get(), r.Buffer ? r.Size : 0};
}

}  // namespace

std::vector<std::uint8_t> PackBytes(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> packed;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t run = 1;
        while (i + run < bytes.size() && run < 129 && bytes[i + run] == bytes[i]) ++run;
        if (run >= 2) {
            packed.push_back(static_cast<std::uint8_t>(run + 126));
            packed.push_back(bytes[i]);
            i += run;
            continue;
        }
        // Bytes as they are, up to the next run of two or more.
        std::size_t literal = 1;
        while (i + literal < bytes.size() && literal < 128 &&
               !(i + literal + 1 < bytes.size() && bytes[i + literal] == bytes[i + literal + 1]))
            ++literal;
        packed.push_back(static_cast<std::uint8_t>(literal - 1));
        packed.insert(packed.end(), bytes.begin() + static_cast<long>(i),
                      bytes.begin() + static_cast<long>(i + literal));
        i += literal;
    }
    return packed;
}

bool UnpackBytes(std::span<const std::uint8_t> packed, std::span<std::uint8_t> out) {
    std::size_t at = 0, written = 0;
    while (at < packed.size()) {
        const std::uint8_t control = packed[at++];
        if (control < 128) {
            const std::size_t n = std::size_t{control} + 1;
            if (packed.size() - at < n || out.size() - written < n) return false;
            std::memcpy(out.data() + written, packed.data() + at, n);
            at += n;
            written += n;
        } else {
            const std::size_t n = std::size_t{control} - 126;
            if (at == packed.size() || out.size() - written < n) return false;
            std::memset(out.data() + written, packed[at++], n);
            written += n;
        }
    }
    return written == out.size();
}

struct CheckpointTaker::Last {
    std::array<std::uint8_t, ScreenWidth * ScreenHeight> Pixels{};
    std::array<PackedBytes, TileCount> Tiles;
    std::array<std::vector<std::uint8_t>, RegionCount> RegionRaw;
    std::array<PackedBytes, RegionCount> Regions;
};

CheckpointTaker::CheckpointTaker() : last_(std::make_unique<Last>()) {}
CheckpointTaker::~CheckpointTaker() = default;

Checkpoint CheckpointTaker::Take(Session& session, std::size_t position) {
    Checkpoint c;
    c.Position = position;
    newBytes_ = 0;
    PaintState& state = session.state();  // the writer only reads it
    ValueWriter values;
    StateFields(values, state, position);
    KernelValues kernel = KernelOf(session.graph());
    KernelFields(values, kernel);
    c.Values = values.Take();

    Last& last = *last_;
    std::uint8_t* pixels = session.screen().Pixels.data();
    std::array<std::uint8_t, TileBytes> tile{};
    for (int t = 0; t < TileCount; ++t) {
        if (last.Tiles[t] == nullptr || !SameTile(pixels, last.Pixels.data(), t)) {
            CopyTile(pixels, t, tile.data(), true);
            last.Tiles[t] = std::make_shared<const std::vector<std::uint8_t>>(PackTile(tile));
            newBytes_ += BlockCost(last.Tiles[t]->size());
            CopyTile(last.Pixels.data(), t, tile.data(), false);
        }
        c.Tiles[t] = last.Tiles[t];
    }

    const SavedRegion* regions[RegionCount] = {&state.PanelImage, &state.HelpImage,
                                               &state.DialogImage, &state.CursorSprite};
    for (int r = 0; r < RegionCount; ++r) {
        const std::span<const std::uint8_t> raw = RegionBytes(*regions[r]);
        if (raw.empty()) continue;
        const bool same = last.Regions[r] != nullptr && raw.size() == last.RegionRaw[r].size() &&
                          SameBytes(raw.data(), last.RegionRaw[r].data(), raw.size());
        if (!same) {
            last.RegionRaw[r].assign(raw.begin(), raw.end());
            last.Regions[r] = std::make_shared<const std::vector<std::uint8_t>>(PackBytes(raw));
            newBytes_ += BlockCost(last.Regions[r]->size());
        }
        c.Regions[r] = last.Regions[r];
    }
    return c;
}

bool CheckpointTaker::Restore(const Checkpoint& checkpoint, Session& session) {
    // Everything is read and checked first; the session changes only once all of it is whole.
    PaintState values;
    KernelValues kernel;
    ValueReader reader(checkpoint.Values);
    StateFields(reader, values, checkpoint.Position);
    KernelFields(reader, kernel);
    if (!reader.Whole()) return false;

    // A tile the checkpoint shares with the last one taken or put back, and that the picture
    // still shows as it was then, is already in place: most of the picture, for an undo.
    Last& last = *last_;
    Screen& screen = session.screen();
    std::vector<std::pair<int, std::array<std::uint8_t, TileBytes>>> changed;
    for (int t = 0; t < TileCount; ++t) {
        const PackedBytes& packed = checkpoint.Tiles[t];
        if (packed == nullptr) return false;
        if (packed == last.Tiles[t] && SameTile(screen.Pixels.data(), last.Pixels.data(), t))
            continue;
        changed.emplace_back(t, std::array<std::uint8_t, TileBytes>{});
        if (!UnpackTile(*packed, changed.back().second)) return false;
    }
    SavedRegion* targets[RegionCount] = {&values.PanelImage, &values.HelpImage, &values.DialogImage,
                                         &values.CursorSprite};
    for (int r = 0; r < RegionCount; ++r) {
        SavedRegion& region = *targets[r];
        const PackedBytes& packed = checkpoint.Regions[r];
        if (region.Size == 0 || packed == nullptr) {
            if (region.Size != 0 || packed != nullptr) return false;
            continue;
        }
        region.Buffer.reset(new std::uint8_t[region.Size]);
        if (!UnpackBytes(*packed, region.Bytes())) return false;
    }

    for (auto& [t, tile] : changed) {
        CopyTile(screen.Pixels.data(), t, tile.data(), false);
        CopyTile(last.Pixels.data(), t, tile.data(), false);
    }
    last.Tiles = checkpoint.Tiles;
    PaintState& s = session.state();
    values.Gfx = s.Gfx;
    values.Con = s.Con;
    s = std::move(values);
    ++screen.Version;
    SetKernel(session.graph(), kernel);
    return true;
}

bool RestoreCheckpoint(const Checkpoint& checkpoint, Session& session) {
    return CheckpointTaker().Restore(checkpoint, session);
}
