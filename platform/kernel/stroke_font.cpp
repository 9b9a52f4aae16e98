// Reading and drawing the stroked faces. The file format is described in stroke_font.h; the
// reader takes any bytes, checks every count, value and point against fixed limits, and
// refuses the whole file on the first fault, so a face that loads can always be drawn safely.
#include "platform/kernel/stroke_font.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/files/data_file.h"

namespace {

constexpr std::size_t MaxFileBytes = std::size_t{1} << 20;
constexpr int GlyphCodes = 256;
constexpr int CoordLimit = 128;
constexpr int MaxScale = 10000;
constexpr std::int64_t ScaleUnits = 1000;  // a file's scale is in pixels per 1000 units
constexpr std::size_t MaxGlyphPoints = 1024;
constexpr unsigned char SpaceCode = ' ';
constexpr std::size_t StrokeBatch = 256;  // segments handed to the kernel in one call

// Size n scales the face's own size (size 4) by SizeRatios[n - 1].
struct Ratio {
    std::int64_t Num, Den;
};
constexpr Ratio SizeRatios[StrokeFontMaxSize] = {{3, 5}, {2, 3}, {3, 4}, {1, 1}, {4, 3},
                                                 {5, 3}, {2, 1}, {5, 2}, {3, 1}, {4, 1}};

Ratio RatioFor(int size) {
    if (size < 1) size = 1;
    if (size > StrokeFontMaxSize) size = StrokeFontMaxSize;
    return SizeRatios[size - 1];
}

std::int64_t FloorDivide(std::int64_t num, std::int64_t den) {
    return num / den - ((num % den != 0 && num < 0) ? 1 : 0);
}

// Units to pixels at a scale and size ratio, rounded half up: floor(v + 1/2).
std::int64_t ToPixels(std::int64_t units, int scale, Ratio r) {
    return FloorDivide(2 * units * scale * r.Num + ScaleUnits * r.Den, 2 * ScaleUnits * r.Den);
}

// ToPixels for the many points of one Draw call, whose divisor d stays the same: a multiply by
// its reciprocal m = ceil(2^64 / d) instead of a 64-bit division a point. n m / 2^64 is
// n / d + n e / (d 2^64), where e = m d - 2^64 < d; for n below 2^50 and d below 2^14, n e is
// below 2^64, so the excess stays below 1 / d and the quotient rounds down to exactly
// floor(n / d). Any other numerator takes the division (Draw's are never negative, and reach
// 2^50 only far off the screen).
__extension__ typedef unsigned __int128 WideUnsigned;
class PixelScale {
  public:
    PixelScale(int scale, Ratio r)
        : times_(2 * std::int64_t{scale} * r.Num),
          half_(ScaleUnits * r.Den),
          den_(2 * ScaleUnits * r.Den),
          reciprocal_(~std::uint64_t{0} / static_cast<std::uint64_t>(den_) + 1) {}
    std::int64_t operator()(std::int64_t units) const {
        const std::int64_t num = units * times_ + half_;
        if (num < 0 || num >= NumeratorLimit) [[unlikely]]
            return FloorDivide(num, den_);
        return static_cast<std::int64_t>(
            (WideUnsigned{static_cast<std::uint64_t>(num)} * reciprocal_) >> 64);
    }

    static constexpr std::int64_t DivisorLimit = std::int64_t{1} << 14;

  private:
    static constexpr std::int64_t NumeratorLimit = std::int64_t{1} << 50;
    std::int64_t times_, half_, den_;
    std::uint64_t reciprocal_;
};

constexpr std::int64_t LargestRatioDen() {
    std::int64_t den = 0;
    for (const Ratio& r : SizeRatios) den = std::max(den, r.Den);
    return den;
}
static_assert(2 * ScaleUnits * LargestRatioDen() < PixelScale::DivisorLimit,
              "the reciprocal is exact only for small divisors");

bool FitsInt(std::int64_t v) {
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

struct StrokePoint {
    std::int16_t X = 0, Y = 0;
    bool StartsStroke = false;
    // A line ends here: every point but a stroke's first, and the only point of a stroke (a
    // single pixel).
    bool Draws = false;
};

struct Glyph {
    bool Defined = false;
    int Left = 0, Right = 0;
    std::size_t First = 0, Count = 0;  // its points in Face::points_
};

class Face final : public StrokeFont {
  public:
    Face(int scaleX, int scaleY, int top, int bottom, std::array<Glyph, GlyphCodes> glyphs,
         std::vector<StrokePoint> points)
        : scaleX_(scaleX),
          scaleY_(scaleY),
          top_(top),
          bottom_(bottom),
          glyphs_(glyphs),
          points_(std::move(points)) {
        const Glyph& space = glyphs_[SpaceCode];
        missingAdvance_ = space.Defined ? space.Right - space.Left : 0;
        for (const Glyph& glyph : glyphs_) {
            for (std::size_t i = 0; i < glyph.Count; ++i) {
                StrokePoint& p = points_[glyph.First + i];
                p.Draws = !p.StartsStroke || i + 1 == glyph.Count ||
                          points_[glyph.First + i + 1].StartsStroke;
            }
        }
    }

    void Ink(int x, int y, std::string_view text, int size, int direction,
             InkSink& ink) const override;
    int Width(std::string_view text, int size) const override;
    int Height(int size) const override {
        return static_cast<int>(ToPixels(bottom_ - top_, scaleY_, RatioFor(size))) + 1;
    }

  private:
    int Advance(unsigned char code) const {
        const Glyph& glyph = glyphs_[code];
        return glyph.Defined ? glyph.Right - glyph.Left : missingAdvance_;
    }

    int scaleX_, scaleY_, top_, bottom_;
    int missingAdvance_ = 0;
    std::array<Glyph, GlyphCodes> glyphs_;
    std::vector<StrokePoint> points_;
};

void Face::Ink(int x, int y, std::string_view text, int size, int direction, InkSink& ink) const {
    const Ratio r = RatioFor(size);
    const PixelScale toAlong(scaleX_, r), toAcross(scaleY_, r);
    // The pixels across the text of each unit row from the face's top, worked out once: a
    // text has several points on every row.
    std::array<std::int64_t, 2 * CoordLimit + 1> acrossOf;
    for (int row = 0; row <= bottom_ - top_; ++row) acrossOf[row] = toAcross(row);
    // Every point of the face lies between these across the text.
    const std::int64_t acrossLo = acrossOf[0], acrossHi = acrossOf[bottom_ - top_];
    // The strokes go to the kernel a batch at a time, so it clips once per batch.
    std::array<Segment, StrokeBatch> batch;
    std::size_t batched = 0;
    // The text's loop is built once for each direction, so that choosing one costs nothing
    // per point.
    const auto addStrokes = [&](auto upright) {
        constexpr bool Upright = decltype(upright)::value;
        std::int64_t pen = 0;  // units along the text from (x, y) to the current glyph's left edge
        for (const char ch : text) {
            const unsigned char code = static_cast<unsigned char>(ch);
            const Glyph& glyph = glyphs_[code];
            const std::int64_t alongLo = toAlong(pen);
            // Once the pen is past int's range nothing further can reach the screen.
            if (!FitsInt(alongLo + (Upright ? x : -std::int64_t{y}))) break;
            // A line with an end off int's range is not drawn. When the glyph's box lies inside
            // that range, so do all its points, and they need no check of their own.
            const std::int64_t alongHi = toAlong(pen + glyph.Right - glyph.Left);
            const bool boxFits =
                Upright ? FitsInt(x + alongHi) && FitsInt(y + acrossLo) && FitsInt(y + acrossHi)
                        : FitsInt(x + acrossLo) && FitsInt(x + acrossHi) && FitsInt(y - alongHi);
            const std::int64_t origin = pen - glyph.Left;  // units from (x, y) to the glyph's 0
            std::int64_t px = 0, py = 0;
            const StrokePoint* const first = points_.data() + glyph.First;
            for (const StrokePoint& p : std::span<const StrokePoint>(first, glyph.Count)) {
                const std::int64_t along = toAlong(origin + p.X);
                const std::int64_t across = acrossOf[p.Y - top_];
                const std::int64_t qx = Upright ? x + along : x + across;
                const std::int64_t qy = Upright ? y + across : y - along;
                // A line from the last point, or a lone point on its own.
                const std::int64_t fx = p.StartsStroke ? qx : px, fy = p.StartsStroke ? qy : py;
                if (batched == batch.size()) {
                    ink.Lines(batch);
                    batched = 0;
                }
                // Every point's line is stored, and counted only if it draws: a branch on that
                // would be mispredicted at every stroke's start.
                batch[batched] = Segment{static_cast<int>(fx), static_cast<int>(fy),
                                         static_cast<int>(qx), static_cast<int>(qy)};
                const bool fits =
                    boxFits || (FitsInt(fx) && FitsInt(fy) && FitsInt(qx) && FitsInt(qy));
                batched += static_cast<std::size_t>(p.Draws & fits);
                px = qx;
                py = qy;
            }
            pen += Advance(code);
        }
    };
    if (direction == 0) {
        addStrokes(std::true_type{});
    } else {
        addStrokes(std::false_type{});
    }
    ink.Lines(std::span<const Segment>(batch.data(), batched));
}

int Face::Width(std::string_view text, int size) const {
    std::int64_t units = 0;  // at most 256 a byte, so no string can make this wrap
    for (const char ch : text) units += Advance(static_cast<unsigned char>(ch));
    const std::int64_t pixels = ToPixels(units, scaleX_, RatioFor(size)) + 1;
    return static_cast<int>(std::min<std::int64_t>(pixels, std::numeric_limits<int>::max()));
}

// The words of one line, split at spaces and tabs.
class Words {
  public:
    explicit Words(std::string_view line) : rest_(line) {}
    std::optional<std::string_view> Next() {
        const std::size_t start = rest_.find_first_not_of(" \t");
        if (start == std::string_view::npos) return std::nullopt;
        rest_.remove_prefix(start);
        const std::size_t end = std::min(rest_.find_first_of(" \t"), rest_.size());
        const std::string_view word = rest_.substr(0, end);
        rest_.remove_prefix(end);
        return word;
    }
    bool Done() { return !Next().has_value(); }

  private:
    std::string_view rest_;
};

// The lines that carry records: blank lines and '#' comments are skipped, "\r\n" ends a line.
class Lines {
  public:
    explicit Lines(std::string_view data) : rest_(data) {}
    std::optional<std::string_view> Next() {
        while (!rest_.empty()) {
            const std::size_t end = std::min(rest_.find('\n'), rest_.size());
            std::string_view line = rest_.substr(0, end);
            rest_.remove_prefix(end == rest_.size() ? end : end + 1);
            ++number_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.empty() || line.front() == '#') continue;
            if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
            return line;
        }
        return std::nullopt;
    }

    // The number of the line Next gave last, counting every line from 1.
    int Number() const { return number_; }

  private:
    std::string_view rest_;
    int number_ = 0;
};

std::optional<int> ParseInt(std::optional<std::string_view> word, int lo, int hi) {
    if (!word || word->empty()) return std::nullopt;
    int value = 0;
    const char* end = word->data() + word->size();
    const auto [ptr, error] = std::from_chars(word->data(), end, value);
    if (error != std::errc{} || ptr != end || value < lo || value > hi) return std::nullopt;
    return value;
}

// "KEY VALUE..." with `count` integers in lo..hi.
template <std::size_t N>
std::optional<std::array<int, N>> ParseHeader(std::optional<std::string_view> line,
                                              std::string_view key, int lo, int hi) {
    if (!line) return std::nullopt;
    Words words(*line);
    if (words.Next() != key) return std::nullopt;
    std::array<int, N> values{};
    for (int& v : values) {
        const std::optional<int> parsed = ParseInt(words.Next(), lo, hi);
        if (!parsed) return std::nullopt;
        v = *parsed;
    }
    if (!words.Done()) return std::nullopt;
    return values;
}

// One glyph record; its points are appended to `points`.
bool ParseGlyph(std::string_view line, int top, int bottom, std::array<Glyph, GlyphCodes>& glyphs,
                std::vector<StrokePoint>& points) {
    Words words(line);
    const std::optional<int> code = ParseInt(words.Next(), 0, GlyphCodes - 1);
    const std::optional<int> left = ParseInt(words.Next(), -CoordLimit, CoordLimit);
    const std::optional<int> right = ParseInt(words.Next(), -CoordLimit, CoordLimit);
    if (!code || !left || !right || *left > *right) return false;
    Glyph& glyph = glyphs[*code];
    if (glyph.Defined) return false;
    glyph = Glyph{true, *left, *right, points.size(), 0};
    bool strokeOpen = false;  // a '|' was read and wants its first point
    bool anyStroke = false;
    while (const std::optional<std::string_view> word = words.Next()) {
        if (*word == "|") {
            if (strokeOpen) return false;  // a stroke without points
            strokeOpen = anyStroke = true;
            continue;
        }
        if (!anyStroke || glyph.Count == MaxGlyphPoints) return false;
        const std::size_t comma = word->find(',');
        if (comma == std::string_view::npos) return false;
        const std::optional<int> px = ParseInt(word->substr(0, comma), *left, *right);
        const std::optional<int> py = ParseInt(word->substr(comma + 1), top, bottom);
        if (!px || !py) return false;
        points.push_back(
            {static_cast<std::int16_t>(*px), static_cast<std::int16_t>(*py), strokeOpen});
        strokeOpen = false;
        ++glyph.Count;
    }
    return !strokeOpen;
}

}  // namespace

std::unique_ptr<StrokeFont> StrokeFont::Parse(std::string_view data, std::string* problem) {
    auto refuse = [problem](std::string why) -> std::unique_ptr<StrokeFont> {
        if (problem != nullptr) *problem = std::move(why);
        return nullptr;
    };
    if (data.size() > MaxFileBytes)
        return refuse("is larger than " + std::to_string(MaxFileBytes) + " bytes");
    Lines lines(data);
    const auto at = [&lines] { return "line " + std::to_string(lines.Number()) + ": "; };
    if (lines.Next() != StrokeFontMagic)
        return refuse("is not a font file: " + at() + "it does not start with \"" +
                      std::string(StrokeFontMagic) + "\"");
    const auto scale = ParseHeader<2>(lines.Next(), "scale", 1, MaxScale);
    if (!scale) return refuse("is not valid: " + at() + "no \"scale SX SY\" (1..10000)");
    const auto top = ParseHeader<1>(lines.Next(), "top", -CoordLimit, CoordLimit);
    if (!top) return refuse("is not valid: " + at() + "no \"top T\" (-128..128)");
    const auto bottom = ParseHeader<1>(lines.Next(), "bottom", -CoordLimit, CoordLimit);
    if (!bottom || (*top)[0] >= (*bottom)[0])
        return refuse("is not valid: " + at() + "no \"bottom B\" below the top (up to 128)");
    const auto count = ParseHeader<1>(lines.Next(), "glyphs", 1, GlyphCodes);
    if (!count) return refuse("is not valid: " + at() + "no \"glyphs N\" (1..256)");

    std::array<Glyph, GlyphCodes> glyphs{};
    std::vector<StrokePoint> points;
    for (int i = 0; i < (*count)[0]; ++i) {
        const std::optional<std::string_view> line = lines.Next();
        if (!line)
            return refuse("is not valid: it ends after " + std::to_string(i) + " of its " +
                          std::to_string((*count)[0]) + " glyphs");
        if (!ParseGlyph(*line, (*top)[0], (*bottom)[0], glyphs, points))
            return refuse("is not valid: " + at() + "a malformed or repeated glyph record");
    }
    if (lines.Next())
        return refuse("is not valid: " + at() + "more glyph records than the " +
                      std::to_string((*count)[0]) + " announced");
    return std::make_unique<Face>((*scale)[0], (*scale)[1], (*top)[0], (*bottom)[0], glyphs,
                                  std::move(points));
}

std::unique_ptr<StrokeFont> StrokeFont::Load(const std::string& path, std::string* problem) {
    std::string data;
    const ReadResult read = ReadDataFile(path, MaxFileBytes, data);
    if (!read.Problem.empty()) {
        if (problem != nullptr) *problem = read.Problem;
        return nullptr;
    }
    return Parse(data, problem);
}
