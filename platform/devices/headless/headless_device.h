// The headless device: the picture stays in memory, keys come from a script, time is virtual
// (a delay advances the clock at once) and the speaker is a log of tone events. Tests, the
// replay tool, the fuzzers and the benchmark run the real program on it, and a resumed session
// plays its script through one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device/device.h"
#include "platform/script/key_script.h"

// Thrown by a key read or a key test that finds no key waiting once the script has run out:
// the run is over.
struct ScriptEnded {};

struct ToneEvent {
    std::int64_t TimeMs = 0;
    int Hertz = 0;  // 0: silence
};

class HeadlessDevice : public Device {
  public:
    // Event lines ("T sound 800", "T nosound", "T background 12") and printed text go to
    // `events` when one is given.
    explicit HeadlessDevice(std::ostream* events = nullptr) : events_(events) {}

    // Called at the start of every delay, so a test can look at the screen mid-animation.
    void SetSleepHook(std::function<void()> hook) { sleepHook_ = std::move(hook); }

    // Called whenever virtual time is about to pass, with the time now and the time it moves
    // to: the screen as it is shows from `from` until `to` (the time-lapse films it).
    void SetClockHook(std::function<void(std::int64_t from, std::int64_t to)> hook) {
        clockHook_ = std::move(hook);
    }

    // Makes Open fail, as a machine without a display would.
    void SetDisplayAvailable(bool available) { displayAvailable_ = available; }

    // Adds steps to the script. Keys up to the first pause are waiting at once; a pause lets
    // its time pass once the program has taken every byte before it.
    void Add(std::span<const ScriptStep> steps);
    void AddBytes(std::span<const std::uint8_t> bytes);
    // Parses and adds a key script; false (adding nothing) for an unknown word.
    bool Type(std::string_view script);

    bool Open(const Screen& screen) override;
    void Close() override { open_ = false; }
    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void Sleep(int milliseconds) override;
    void Tone(int hertz) override;
    void Print(std::string_view line) override;
    // Kept for the caller to look at (Reports), and written to the report stream when one is set.
    void Report(std::string_view line) override;
    void BackgroundSet(int colour) override;

    std::int64_t Now() const { return now_; }
    bool IsOpen() const { return open_; }
    bool WasOpened() const { return wasOpened_; }
    const std::vector<ToneEvent>& Tones() const { return tones_; }
    const std::vector<std::string>& Reports() const { return reports_; }
    // Where reports are written as they come, "keypaint: " first (keypaint-replay: standard
    // error); none by default.
    void SetReportStream(std::ostream* reports) { reportStream_ = reports; }
    // Bytes waiting to be read now (not counting keys behind a pause).
    std::size_t BytesWaiting() const { return queue_.size(); }

  private:
    static constexpr std::uint16_t EditMark = 0x100;

    // Moves keystrokes into the queue until a pause that has not run out.
    void Release();
    // Takes an undo or a redo from the front of the queue, as the keyboard gives it.
    std::optional<HistoryEdit> TakeEdit();
    // Moves the clock forward to `to`, telling the clock hook first.
    void Advance(std::int64_t to);
    void Event(std::string_view what, long long value);

    std::ostream* events_;
    bool displayAvailable_ = true;
    bool open_ = false;
    bool wasOpened_ = false;
    std::int64_t now_ = 0;
    // Bytes, and the undo and redo keystrokes among them as EditMark + the edit.
    std::deque<std::uint16_t> queue_;
    std::deque<ScriptStep> steps_;
    std::optional<std::int64_t> due_;  // when the running pause ends
    std::vector<ToneEvent> tones_;
    std::vector<std::string> reports_;
    std::ostream* reportStream_ = nullptr;
    std::function<void()> sleepHook_;
    std::function<void(std::int64_t, std::int64_t)> clockHook_;
};
