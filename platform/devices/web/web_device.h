// The web page's device: the picture on the page's canvas, the keyboard from its key events,
// the browser's clock, and the speaker through WebAudio. The page's entry point chooses it;
// nothing here shows emscripten to the rest of the program.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/device/device.h"
#include "platform/device/gamepad_keys.h"
#include "platform/device/screen.h"
#include "platform/devices/web/browser_keys.h"
#include "platform/script/key_script.h"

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
    // types a key only where any key goes on (the splash, the help window); the gamepads answer
    // the quit dialog with A and B; and the page says each phase's window, the state and the
    // cursor's place to a screen reader. All of them hear of it at the device's next wait, once
    // the screen shows it (TellPhase).
    void PhaseChanged(ProgramPhase phase) override;
    void SetStatusSource(const StatusSource* source) override;
    // Said with the state the undo or redo leaves, once the program is there.
    void Edited(HistoryEdit edit) override;
    // The page's status line puts the journal's trouble (a picture nearly full, or full) before
    // the state, as the window's title does.
    void JournalTrouble(std::string_view problem) override;
    // The words of each phase's window (ui/window_words.h), given once by the page's entry point.
    void SetWindowWords(std::string (*words)(ProgramPhase)) { windowWords_ = words; }
    // A long replay hands the page's thread back every TurnMs, and after a moment says under
    // the canvas how far it is; keys typed meanwhile wait for the program, even before it opens.
    void ReplayProgress(std::uint64_t done, std::uint64_t total) override;

    // Called by the page's keydown handler (while the program waits or between its steps).
    BrowserKeyResult KeyDown(const BrowserKeyEvent& event);
    // Called by the page at each display frame while gamepad `pad` is plugged in and the tab is
    // shown, with the pad's state. True when it queued keys (the page then wakes the program).
    bool PadChanged(int pad, const PadState& state);
    // The pad was unplugged: its repeat stops, and a pad plugged in under its number is new.
    void PadGone(int pad);
    // The tab was hidden or the page's keys went elsewhere: nothing repeats, nothing held
    // types again.
    void PadsReleased();
    // The screen being shown, for the page's "Save picture"; null while closed.
    const Screen* Shown() const { return screen_; }
    // Called by the page at the display frame that ShowAtFrame asked for.
    void PresentFrame();
    // Called once the program has returned with its exit code: the page says it has ended.
    void Ended(int exitCode);
    // Work the page asked for that may take long (the time-lapse), done at the program's next
    // wait for a key or a delay, where it can give the page turns (ReplayProgress): on the
    // program's own stack, since a call from the page while the program waits cannot suspend.
    // Each is done, one at a time, in the order asked: Open… asked for while a time-lapse waits
    // to be made leaves both to be done.
    void WhenWaiting(std::function<void()> work);
    // Tells the page that the time-lapse it asked for is made: its size, or -1.
    void TimeLapseMade(int size);

    // In a room (web_room.cpp) the keys typed here, on the touch pad and on the gamepads go to
    // the page as key script words, for the room, and the program reads only the room's keys.
    void SetInRoom(bool inRoom) { inRoom_ = inRoom; }
    // The room's keys, in the room's order, as if typed (pauses are the typist's, not keys).
    // The room's past (what its stream held when the page came) is replayed as a resumed
    // session's keys are: time virtual, the speaker silent and nothing shown until the program
    // has read the last of them, and a delay under way ends at once.
    void RoomKeys(std::span<const ScriptStep> steps, bool past);
    // Whether more of the past is still to come, in later RoomKeys.
    void SetPastComing(bool coming) { pastComing_ = coming; }
    // The clock the journal times the person's pauses by, in milliseconds: it stands still while
    // the room's past is replayed, whose keys are nobody's pauses (and each look at the
    // browser's clock costs the replay of a long past tens of milliseconds).
    std::int64_t JournalClockMs() const;
    // The one device of the page, for the handlers the page calls.
    static WebDevice* Current() { return current_; }

  private:
    // Puts the picture on the canvas if it changed. While keys wait (`catchingUp`), at most
    // once a display frame, handing the browser a moment to draw it and take new key events.
    void Show(bool catchingUp);
    void Present();
    // Hands the page the state's words, the pen's colour (for the touch pad's palette) and the
    // cursor's place when they changed, and the undos and redos that led there; the page decides
    // when to say them.
    void TellState();
    // Tells the page (its screen reader's words, its touch pad) and the gamepads the phase, and
    // the page its window's words, when the phase changed since it was last told. Only from the
    // device's waits, while the screen is shown: a program that could not start never showed its
    // splash, and a session being replayed unseen has shown no window.
    void TellPhase();
    // The picture as the program goes on (a delay of `sleepMs` from `now`, or a look at the
    // keyboard): put on the canvas by the page just before a display frame, once however many
    // delays change it meanwhile (the help window's stars change it every 10 ms), and no sooner
    // than DelayPictureMs after the picture before it.
    void ShowAtFrame(double now, int sleepMs);
    // The test hook's hold: keys are kept back until the test lets them through.
    bool Held() const;
    // Does the first work the page asked for, if any: true when there was some.
    bool DoWork();
    // The test hook's end point: once every key has been read and the program has slept that
    // long since the last one (or waits to read a key), the run stops where keypaint-replay's
    // would.
    void StopIfDone(bool reading);

    static WebDevice* current_;
    const Screen* screen_ = nullptr;
    // An undo or a redo typed before the next byte is handed over first: the bytes read so far
    // when each was typed.
    std::optional<HistoryEdit> TakeEdit();
    void Queue(const PadKeystrokes& strokes);
    // A keystroke typed here (its bytes, or an undo or a redo): for the program, or in a room
    // for the page.
    void Typed(std::span<const std::uint8_t> bytes, HistoryEdit edit);
    bool inRoom_ = false;
    // The room's past being replayed, and its units (bytes, undos and redos) handed over and
    // read so far: the replay lasts until the program looks for a key once it has read them all.
    bool replayingPast_ = false;
    // More of the past is on its way (the page hands it over in pieces as it is read): it does
    // not end when what came is read, and a delay meanwhile waits for the next piece.
    bool pastComing_ = false;
    std::uint64_t pastUnits_ = 0;
    std::uint64_t pastRead_ = 0;
    double pastBeganMs_ = 0;
    // The past's units handed over (more of it, while it lasts).
    void PastCame(std::uint64_t units);
    // A unit of the past read; at the first look for a key after the last, the replay ends.
    void PastUnitRead();
    void EndPastIfRead();
    // The pads by the page's number for each (rarely more than one: a list is smallest).
    std::vector<std::pair<int, GamepadKeys>> pads_;
    ProgramPhase phase_ = ProgramPhase::Starting;
    const StatusSource* status_ = nullptr;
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
    std::string (*windowWords_)(ProgramPhase) = nullptr;
    std::optional<ProgramPhase> toldPhase_;
    std::string toldStatus_;
    CursorPlace toldCursor_{-1, -1};
    int undosUntold_ = 0;
    int redosUntold_ = 0;
    // The replay under way: when it began (< 0: none), when it last gave a turn, whether the
    // page knows of it, the percent the page shows (< 0: no line) and since when, and reports
    // since the clock was last read.
    double replayStart_ = -1;
    double lastTurn_ = 0;
    bool pageTold_ = false;
    int shownPercent_ = -1;
    double lineAt_ = 0;
    int reportsUnread_ = 0;
    std::deque<std::function<void()>> work_;  // asked for by the page, done at the next waits
};
