// The headless device's script clock. A pause starts once every byte before it has been read,
// so a script means the same whatever the program does in between; when the script has run out,
// the next key read or key test that would wait ends the run.
#include "platform/devices/headless/headless_device.h"

#include <ostream>

void HeadlessDevice::Add(std::span<const ScriptStep> steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
    Release();
}

void HeadlessDevice::AddBytes(std::span<const std::uint8_t> bytes) {
    ScriptStep step;
    step.Bytes.assign(bytes.begin(), bytes.end());
    Add(std::span(&step, 1));
}

bool HeadlessDevice::Type(std::string_view script) {
    const KeyScript parsed = ParseKeyScript(script);
    if (!parsed.Ok) return false;
    Add(parsed.Steps);
    return true;
}

void HeadlessDevice::Release() {
    // A pause starts when the bytes before it have been taken, or when the pause before it
    // ended: pauses in a row add up however seldom the program looks.
    std::int64_t from = now_;
    if (due_) {
        if (now_ < *due_) return;
        from = *due_;
        due_.reset();
    }
    // One step at a time, and a repeated step one repetition at a time, so a count of many
    // keys costs no more than one.
    while (queue_.empty() && !steps_.empty()) {
        ScriptStep& step = steps_.front();
        const int waitMs = step.WaitMs;
        if (step.IsEdit())
            queue_.push_back(EditMark + static_cast<std::uint16_t>(step.Edit));
        else if (!step.IsWait())
            queue_.insert(queue_.end(), step.Bytes.begin(), step.Bytes.end());
        if (step.Repeat > 1)
            --step.Repeat;
        else
            steps_.pop_front();
        if (waitMs > 0) {
            from += waitMs;
            if (from > now_) {
                due_ = from;
                return;
            }
        }
    }
}

void HeadlessDevice::Advance(std::int64_t to) {
    if (to <= now_) return;
    if (clockHook_) clockHook_(now_, to);
    now_ = to;
}

bool HeadlessDevice::Open(const Screen&) {
    if (!displayAvailable_) return false;
    open_ = wasOpened_ = true;
    return true;
}

std::optional<HistoryEdit> HeadlessDevice::TakeEdit() {
    if (queue_.empty() || queue_.front() < EditMark) return std::nullopt;
    const auto edit = static_cast<HistoryEdit>(queue_.front() - EditMark);
    queue_.pop_front();
    Release();
    return edit;
}

bool HeadlessDevice::KeyWaiting() {
    Release();
    if (const auto edit = TakeEdit()) throw UndoKey{*edit};
    if (!queue_.empty()) return true;
    if (!due_) throw ScriptEnded{};
    return false;
}

KeyUnit HeadlessDevice::ReadUnit() {
    Release();
    while (queue_.empty() && due_) {
        // Nothing to do but wait for the pause to run out, and for any pause right after it.
        Advance(*due_);
        Release();
    }
    if (queue_.empty()) throw ScriptEnded{};
    if (const auto edit = TakeEdit()) return {.Edit = *edit};
    const auto byte = static_cast<std::uint8_t>(queue_.front());
    queue_.pop_front();
    Release();
    return {.Byte = byte};
}

void HeadlessDevice::Sleep(int milliseconds) {
    if (sleepHook_) sleepHook_();
    if (milliseconds > 0) Advance(now_ + milliseconds);
}

void HeadlessDevice::Tone(int hertz) {
    tones_.push_back({now_, hertz});
    if (hertz > 0)
        Event("sound", hertz);
    else
        Event("nosound", -1);
}

void HeadlessDevice::Print(std::string_view line) {
    if (events_) *events_ << line << '\n';
}

void HeadlessDevice::Report(std::string_view line) {
    reports_.emplace_back(line);
    if (reportStream_ != nullptr) *reportStream_ << "keypaint: " << line << '\n';
}

void HeadlessDevice::BackgroundSet(int colour) {
    Event("background", colour);
}

void HeadlessDevice::Event(std::string_view what, long long value) {
    if (!events_) return;
    *events_ << now_ << ' ' << what;
    if (value >= 0) *events_ << ' ' << value;
    *events_ << '\n';
}
