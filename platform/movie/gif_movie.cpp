// Encoding the time-lapse with giflib into memory; the replay tool then writes the file whole.
// Delays are kept in milliseconds and rounded to GIF's hundredths of a second on the movie's
// running time, so a long movie does not drift from its session.
#include "platform/movie/gif_movie.h"

#include <gif_lib.h>

#include <array>

namespace {

int Append(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

// A 16-entry colour map for giflib, released with the object.
struct ColourMap {
    explicit ColourMap(const std::array<Rgb, ColourCount>& colours) {
        std::array<GifColorType, ColourCount> entries;
        for (int i = 0; i < ColourCount; ++i)
            entries[i] = {colours[i].R, colours[i].G, colours[i].B};
        map = GifMakeMapObject(ColourCount, entries.data());
    }
    ~ColourMap() { GifFreeMapObject(map); }
    ColourMap(const ColourMap&) = delete;
    ColourMap& operator=(const ColourMap&) = delete;
    ColorMapObject* map;
};

}  // namespace

GifMovie::GifMovie() {
    int error = 0;
    gif_ = EGifOpen(&bytes_, Append, &error);
    if (gif_ == nullptr) Fail(error);
}

GifMovie::~GifMovie() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
}

void GifMovie::Fail(int code) {
    if (error_.empty()) {
        const char* text = GifErrorString(code);
        error_ = text != nullptr ? text : "giflib error " + std::to_string(code);
    }
}

void GifMovie::Add(const MovieFrame& frame) {
    if (gif_ == nullptr || !error_.empty()) return;
    const bool first = !started_;
    if (first) {
        started_ = true;
        global_ = frame.Colours;
        const ColourMap colours(global_);
        EGifSetGifVersion(gif_, true);
        if (EGifPutScreenDesc(gif_, ScreenWidth, ScreenHeight, 4, 0, colours.map) == GIF_ERROR)
            return Fail(gif_->Error);
        // NETSCAPE2.0, loop for ever: a README's movie plays again.
        static const GifByteType app[] = "NETSCAPE2.0";
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, app) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR)
            return Fail(gif_->Error);
    }

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;  // the next frame draws over this one
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    const std::int64_t start = (elapsedMs_ + 5) / 10;
    elapsedMs_ += frame.DelayMs;
    control.DelayTime = static_cast<int>((elapsedMs_ + 5) / 10 - start);
    GifByteType extension[4];
    const std::size_t size = EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(size), extension) ==
        GIF_ERROR)
        return Fail(gif_->Error);

    // Only a frame whose colours differ from the first one's carries a palette of its own.
    const bool ownColours = !first && !(frame.Colours == global_);
    const ColourMap colours(frame.Colours);
    if (EGifPutImageDesc(gif_, frame.Left, frame.Top, frame.Width, frame.Height, false,
                         ownColours ? colours.map : nullptr) == GIF_ERROR)
        return Fail(gif_->Error);
    // giflib masks the line it is given in place, so it gets a copy.
    std::vector<GifPixelType> row(static_cast<std::size_t>(frame.Width));
    for (int y = 0; y < frame.Height; ++y) {
        const std::uint8_t* from = frame.Pixels.data() + static_cast<std::size_t>(y) * frame.Width;
        row.assign(from, from + frame.Width);
        if (EGifPutLine(gif_, row.data(), frame.Width) == GIF_ERROR) return Fail(gif_->Error);
    }
    // giflib 5.2 keeps a copy of a frame's own palette and forgets it, unreleased, when a later
    // frame has none; the frame is written, so the copy goes now.
    if (gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
}

bool GifMovie::Finish(std::vector<std::uint8_t>& bytes, std::string& error) {
    if (gif_ != nullptr) {
        int code = 0;
        if (EGifCloseFile(gif_, &code) == GIF_ERROR) Fail(code);
        gif_ = nullptr;
    }
    if (!error_.empty()) {
        error = error_;
        return false;
    }
    bytes = std::move(bytes_);
    return true;
}
