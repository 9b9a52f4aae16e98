// The web page's device: the picture on the page's canvas, the keyboard from its key events,
// the browser's clock, and the speaker through WebAudio. The page's entry point chooses it;
// nothing here shows emscripten to the rest of the program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/screen.h"
#include "platform/devices/web/browser_keys.h"

class WebDevice : public Device {
  public:
    WebDevice();
    ~WebDevice() override;
    WebDevice(const WebDevice&) = delete;
    WebDevice& operator=(const WebDevice&) = delete;

    bool Open(const Screen& screen) override;
    void Close() override;
    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void Sleep(int milliseconds) override;
    void Tone(int hertz) override;
    void Print(std::string_view line) override;
    // The page's touch pad offers Y and N while the quit dialog asks, and a tap on the canvas
    // types a key only where any key goes on (the splash, the help window).
    void PhaseChanged(ProgramPhase phase) override;

    // Called by the page's keydown handler (while the program waits or between its steps).
    BrowserKeyResult KeyDown(const BrowserKeyEvent& event);
    // The screen being shown, for the page's "Save picture"; null while closed.
    const Screen* Shown() const { return screen_; }
    // Called by the page at the display frame that ShowAtFrame asked for.
    void PresentFrame();
    // Called once the program has returned with its exit code: the page says it has ended.
    void Ended(int exitCode);

    // The one device of the page, for the handlers the page calls.
    static WebDevice* Current() { return current_; }

  private:
    // Puts the picture on the canvas if it changed. While keys wait (`catchingUp`), at most
    // once a display frame, handing the browser a moment to draw it and take new key events.
    void Show(bool catchingUp);
    void Present();
    // The picture as the program goes on (a delay of `sleepMs` from `now`, or a look at the
    // keyboard): put on the canvas by the page just before a display frame, once however many
    // delays change it meanwhile (the help window's stars change it every 10 ms), and no sooner
    // than DelayPictureMs after the picture before it.
    void ShowAtFrame(double now, int sleepMs);
    // The test hook's hold: keys are kept back until the test lets them through.
    bool Held() const;
    // The test hook's end point: once every key has been read and the program has slept that
    // long since the last one (or waits to read a key), the run stops where keypaint-replay's
    // would.
    void StopIfDone(bool reading);

    static WebDevice* current_;
    const Screen* screen_ = nullptr;
    // An undo or a redo typed before the next byte is handed over first: the bytes read so far
    // when each was typed.
    std::optional<HistoryEdit> TakeEdit();
    std::deque<std::uint8_t> bytes_;
    std::deque<std::pair<std::uint64_t, HistoryEdit>> edits_;
    std::uint64_t bytesTaken_ = 0;
    std::vector<std::uint32_t> rgba_;  // what the canvas shows
    std::vector<std::uint8_t> last_;   // the indices it was made from
    std::array<Rgb, ColourCount> shownPalette_{};
    int shownBackground_ = -1;
    std::uint64_t shownVersion_ = 0;
    bool shown_ = false;         // the canvas holds the screen of shownVersion_
    bool framePending_ = false;  // the page will call PresentFrame
    double lastShow_ = 0;
    double presentedAt_ = 0;    // when the canvas was last drawn
    std::int64_t sleptMs_ = 0;  // every delay the program asked for, added up
    std::int64_t sleptAtLastByte_ = 0;
};
