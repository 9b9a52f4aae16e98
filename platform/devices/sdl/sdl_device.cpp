// The window device's waits. Every key read, key test and delay handles SDL's events and shows
// the picture if it changed, so the window stays responsive and a drawing is on screen within a
// frame. A key read sleeps in SDL_WaitEvent (no CPU while the user thinks); a delay waits for
// events until just before its end and sleeps the last stretch on the monotonic clock. While a
// gamepad is plugged in, waits last at most a poll of the pads, and a held direction's next
// repeat wakes them.
#include "platform/devices/sdl/sdl_device.h"

#include <SDL.h>
#include <fcntl.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device/close_button.h"
#include "platform/device/gamepad_keys.h"
#include "platform/devices/sdl/display_problem.h"
#include "platform/devices/sdl/screenshot.h"
#include "platform/devices/sdl/sdl_audio.h"
#include "platform/devices/sdl/sdl_gamepads.h"
#include "platform/devices/sdl/sdl_keys.h"
#include "platform/devices/sdl/sdl_video.h"
#include "platform/devices/sdl/stop_signals.h"
#include "platform/devices/sdl/text_console.h"
#include "platform/devices/sdl/window_loss.h"
#include "platform/devices/sdl/window_title.h"

namespace {

using Clock = std::chrono::steady_clock;

// A delay hands over to a plain sleep this long before its end, because an event wait is only
// good to the millisecond.
constexpr auto SleepMargin = std::chrono::milliseconds(2);
constexpr auto PumpInterval = std::chrono::milliseconds(1);

// Set by a wake from another thread until a key read takes it; one event is pushed for as many
// wakes as come before it is taken.
std::atomic<bool> wokenFromOutside{false};

// Keeps what the libraries under SDL say while they look for a display or a sound card (the
// Wayland client library and ALSA complain on standard error when they find none) away from
// the terminal: having none is an answer, and the program reports it in its own words.
class QuietStandardError {
  public:
    QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_;
};

// SDL falls back to drawing into memory when it finds no display. That is no window for a
// person, so it counts as no display, unless asked for by name in SDL_VIDEODRIVER.
bool ShowsOnADisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    const std::string_view name = driver;
    if (name != "offscreen" && name != "dummy") return true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked != nullptr && name == asked;
}

std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// The title has a dash and middle dots, and Xlib gives a window its UTF-8 name only in a
// locale of UTF-8 text: the C locale a program starts in becomes the user's, or C.UTF-8 when
// that is not UTF-8 either. Only the character type changes; messages and numbers stay.
void UseUtf8Text() {
    if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0)
        return;
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C");
}

void ReportLine(std::string_view line) {
    std::string text = "keypaint: ";
    text += line;
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// What the title says while the Pictures screen is up.
class PicturesStatus final : public StatusSource {
  public:
    std::string Status() const override { return "Pictures"; }
};

}  // namespace

struct SdlDevice::Parts {
    const Screen* screen = nullptr;
    bool open = false;
    SdlWindow window;
    SdlSpeaker speaker;
    KeyTranslator keys;
    WindowTitle title;
    SdlGamepads pads;
    const StatusSource* status = nullptr;
    std::deque<std::uint8_t> bytes;
    // Undos and redos, each with the number of bytes taken before it is due.
    std::deque<std::pair<std::uint64_t, HistoryEdit>> edits;
    std::uint64_t bytesTaken = 0;
    std::uint64_t editsTaken = 0;
    CloseButton closeButton;
    ProgramPhase phase = ProgramPhase::Starting;
    Clock::time_point lastPump;
    std::vector<IdleWork*> idleWork;
    std::function<void()> pictures;
    // Where a window key was typed: after this many bytes and this many undos and redos, and
    // as the how-manieth window key. What it does is due once every key typed before it has been
    // taken; of two that are due, the one typed first goes first.
    struct Place {
        std::uint64_t Bytes = 0, Edits = 0, WindowKeys = 0;
    };
    std::uint64_t windowKeys = 0;
    Place Here() { return {bytesTaken + bytes.size(), editsTaken + edits.size(), ++windowKeys}; }
    bool Reached(const Place& at) const { return at.Bytes <= bytesTaken && at.Edits <= editsTaken; }
    // Whether the window key at `at` is due and no other window key typed before it is (a drop
    // that waits for the screen up to close holds back nothing).
    bool Next(const Place& at) const {
        if (!Reached(at)) return false;
        const auto before = [&](const std::optional<Place>& other) {
            return other && Reached(*other) && other->WindowKeys < at.WindowKeys;
        };
        const bool dropWaits = droppedAt && !inPictures && !inHistory && before(droppedAt->first);
        return !before(picturesAt) && !before(screenshotAt) && !before(historyAt) && !dropWaits;
    }
    std::optional<Place> picturesAt;  // F3
    // F12: the picture saved holds the keys typed before it.
    std::optional<Place> screenshotAt;
    std::function<std::string()> pictureKeys;
    std::function<std::string(const std::string&)> dropped;
    std::optional<std::pair<Place, std::string>> droppedAt;  // a file dropped on the window
    bool inPictures = false;
    std::function<void()> history;
    const StatusSource* historyWords = nullptr;
    std::optional<Place> historyAt;  // F8
    bool inHistory = false;
    bool keepWindow = false;
    std::string openProblem;  // why the window could not be opened last, as it was told

    // The speaker's trouble, once a session: after it the program goes on silent.
    void ReportSpeaker() {
        if (std::optional<std::string> problem = speaker.TakeProblem()) ReportLine(*problem);
    }

    // Shows what changed (picture and title) and lets the speaker close an idle device.
    // Returns the milliseconds until one of them wants this again, or -1 (wait for events).
    int Refresh() {
        const std::int64_t now = NowMs();
        if (pads.WakeMs(now) == 0) {
            std::vector<PadKeystroke> strokes;
            pads.Tick(now, PadNow(), strokes);
            Queue(strokes);
        }
        int wake = window.Show(!bytes.empty());
        int titleWake = -1;
        if (std::optional<std::string> text = title.Update(Clock::now(), titleWake))
            window.SetTitle(*text);
        for (const int w : {titleWake, speaker.Idle(), pads.WakeMs(now)})
            if (w >= 0 && (wake < 0 || w < wake)) wake = w;
        return wake;
    }

    // Runs the program's idle work, which only ever runs when no key is waiting. Returns the
    // milliseconds until the first of it wants to run again, or -1.
    int RunIdleWork() {
        int wake = -1;
        for (IdleWork* work : idleWork) wake = Earliest(wake, work->RunIdle());
        return wake;
    }

    static int Earliest(int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); }

    // Handles every event that is waiting, without blocking. The display is asked at most once
    // a millisecond, then the queue drained as it stands (SDL_PollEvent would ask the display
    // again for every event): asking costs a few system calls, and the splash screen tests for
    // a key every millisecond.
    void Pump() {
        const Clock::time_point now = Clock::now();
        if (now - lastPump >= PumpInterval) {
            pads.Poll();
            SDL_PumpEvents();
            lastPump = now;
        }
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            Handle(event);
        EndIfGone();
    }

    // Waits up to `milliseconds` (-1: no limit) for an event and handles it.
    void Wait(int milliseconds) {
        const int poll = pads.PollMs();
        if (poll >= 0 && (milliseconds < 0 || milliseconds > poll)) milliseconds = poll;
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, milliseconds)) Handle(event);
        EndIfGone();
    }

    // A lost display and a stop signal end the program as a close that ends at once does.
    static void EndIfGone() {
        if (WindowLost() || StopSignalled()) throw ProgramExit{0};
    }

    // What a gamepad's press needs to know of the program.
    PadContext PadNow() const {
        PadContext context;
        if (status != nullptr) context.Colour = ColourFromStatus(status->Status());
        context.KeysWaiting = !bytes.empty() || !edits.empty();
        return context;
    }

    // A gamepad's keystrokes go where the keyboard's go, undo and redo included.
    void Queue(const std::vector<PadKeystroke>& strokes) {
        for (const PadKeystroke& k : strokes) {
            const HistoryEdit edit = HistoryEditFor(k.key, k.mods);
            if (edit != HistoryEdit::NoEdit) {
                edits.emplace_back(bytesTaken + bytes.size(), edit);
                continue;
            }
            for (const std::uint8_t b : KeystrokeBytes(k.key, k.mods)) bytes.push_back(b);
        }
    }

    void Handle(const SDL_Event& event) {
        if (event.type >= SDL_CONTROLLERAXISMOTION && event.type <= SDL_CONTROLLERDEVICEREMAPPED) {
            std::vector<PadKeystroke> strokes;
            pads.Handle(event, NowMs(), PadNow(), strokes);
            Queue(strokes);
            return;
        }
        switch (event.type) {
            case SDL_QUIT:  // also how a lost display and a stop signal wake the wait
                EndIfGone();
                closeButton.Pressed(bytes);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeButton.Pressed(bytes);
                // A direction held on a gamepad must not go on typing into a window the user
                // has left.
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) pads.Release();
                window.WindowEvent(event.window);
                break;
            case SDL_KEYDOWN:
                switch (keys.KeyDown(event.key, bytes)) {
                    case WindowKey::ToggleFullScreen:
                        window.ToggleFullScreen();
                        break;
                    case WindowKey::SaveScreenshot:
                        if (!screenshotAt) screenshotAt = Here();
                        break;
                    case WindowKey::Pictures:
                        if (inPictures)
                            bytes.push_back(0x1B);  // F3 again goes back, as ESC does
                        else if (pictures && !picturesAt && !inHistory)
                            picturesAt = Here();
                        break;
                    case WindowKey::History:
                        if (inHistory)
                            bytes.push_back(0x1B);
                        else if (history && !historyAt && !inPictures)
                            historyAt = Here();
                        break;
                    case WindowKey::Undo:
                        edits.emplace_back(bytesTaken + bytes.size(), HistoryEdit::Undo);
                        break;
                    case WindowKey::Redo:
                        edits.emplace_back(bytesTaken + bytes.size(), HistoryEdit::Redo);
                        break;
                    case WindowKey::None:
                        break;
                }
                break;
            case SDL_TEXTINPUT:
                keys.TextInput(event.text, bytes);
                break;
            case SDL_KEYUP:
                keys.KeyUp(bytes);
                break;
            case SDL_DROPFILE:
                if (dropped && !inPictures && !droppedAt)
                    droppedAt.emplace(Here(), event.drop.file);
                SDL_free(event.drop.file);
                break;
            case SDL_AUDIODEVICEREMOVED:
                if (event.adevice.iscapture == 0) speaker.DeviceRemoved(event.adevice.which);
                break;
            default:
                break;
        }
    }

    // Does what the window keys that are due do, one after another in the order typed, until
    // none is due: a screen shown meanwhile may have taken the keys before the next.
    void DoWhatIsDue() {
        while (ScreenshotIfDue() || PicturesIfDue() || DropIfDue() || HistoryIfDue()) {
        }
    }

    // Shows the Pictures screen when F3 is next: every key, undo and redo typed before it is
    // taken. The program is waiting in a read or a key test and never learns of it; a close
    // ends keypaint at once meanwhile. An F3 that comes due on the history's screen (typed
    // after F8, before the history came) was typed into it, and the history takes no F3.
    bool PicturesIfDue() {
        if (!picturesAt || !Next(*picturesAt) || !pictures) return false;
        picturesAt.reset();
        if (!inHistory) ShowPictures(pictures);
        return true;
    }

    // Runs `show`, the Pictures screen, which reads its keys from this device: F3 types ESC, the
    // title says so, and a close ends keypaint at once.
    void ShowPictures(const std::function<void()>& show) {
        const PicturesStatus picturesStatus;
        ShowScreen(inPictures, &picturesStatus, show);
    }

    // Runs `show`, a screen of the window's own over the program's, with `words` in the title,
    // and `shown` set meanwhile.
    void ShowScreen(bool& shown, const StatusSource* words, const std::function<void()>& show) {
        shown = true;
        closeButton.PhaseChanged(ProgramPhase::Starting);
        title.SetSource(words);
        struct Back {
            Parts& p;
            bool& shown;
            ~Back() {
                shown = false;
                p.closeButton.PhaseChanged(p.phase);
                p.title.SetSource(p.status);
            }
        } back{*this, shown};
        show();
    }

    bool ScreenshotIfDue() {
        if (!screenshotAt || !Next(*screenshotAt)) return false;
        screenshotAt.reset();
        SaveScreenshotNow();
        return true;
    }

    // Opens the file dropped on the window when the keys before it are taken.
    bool DropIfDue() {
        if (!droppedAt || !Next(droppedAt->first) || !dropped || inPictures || inHistory)
            return false;
        const std::string path = std::move(droppedAt->second);
        droppedAt.reset();
        if (const std::string problem = dropped(path); !problem.empty()) {
            title.Notice(problem, Clock::now());
            ReportLine(problem);
        }
        return true;
    }

    // Shows the drawing's history when F8 is next, as the Pictures screen is shown; an F8 that
    // comes due on the Pictures screen was typed into it, which takes no F8.
    bool HistoryIfDue() {
        if (!historyAt || !Next(*historyAt) || !history) return false;
        historyAt.reset();
        if (!inPictures) ShowScreen(inHistory, historyWords, history);
        return true;
    }

    // An undo or a redo typed before the next byte is handed over first.
    std::optional<HistoryEdit> TakeEdit() {
        if (edits.empty() || edits.front().first > bytesTaken) return std::nullopt;
        const HistoryEdit edit = edits.front().second;
        edits.pop_front();
        ++editsTaken;
        return edit;
    }

    // The title says what became of it for a few seconds; a failure is told on standard
    // error too, where it stays.
    void SaveScreenshotNow() {
        if (screen == nullptr) return;
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        const SavedScreenshot saved = SaveScreenshot(
            *screen, PicturesFolder(UserFoldersFromEnvironment()), local, nullptr,
            pictureKeys && !inPictures && !inHistory ? pictureKeys() : std::string());
        if (!saved.Path.empty()) {
            title.Notice("saved " + std::filesystem::path(saved.Path).filename().string(),
                         Clock::now());
        } else {
            const std::string problem = "could not save the picture: " + saved.Error;
            title.Notice(problem, Clock::now());
            ReportLine(problem);
        }
    }
};

SdlDevice::SdlDevice() : parts_(std::make_unique<Parts>()) {
    WatchStopSignals();
}

SdlDevice::~SdlDevice() {
    parts_->keepWindow = false;
    Close();
    ShowLinesWithoutConsole();
}

bool SdlDevice::Open(const Screen& screen) {
    Parts& p = *parts_;
    if (p.open) {
        // The window kept for the next session: it shows that session's screen from now on.
        p.screen = &screen;
        p.window.ShowScreen(screen);
        return true;
    }
    // Ctrl-C in the terminal must not end the program: SDL must not turn SIGINT into a quit.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "keypaint");
    // The close button is one window event; SDL must not add a quit event of its own to it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A paint program left alone is idle: let the screen saver come.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window's surface goes straight to the display (X11's shared memory), not through an
    // OpenGL texture: only changed rectangles are sent, and SDL need not open a test OpenGL
    // window to decide.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    UseUtf8Text();
    std::string problem;
    {
        QuietStandardError quiet;
        PrepareForWindowLoss();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            problem = NoDisplayProblem(DisplayVariablesFromEnvironment(), SDL_GetError());
        } else if (!ShowsOnADisplay()) {  // SDL's error is about something else then
            problem = NoDisplayProblem(DisplayVariablesFromEnvironment(), "");
        } else if (!p.window.Open(screen)) {
            problem = std::string("no window: ") + SDL_GetError();
        } else {
            SDL_StartTextInput();
            p.speaker.Open();
            p.pads.Open();
            WakeOnStopSignals(true);
        }
        if (!problem.empty()) SDL_Quit();
    }
    if (!problem.empty()) {
        // keypaint --pictures tries the window before the session does: one line says why.
        if (problem != p.openProblem) ReportLine(problem);
        p.openProblem = problem;
        return false;
    }
    p.ReportSpeaker();
    p.screen = &screen;
    p.bytes.clear();
    p.edits.clear();
    p.bytesTaken = 0;
    p.editsTaken = 0;
    p.open = true;
    return true;
}

void SdlDevice::Close() {
    Parts& p = *parts_;
    if (!p.open) return;
    if (std::exchange(p.keepWindow, false)) {
        p.speaker.Tone(0);
        p.screen = nullptr;
        p.window.StopShowing();
        return;
    }
    p.speaker.Close();
    p.pads.Close();
    p.window.Close();
    WakeOnStopSignals(false);
    if (!WindowLost()) SDL_Quit();  // it would take down a lost window and wait forever
    p.screen = nullptr;
    p.open = false;
}

bool SdlDevice::KeyWaiting() {
    Parts& p = *parts_;
    if (!p.open) return false;
    p.Pump();
    p.DoWhatIsDue();
    const bool close = p.closeButton.Next(p.bytes, false);
    if (!close && p.bytes.empty() && p.edits.empty()) p.RunIdleWork();
    p.Refresh();
    if (const auto edit = p.TakeEdit()) throw UndoKey{*edit};
    return close || !p.bytes.empty();
}

KeyUnit SdlDevice::ReadUnit() {
    Parts& p = *parts_;
    if (!p.open) throw ProgramExit{0};  // no keyboard without the window
    for (;;) {
        p.Pump();
        p.DoWhatIsDue();
        if (p.closeButton.Next(p.bytes, true)) return {.Close = true};
        const int idle = p.bytes.empty() && p.edits.empty() ? p.RunIdleWork() : -1;
        const int wake = Parts::Earliest(p.Refresh(), idle);
        if (const auto edit = p.TakeEdit()) return {.Edit = *edit};
        if (!p.bytes.empty()) {
            const std::uint8_t byte = p.bytes.front();
            p.bytes.pop_front();
            ++p.bytesTaken;
            p.closeButton.Took();
            return {.Byte = byte};
        }
        if (wokenFromOutside.exchange(false)) return {.Woken = true};
        p.Wait(wake);
    }
}

void SdlDevice::Sleep(int milliseconds) {
    Parts& p = *parts_;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!p.open) {
        std::this_thread::sleep_until(end);
        return;
    }
    for (;;) {
        p.Pump();
        const int wake = p.Refresh();
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) return;
        if (left > SleepMargin) {
            const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
                left - SleepMargin + std::chrono::milliseconds(1));
            const int ms = static_cast<int>(wait.count());
            p.Wait(wake >= 0 && wake < ms ? wake : ms);
        } else {
            std::this_thread::sleep_until(end);
        }
    }
}

void SdlDevice::Tone(int hertz) {
    parts_->speaker.Tone(hertz);
    parts_->ReportSpeaker();
}

void SdlDevice::Print(std::string_view line) {
    WriteConsoleLine(line);
}

void SdlDevice::Report(std::string_view line) {
    ReportLine(line);
}

void SdlDevice::SetStatusSource(const StatusSource* source) {
    parts_->status = source;
    if (!parts_->inPictures && !parts_->inHistory) parts_->title.SetSource(source);
}

void SdlDevice::AddIdleWork(IdleWork* work) {
    parts_->idleWork.push_back(work);
}

void SdlDevice::RemoveIdleWork(IdleWork* work) {
    std::erase(parts_->idleWork, work);
}

void SdlDevice::BeforeSuddenEnd(void (*hook)()) {
    SetBeforeSuddenEnd(hook);
}

void SdlDevice::JournalTrouble(std::string_view problem) {
    parts_->title.SetTrouble(std::string(problem));
}

bool SdlDevice::CopyText(std::string_view text) {
    return parts_->open && SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

void SdlDevice::Notice(std::string_view text) {
    parts_->title.Notice(std::string(text), Clock::now());
}

void SdlDevice::WakeFromAnyThread() {
    if (wokenFromOutside.exchange(true)) return;
    SDL_Event event{};
    event.type = SDL_USEREVENT;
    SDL_PushEvent(&event);
}

void SdlDevice::PhaseChanged(ProgramPhase phase) {
    parts_->phase = phase;
    parts_->pads.PhaseChanged(phase);
    if (!parts_->inPictures && !parts_->inHistory) parts_->closeButton.PhaseChanged(phase);
}

void SdlDevice::SetPicturesKey(std::function<void()> show) {
    parts_->pictures = std::move(show);
}

void SdlDevice::ShowPicturesNow(const std::function<void()>& show) {
    parts_->ShowPictures(show);
}

void SdlDevice::SetPictureKeys(std::function<std::string()> keys) {
    parts_->pictureKeys = std::move(keys);
}

void SdlDevice::SetDropHandler(std::function<std::string(const std::string& path)> open) {
    parts_->dropped = std::move(open);
}

void SdlDevice::SetHistoryKey(std::function<void()> show, const StatusSource* words) {
    parts_->history = std::move(show);
    parts_->historyWords = words;
}

void SdlDevice::KeepWindowAtClose() {
    parts_->keepWindow = true;
}
