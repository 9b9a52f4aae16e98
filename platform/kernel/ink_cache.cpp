// A small table searched by hash: a screen holds a few dozen texts, so a linear look through
// at most MaxEntries is cheaper than anything cleverer, and the memory it holds is bounded.
#include "platform/kernel/ink_cache.h"

#include <functional>
#include <utility>

#include "platform/kernel/stroke_font.h"

namespace {

constexpr std::size_t MaxEntries = 64;
constexpr std::size_t MaxSegments = std::size_t{1} << 16;  // 1 MiB of segments at most

std::size_t Mix(std::size_t hash, std::size_t value) {
    return hash ^ (value + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2));
}

// Collects a stroked text's segments. A face gives only lines; blocks are font 0's.
class Recorder final : public InkSink {
  public:
    explicit Recorder(std::vector<Segment>& out) : out_(out) {}
    void Lines(std::span<const Segment> lines) override {
        out_.insert(out_.end(), lines.begin(), lines.end());
    }
    void Blocks(std::span<const Block>) override {}

  private:
    std::vector<Segment>& out_;
};

}  // namespace

std::optional<std::span<const Segment>> InkCache::Find(int font, const StrokeFont& face, int x,
                                                       int y, std::string_view text, int size,
                                                       int direction) {
    if (text.size() > MaxText) return std::nullopt;
    std::size_t hash = std::hash<std::string_view>{}(text);
    for (const int v : {font, x, y, size, direction}) hash = Mix(hash, static_cast<std::size_t>(v));
    for (const Entry& e : entries_) {
        if (e.Hash == hash && e.Font == font && e.X == x && e.Y == y && e.Size == size &&
            e.Direction == direction && e.Text == text)
            return std::span<const Segment>(e.Segments);
    }

    std::vector<Segment> segments;
    Recorder recorder(segments);
    face.Ink(x, y, text, size, direction, recorder);
    if (segments_ + segments.size() > MaxSegments) Clear();
    if (entries_.size() < MaxEntries) {
        entries_.emplace_back();
        next_ = entries_.size() - 1;
    }
    Entry& slot = entries_[next_];
    next_ = (next_ + 1) % MaxEntries;
    segments_ += segments.size();
    segments_ -= slot.Segments.size();
    slot = Entry{hash, font, x, y, size, direction, std::string(text), std::move(segments)};
    return std::span<const Segment>(slot.Segments);
}

void InkCache::Clear() {
    entries_.clear();
    next_ = 0;
    segments_ = 0;
}
