// The kernel object: opening and closing, the settings, viewports, clearing and single pixels.
// Lines live in raster_line.cpp, bars and polygons in raster_fill.cpp, captures in image.cpp,
// text in text.cpp.
#include "platform/kernel/graph.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/device/device.h"
#include "platform/files/data_file.h"
#include "platform/files/utf8_path.h"
#include "platform/kernel/driver_file.h"
#include "platform/kernel/raster.h"
#include "platform/kernel/stroke_font.h"

namespace {

constexpr int FillPatternCount = CloseDotFill + 1;
constexpr int StrokeFontCount = 4;
constexpr int LastDirection = 1;

// A file in the driver directory; an empty directory is the current one.
std::string DriverPath(const std::string& driverDir, const char* name) {
    if (driverDir.empty()) return name;
    return Utf8FromPath(PathFromUtf8(driverDir) / name);
}

// A data file's path as the user should see it: absolute, so it says where keypaint looked.
std::string Shown(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(PathFromUtf8(path), error);
    return error ? path : Utf8FromPath(full.lexically_normal());
}

// Parsing the faces is most of what opening the kernel costs, and a process may open it many
// times on the same files (every test, every run of the fuzzer): a face parsed before is taken
// again while its file is the same file, unchanged (device, inode, size, modification time).
// A face that cannot be loaded is not kept, so it is read again and its reason said again.
std::shared_ptr<const StrokeFont> LoadFace(const std::string& path, std::string* problem) {
    struct Known {
        dev_t Device;
        ino_t Inode;
        off_t Size;
        timespec Modified;
        std::shared_ptr<const StrokeFont> Face;
    };
    static std::mutex mutex;
    static std::map<std::string, Known> known;
    struct stat info {};
    const bool stated = ::stat(path.c_str(), &info) == 0;
    const std::lock_guard<std::mutex> lock(mutex);
    if (stated) {
        const auto it = known.find(path);
        if (it != known.end() && it->second.Device == info.st_dev &&
            it->second.Inode == info.st_ino && it->second.Size == info.st_size &&
            it->second.Modified.tv_sec == info.st_mtim.tv_sec &&
            it->second.Modified.tv_nsec == info.st_mtim.tv_nsec) {
            return it->second.Face;
        }
    }
    std::shared_ptr<const StrokeFont> face = StrokeFont::Load(path, problem);
    if (face != nullptr && stated) {
        known[path] = Known{info.st_dev, info.st_ino, info.st_size, info.st_mtim, face};
    } else {
        known.erase(path);
    }
    return face;
}

bool OnScreen(std::int64_t x, std::int64_t y) {
    return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight;
}

}  // namespace

Graph::Graph(Screen& screen, Device* device) : screen_(screen), device_(device) {
    SetView(view_);
}

Graph::~Graph() {
    Close();
}

int Graph::Open(const std::string& driverDir) {
    Close();
    const std::string driverPath = DriverPath(driverDir, DriverFileName);
    std::string text;
    const ReadResult read = ReadDataFile(driverPath, DriverFileMaxBytes, text);
    std::string problem = read.Problem;
    std::optional<DriverInfo> driver;
    if (problem.empty()) {
        driver = ParseDriver(text, &problem);
        if (!driver) problem = "is not valid: " + problem;
    }
    if (!driver) {
        Report("the display driver " + Shown(driverPath) + " " + problem);
        return read.Missing ? GraphFileNotFound : GraphInvalidDriver;
    }
    palette_ = driver->Palette;

    // A face that cannot be loaded stays empty, and text in it falls back to font 0.
    inkCache_.Clear();
    for (int font = 1; font <= StrokeFontCount; ++font) {
        const std::string path = DriverPath(driverDir, StrokeFontFiles[font]);
        fonts_[font] = LoadFace(path, &problem);
        if (fonts_[font] == nullptr)
            Report("the font " + Shown(path) + " " + problem +
                   "; its text is drawn in the built-in 8x8 face");
    }

    if (device_ != nullptr && !device_->Open(screen_)) return GraphNotDetected;
    open_ = true;
    ResetState();
    return GraphOk;
}

void Graph::Report(const std::string& line) {
    if (device_ != nullptr) device_->Report(line);
}

void Graph::Close() {
    if (!open_) return;
    open_ = false;
    if (device_ != nullptr) device_->Close();
}

void Graph::ResetState() {
    colour_ = 15;
    line_ = LineSettings{};
    thinSolidLines_ = true;
    fill_ = FillSettings{};
    text_ = TextSettings{};
    SetView(ViewPort{});
    screen_.Palette = palette_;
    screen_.Background = 0;
    screen_.Pixels.fill(0);
    Changed(AreaWork(ScreenWidth, ScreenHeight));
}

void Graph::SetColor(int colour) {
    colour_ = ColourIndex(colour);
}

void Graph::SetBkColor(int colour) {
    screen_.Background = ColourIndex(colour);
    Changed();
    if (device_ != nullptr) device_->BackgroundSet(screen_.Background);
}

int Graph::GetBkColor() const {
    return screen_.Background;
}

void Graph::SetLineStyle(LineStyle style, unsigned pattern, int thickness) {
    const int number = static_cast<int>(style);
    if (number < static_cast<int>(LineStyle::Solid) || number > static_cast<int>(LineStyle::User)) {
        return;
    }
    if (thickness != ThinLine && thickness != ThickLine) return;
    line_ = LineSettings{style, pattern, thickness};
    thinSolidLines_ = style == LineStyle::Solid && thickness == ThinLine;
}

void Graph::SetFillStyle(int pattern, int colour) {
    if (pattern < EmptyFill || pattern >= FillPatternCount) return;
    fill_ = FillSettings{pattern, ColourIndex(colour)};
}

void Graph::SetTextStyle(int font, int direction, int size) {
    text_.Font = (font >= 0 && font <= StrokeFontCount) ? font : 0;
    text_.Direction = (direction >= 0 && direction <= LastDirection) ? direction : 0;
    text_.Size = size < 1 ? 1 : size;
}

void Graph::SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
    if (x1 < 0 || y1 < 0 || x2 >= ScreenWidth || y2 >= ScreenHeight || x1 > x2 || y1 > y2) return;
    SetView(ViewPort{x1, y1, x2, y2, clip});
}

void Graph::SetView(const ViewPort& view) {
    view_ = view;
    const ClipRect clip = DrawingClip(view);
    origin_ = screen_.Row(view.Y1) + view.X1;
    clipLeft_ = clip.X1 - view.X1;
    clipTop_ = clip.Y1 - view.Y1;
    clipRight_ = clip.X2 - view.X1;
    clipBottom_ = clip.Y2 - view.Y1;
}

void Graph::ClearViewPort() {
    FillRect(screen_, ClipRect{view_.X1, view_.Y1, view_.X2, view_.Y2}, 0);
    Changed(AreaWork(view_.X2 - view_.X1 + 1, view_.Y2 - view_.Y1 + 1));
}

void Graph::ClearDevice() {
    screen_.Pixels.fill(0);
    Changed(AreaWork(ScreenWidth, ScreenHeight));
}

void Graph::PutPixel(int x, int y, int colour) {
    const ClipRect clip = DrawingClip(view_);
    const std::int64_t sx = std::int64_t{x} + view_.X1;
    const std::int64_t sy = std::int64_t{y} + view_.Y1;
    if (sx < clip.X1 || sx > clip.X2 || sy < clip.Y1 || sy > clip.Y2) return;
    screen_.Row(static_cast<int>(sy))[sx] = ColourIndex(colour);
    Changed();
}

int Graph::GetPixel(int x, int y) const {
    const std::int64_t sx = std::int64_t{x} + view_.X1;
    const std::int64_t sy = std::int64_t{y} + view_.Y1;
    if (!OnScreen(sx, sy)) return 0;
    return screen_.At(static_cast<int>(sx), static_cast<int>(sy));
}
