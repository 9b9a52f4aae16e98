// The web device's waits. A key read with no key waiting suspends the program (Asyncify) on a
// promise that the page's key handler resolves, so waiting costs the page nothing; a delay
// sleeps on the browser's timers alone, which wake it up to a millisecond or so late and never
// early (waiting out that last millisecond on message round trips kept the page's thread busy
// a tenth of the time while the help window's stars are drawn). A key read puts the picture on
// the canvas first if it changed; a delay or a look at the keyboard leaves it to the page's
// next display frame, and to every other frame while delays keep changing it.
#include "platform/devices/web/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/device/screen.h"

// The page's side of the device lives in page.js (the object KP); these are its entry points.
// clang-format off
EM_JS(void, kp_open, (), { KP.open(); });
EM_JS(void, kp_close, (), { KP.close(); });
EM_JS(void, kp_present, (const void* rgba, int y, int rows), { KP.present(rgba, y, rows); });
EM_JS(void, kp_presented, (), { KP.presented(); });
EM_JS(void, kp_present_at_frame, (double afterMs), { KP.presentAtFrame(afterMs); });
EM_JS(void, kp_tone, (int hertz), { KP.tone(hertz); });
EM_JS(void, kp_print, (const char* line), { KP.print(UTF8ToString(line)); });
EM_JS(void, kp_ended, (int code), { KP.ended(code); });
EM_JS(void, kp_pad_phase, (int phase), { KP.padPhase(phase); });
EM_JS(double, kp_now, (), { return performance.now(); });
EM_JS(void, kp_phase, (int phase, const char* words), { KP.phase(phase, UTF8ToString(words)); });
EM_JS(void, kp_status, (const char* words), { KP.status(UTF8ToString(words)); });
EM_JS(void, kp_trouble, (const char* words), { KP.trouble(UTF8ToString(words)); });
EM_JS(void, kp_cursor, (int x, int y), { KP.cursorAt(x, y); });
EM_JS(void, kp_edited, (int undos, int redos), { KP.edited(undos, redos); });
EM_JS(void, kp_pad_colour, (int colour), { if (KP.pad) KP.pad.colourChanged(colour); });
EM_JS(int, kp_test_held, (), { return KP.test && KP.test.hold ? 1 : 0; });
EM_JS(int, kp_test_stop_ms, (), { return KP.test && KP.test.stopMs >= 0 ? KP.test.stopMs : -1; });
EM_JS(void, kp_test_byte, (int byte), { if (KP.test) KP.test.bytes.push(byte); });
EM_JS(void, kp_test_stopped, (), { KP.test.stopped = true; });
EM_JS(void, kp_test_delay, (int asked, double took), { if (KP.test) KP.test.delay(asked, took); });
EM_ASYNC_JS(void, kp_wait_key, (), { await KP.waitKey(); });
EM_ASYNC_JS(void, kp_wait_forever, (), { await new Promise(() => {}); });
EM_ASYNC_JS(void, kp_yield, (), { await KP.yieldOnce(); });
EM_ASYNC_JS(void, kp_delay, (double ms), { await KP.delay(ms); });
EM_JS(void, kp_time_lapse_made, (int size), { KP.timeLapseMade(size); });
EM_JS(void, kp_replaying, (int percent, int line), { KP.replaying(percent, line !== 0); });
// clang-format on

namespace {

constexpr double FrameMs = 16;
// While delays keep changing the picture, it goes on the canvas at most this often, which at 60
// frames a second is every other frame. Each frame with a new picture costs the page's thread
// about half a millisecond of the browser's own work (the canvas copied and committed): with
// the help window's stars drawn at every frame the thread was busy 7-8 % of the time, at every
// other frame 3.5-4.5 %.
constexpr double DelayPictureMs = 25;
constexpr std::uint32_t Opaque = 0xFF000000u;
// A replay works this long between the turns it gives the page (its input, its timers and its
// frames), which cost it about a tenth of a millisecond each.
constexpr double TurnMs = 10;
// A replay that has lasted this long says how far it is: a short one, and an undo's, say nothing.
// The line changes at most this often: each change costs the page a layout and a frame, which
// at every turn made a replay 5 % slower.
constexpr double ReplayLineAfterMs = 300;
constexpr double ReplayLineEveryMs = 500;
// The clock is read at one report in so many: a replayed key takes a microsecond or more.
constexpr int ReportsPerLook = 8;

}  // namespace

WebDevice* WebDevice::current_ = nullptr;

WebDevice::WebDevice() : rgba_(std::size_t{ScreenWidth} * ScreenHeight), last_(rgba_.size()) {
    current_ = this;
}

WebDevice::~WebDevice() {
    if (current_ == this) current_ = nullptr;
}

bool WebDevice::Open(const Screen& screen) {
    // Keys typed while a kept session or a link was read are kept: they come after it.
    screen_ = &screen;
    shown_ = false;
    kp_open();
    return true;
}

void WebDevice::Close() {
    if (screen_ == nullptr) return;
    Tone(0);
    kp_close();
    screen_ = nullptr;
}

void WebDevice::Show(bool catchingUp) {
    if (screen_ == nullptr || replayingPast_) return;
    TellPhase();
    const double now = kp_now();
    if (catchingUp && now - lastShow_ < FrameMs) return;
    if (!shown_ || shownVersion_ != screen_->Version) {
        Present();
        presentedAt_ = now;
        shownVersion_ = screen_->Version;
        shown_ = true;
    }
    lastShow_ = now;
    TellState();
    // A burst of keys is worked through with a pause once a frame, so the page shows it.
    if (catchingUp) kp_yield();
}

void WebDevice::Present() {
    // Only the runs of rows that changed since the canvas was last drawn are converted and put:
    // the help window's stars change a few rows here and there every 10 ms.
    const std::uint8_t* pixels = screen_->Pixels.data();
    const bool whole =
        !shown_ || shownPalette_ != screen_->Palette || shownBackground_ != screen_->Background;
    const auto changed = [&](int y) {
        return whole || std::memcmp(pixels + y * ScreenWidth, last_.data() + y * ScreenWidth,
                                    ScreenWidth) != 0;
    };
    // The canvas takes RGBA bytes: R in the lowest byte of each little-endian word.
    std::uint32_t lookup[ColourCount];
    for (int i = 0; i < ColourCount; ++i) {
        const Rgb c = screen_->Shown(i);
        lookup[i] = Opaque | std::uint32_t{c.B} << 16 | std::uint32_t{c.G} << 8 | c.R;
    }
    bool any = false;
    for (int first = 0; first < ScreenHeight;) {
        if (!changed(first)) {
            ++first;
            continue;
        }
        int end = first + 1;
        while (end < ScreenHeight && changed(end)) ++end;
        const std::size_t from = std::size_t(first) * ScreenWidth;
        const std::size_t to = std::size_t(end) * ScreenWidth;
        for (std::size_t i = from; i < to; ++i) rgba_[i] = lookup[pixels[i] & 15];
        std::memcpy(last_.data() + from, pixels + from, to - from);
        kp_present(rgba_.data(), first, end - first);
        any = true;
        first = end;
    }
    shownPalette_ = screen_->Palette;
    shownBackground_ = screen_->Background;
    if (any) kp_presented();
}

void WebDevice::TellState() {
    // The splash's state is the start values' before they are set; a resumed session is told
    // it is drawing once its keys have been replayed.
    if (status_ == nullptr || phase_ == ProgramPhase::Starting) return;
    if (undosUntold_ > 0 || redosUntold_ > 0) {
        kp_edited(undosUntold_, redosUntold_);
        undosUntold_ = redosUntold_ = 0;
    }
    std::string status = status_->Status();
    if (status != toldStatus_) {
        toldStatus_ = std::move(status);
        kp_status(toldStatus_.c_str());
        kp_pad_colour(ColourFromStatus(toldStatus_).value_or(-1));
    }
    const CursorPlace cursor = status_->Cursor();
    if (cursor != toldCursor_) {
        toldCursor_ = cursor;
        kp_cursor(cursor.X, cursor.Y);
    }
}

void WebDevice::JournalTrouble(std::string_view problem) {
    kp_trouble(std::string(problem).c_str());
}

void WebDevice::TellPhase() {
    if (toldPhase_ == phase_) return;
    toldPhase_ = phase_;
    const std::string words = windowWords_ != nullptr ? windowWords_(phase_) : std::string();
    kp_phase(static_cast<int>(phase_), words.c_str());
    // The pads answer what the person sees: keys typed while a session is replayed unseen are
    // read after it, in the phase it ends in, not in one it passed through.
    for (auto& [index, pad] : pads_) pad.PhaseChanged(phase_);
    kp_pad_phase(static_cast<int>(phase_));
}

bool WebDevice::Held() const {
    return kp_test_held() != 0;
}

void WebDevice::StopIfDone(bool reading) {
    const int stopMs = kp_test_stop_ms();
    if (stopMs < 0 || Held() || !bytes_.empty() || !edits_.empty()) return;
    // A key read would only wait out the rest of the pause, as the replay's clock skips it.
    if (!reading && sleptMs_ - sleptAtLastByte_ < stopMs) return;
    Show(false);
    kp_test_stopped();
    kp_wait_forever();
}

std::optional<HistoryEdit> WebDevice::TakeEdit() {
    if (edits_.empty() || edits_.front().first > bytesTaken_ || Held()) return std::nullopt;
    const HistoryEdit edit = edits_.front().second;
    edits_.pop_front();
    return edit;
}

void WebDevice::PastCame(std::uint64_t units) {
    if (!replayingPast_) pastBeganMs_ = kp_now();
    replayingPast_ = true;
    pastUnits_ += units;
}

std::int64_t WebDevice::JournalClockMs() const {
    return static_cast<std::int64_t>(replayingPast_ ? pastBeganMs_ : kp_now());
}

void WebDevice::PastUnitRead() {
    if (!replayingPast_) return;
    ++pastRead_;
    // The page's turns come between keys, once the program has its key.
    ReplayProgress(std::min(pastRead_, pastUnits_ - 1), pastUnits_);
}

void WebDevice::EndPastIfRead() {
    if (!replayingPast_ || pastComing_ || pastRead_ < pastUnits_) return;
    replayingPast_ = false;
    ReplayProgress(pastUnits_, pastUnits_);
    pastUnits_ = pastRead_ = 0;
}

bool WebDevice::KeyWaiting() {
    EndPastIfRead();
    StopIfDone(false);
    const bool waiting = (!bytes_.empty() || !edits_.empty()) && !Held();
    if (waiting)
        Show(true);
    else
        ShowAtFrame(kp_now(), 0);
    if (const auto edit = TakeEdit()) {
        if (replayingPast_) ++pastRead_;
        throw UndoKey{*edit};
    }
    return waiting;
}

KeyUnit WebDevice::ReadUnit() {
    if (screen_ == nullptr) throw ProgramExit{0};  // no keyboard without the page's canvas
    for (;;) {
        EndPastIfRead();
        StopIfDone(true);
        if (!edits_.empty() && !Held()) Show(true);
        if (const auto edit = TakeEdit()) {
            PastUnitRead();
            return {.Edit = *edit};
        }
        if (!bytes_.empty() && !Held()) {
            Show(true);
            const std::uint8_t byte = bytes_.front();
            bytes_.pop_front();
            ++bytesTaken_;
            sleptAtLastByte_ = sleptMs_;
            kp_test_byte(byte);
            PastUnitRead();
            return {.Byte = byte};
        }
        Show(false);
        if (!DoWork()) kp_wait_key();
    }
}

void WebDevice::WhenWaiting(std::function<void()> work) {
    work_.push_back(std::move(work));
}

bool WebDevice::DoWork() {
    if (work_.empty()) return false;
    // Taken off first: the work may give the page turns, in which it asks for more.
    const std::function<void()> work = std::move(work_.front());
    work_.pop_front();
    work();
    return true;
}

void WebDevice::TimeLapseMade(int size) {
    kp_time_lapse_made(size);
}

void WebDevice::ShowAtFrame(double now, int sleepMs) {
    if (screen_ == nullptr || replayingPast_) return;
    // The first picture goes on at once: the page's start is timed to it.
    if (!shown_) {
        Show(false);
        return;
    }
    if (framePending_ || shownVersion_ == screen_->Version) return;
    // The page can draw only while the program waits. A wait that ends soon after the picture
    // may go on leaves it to the next wait, which costs no timer of its own: the help window
    // waits every 10 ms.
    const double wait = presentedAt_ + DelayPictureMs - now;
    if (wait > 0 && sleepMs <= wait + FrameMs) return;
    framePending_ = true;
    kp_present_at_frame(std::max(0.0, wait));
}

void WebDevice::PresentFrame() {
    framePending_ = false;
    Show(false);
}

void WebDevice::Sleep(int milliseconds) {
    if (milliseconds <= 0) return;
    sleptMs_ += milliseconds;
    if (replayingPast_) {
        // Time is the past's, which passes at once; with all of it that came read, the program
        // goes on once the next piece comes (the page wakes the wait).
        while (pastComing_ && bytes_.empty() && edits_.empty())
            if (!DoWork()) kp_delay(100);
        kp_test_delay(milliseconds, 0);
        return;
    }
    double now = kp_now();
    const double start = now;
    const double end = start + milliseconds;
    ShowAtFrame(now, milliseconds);
    // A delay under way when the room's past comes passes at once, as the past's own do: the
    // page wakes it.
    while ((now = kp_now()) < end && !replayingPast_)
        if (!DoWork()) kp_delay(std::ceil(end - now));
    kp_test_delay(milliseconds, now - start);
}

void WebDevice::Tone(int hertz) {
    if (!replayingPast_ || hertz == 0) kp_tone(hertz);
}

void WebDevice::Print(std::string_view line) {
    kp_print(std::string(line).c_str());
}

void WebDevice::PhaseChanged(ProgramPhase phase) {
    phase_ = phase;
}

void WebDevice::Edited(HistoryEdit edit) {
    // The past's undos and redos were done long ago: only the live ones are said.
    if (!replayingPast_) ++(edit == HistoryEdit::Undo ? undosUntold_ : redosUntold_);
}

void WebDevice::ReplayProgress(std::uint64_t done, std::uint64_t total) {
    if (done >= total) {
        if (pageTold_) kp_replaying(-1, 0);
        pageTold_ = false;
        shownPercent_ = -1;
        replayStart_ = -1;
        return;
    }
    if (replayStart_ >= 0 && ++reportsUnread_ < ReportsPerLook) return;
    reportsUnread_ = 0;
    const double now = kp_now();
    if (replayStart_ < 0) {
        replayStart_ = lastTurn_ = now;
        return;
    }
    if (now - lastTurn_ < TurnMs) return;
    const int percent = static_cast<int>(done * 100 / total);
    const bool line = now - replayStart_ >= ReplayLineAfterMs &&
                      now - lineAt_ >= ReplayLineEveryMs && percent != shownPercent_;
    if (!pageTold_ || line) {
        kp_replaying(percent, line ? 1 : 0);
        pageTold_ = true;
        if (line) {
            shownPercent_ = percent;
            lineAt_ = now;
        }
    }
    kp_yield();
    lastTurn_ = kp_now();
}

BrowserKeyResult WebDevice::KeyDown(const BrowserKeyEvent& event) {
    BrowserKeyResult result = TranslateBrowserKey(event);
    if (screen_ == nullptr && !pageTold_) return result;
    Typed(result.Bytes, result.Edit);
    return result;
}

void WebDevice::Ended(int exitCode) {
    kp_ended(exitCode);
}

// What the page's handlers call. The key handler runs between the program's steps or while it
// waits, never in the middle of one, since the page has one thread.
namespace {

enum KeyFlag : int {
    FlagShift = 1,
    FlagCtrl = 2,
    FlagAlt = 4,
    FlagMeta = 8,
    FlagAltGraph = 16,
    FlagNumLock = 32,
    FlagCapsLock = 64,
    FlagRepeat = 128,
};
enum KeyAnswer : int { AnswerBlock = 1, AnswerSavePicture = 2, AnswerPictures = 4 };

std::uint8_t ShownPalette[ColourCount * 3];
constexpr std::size_t KeyTextBytes = 64;
char KeyText[2][KeyTextBytes];

}  // namespace

extern "C" {

// The page writes the event's code and key here (UTF-8, NUL-ended) before it calls
// keypaint_key_down: a call with strings would need the stack of a program that is suspended.
EMSCRIPTEN_KEEPALIVE char* keypaint_key_text(int which) {
    return KeyText[which == 0 ? 0 : 1];
}

// The display frame that a delay's picture waits for has come.
EMSCRIPTEN_KEEPALIVE void keypaint_present_frame() {
    if (WebDevice* device = WebDevice::Current()) device->PresentFrame();
}

// Returns AnswerBlock when the browser's own meaning of the key must not happen,
// AnswerSavePicture for the page's Print Screen and AnswerPictures for its F3.
EMSCRIPTEN_KEEPALIVE int keypaint_key_down(int flags) {
    WebDevice* device = WebDevice::Current();
    if (device == nullptr) return 0;
    BrowserKeyEvent event;
    event.Code = KeyText[0];
    event.Key = KeyText[1];
    event.Shift = (flags & FlagShift) != 0;
    event.Ctrl = (flags & FlagCtrl) != 0;
    event.Alt = (flags & FlagAlt) != 0;
    event.Meta = (flags & FlagMeta) != 0;
    event.AltGraph = (flags & FlagAltGraph) != 0;
    event.NumLock = (flags & FlagNumLock) != 0;
    event.CapsLock = (flags & FlagCapsLock) != 0;
    event.Repeat = (flags & FlagRepeat) != 0;
    const BrowserKeyResult result = device->KeyDown(event);
    return (result.BlockDefault ? AnswerBlock : 0) |
           (result.Action == PageKey::SavePicture ? AnswerSavePicture : 0) |
           (result.Action == PageKey::Pictures ? AnswerPictures : 0);
}

// The picture for "Save picture": the colour index of every pixel, row by row, or null when
// nothing is shown.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* keypaint_picture_pixels() {
    const WebDevice* device = WebDevice::Current();
    if (device == nullptr || device->Shown() == nullptr) return nullptr;
    return device->Shown()->Pixels.data();
}

// The 16 colours as shown (index 0 in the background colour), three bytes each.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* keypaint_picture_palette() {
    const WebDevice* device = WebDevice::Current();
    if (device == nullptr || device->Shown() == nullptr) return nullptr;
    for (int i = 0; i < ColourCount; ++i) {
        const Rgb c = device->Shown()->Shown(i);
        ShownPalette[i * 3] = c.R;
        ShownPalette[i * 3 + 1] = c.G;
        ShownPalette[i * 3 + 2] = c.B;
    }
    return ShownPalette;
}

}  // extern "C"
