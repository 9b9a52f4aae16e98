// Text output of the kernel: font 0 (the built-in bitmap face) and the stroked faces 1..4,
// placed by the text's top-left corner. The faces turn the text into ink; the kernel draws
// it. A stroked face that could not be loaded at open is drawn and measured as font 0 at size
// 1, keeping the direction.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/kernel/bitmap_font.h"
#include "platform/kernel/graph.h"
#include "platform/kernel/stroke_font.h"

namespace {

// Font 0 is magnified at most this much, like the stroked faces' largest size, so a cell's
// size always fits an int.
constexpr int BitmapMaxMagnify = StrokeFontMaxSize;

int BitmapMagnify(int size) {
    return std::clamp(size, 1, BitmapMaxMagnify);
}

// A text's ink in one colour: lines as solid one-pixel lines, blocks as solid bars, clipped
// like every other drawing.
class InkInColour final : public InkSink {
  public:
    InkInColour(Graph& g, int colour) : g_(g), colour_(colour) {}
    void Lines(std::span<const Segment> lines) override { g_.SolidLines(lines, colour_); }
    void Blocks(std::span<const Block> blocks) override {
        for (const Block& b : blocks) g_.SolidBar(b.X1, b.Y1, b.X2, b.Y2, colour_);
    }

  private:
    Graph& g_;
    int colour_;
};

}  // namespace

void Graph::OutTextXY(int x, int y, std::string_view text) {
    InkInColour ink(*this, colour_);
    const StrokeFont* face = text_.Font == 0 ? nullptr : fonts_[text_.Font].get();
    if (face != nullptr) {
        // Every segment is drawn on its own, so drawing them in one call or in the face's
        // batches lights the same pixels.
        if (const auto segments =
                inkCache_.Find(text_.Font, *face, x, y, text, text_.Size, text_.Direction)) {
            SolidLines(*segments, colour_);
        } else {
            face->Ink(x, y, text, text_.Size, text_.Direction, ink);
        }
        return;
    }
    const int magnify = text_.Font == 0 ? BitmapMagnify(text_.Size) : 1;
    BitmapTextInk(x, y, text, magnify, text_.Direction, ink);
}

void Graph::OutTextXY(const StrokeFont& face, int x, int y, std::string_view text, int size,
                      int direction, int colour) {
    InkInColour ink(*this, colour);
    face.Ink(x, y, text, size, direction, ink);
}

int Graph::TextWidth(std::string_view text) const {
    const StrokeFont* face = text_.Font == 0 ? nullptr : fonts_[text_.Font].get();
    if (face != nullptr) return face->Width(text, text_.Size);
    const int magnify = text_.Font == 0 ? BitmapMagnify(text_.Size) : 1;
    const std::int64_t width =
        std::int64_t{BitmapGlyphSize} * magnify * static_cast<std::int64_t>(text.size());
    return static_cast<int>(std::min<std::int64_t>(width, std::numeric_limits<int>::max()));
}

int Graph::TextHeight(std::string_view /*text*/) const {
    const StrokeFont* face = text_.Font == 0 ? nullptr : fonts_[text_.Font].get();
    if (face != nullptr) return face->Height(text_.Size);
    const int magnify = text_.Font == 0 ? BitmapMagnify(text_.Size) : 1;
    return BitmapGlyphSize * magnify;
}
