// The strokes of texts a stroked face has already turned into segments, kept so that a text
// drawn again at the same place, face, size and direction goes straight to the line drawer.
// The help panel draws the same few dozen texts every time it comes back, and working the
// strokes out costs as much as drawing them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/graph_types.h"

class StrokeFont;

class InkCache {
  public:
    // Texts longer than this are not kept; a long text is drawn from the face batch by batch.
    static constexpr std::size_t MaxText = 256;

    // The segments `face`, the kernel's font number `font`, inks for `text` at (x, y), in the
    // order the face gives them; the face works them out the first time. None when the text is
    // longer than MaxText. The span is good until the next call or Clear.
    std::optional<std::span<const Segment>> Find(int font, const StrokeFont& face, int x, int y,
                                                 std::string_view text, int size, int direction);
    // Forgets every text: called when the faces are loaded again.
    void Clear();

  private:
    struct Entry {
        std::size_t Hash = 0;
        int Font = 0;
        int X = 0, Y = 0, Size = 0, Direction = 0;
        std::string Text;
        std::vector<Segment> Segments;
    };
    std::vector<Entry> entries_;
    std::size_t next_ = 0;      // the entry a new text replaces once every slot is taken
    std::size_t segments_ = 0;  // segments held by all entries together
};
