// A change is held back only while the last one is younger than MinInterval, and the caller is
// told when to come back, so the last state of a burst of keys always reaches the title.
#include "platform/devices/sdl/window_title.h"

#include <algorithm>

namespace {

constexpr const char* Name = "keypaint";
constexpr const char* Dash = " — ";

int MillisecondsUntil(WindowTitle::Clock::time_point when, WindowTitle::Clock::time_point now) {
    if (when <= now) return 0;
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(when - now).count());
}

}  // namespace

void WindowTitle::Notice(std::string text, Clock::time_point now) {
    notice_ = std::move(text);
    noticeEnd_ = now + NoticeTime;
    noticeNew_ = true;
}

std::string WindowTitle::Wanted(Clock::time_point now) const {
    std::string title = Name;
    if (!notice_.empty() && now < noticeEnd_) {
        title += Dash;
        title += notice_;
        return title;
    }
    if (!trouble_.empty()) {
        title += Dash;
        title += trouble_;
    }
    if (source_ != nullptr) {
        title += Dash;
        title += source_->Status();
    }
    return title;
}

std::optional<std::string> WindowTitle::Update(Clock::time_point now, int& wakeMs) {
    if (!notice_.empty() && now >= noticeEnd_) notice_.clear();
    const bool noticeUp = !notice_.empty();
    wakeMs = noticeUp ? MillisecondsUntil(noticeEnd_, now) : -1;

    // The status is read at most every CheckInterval (a key test every millisecond, as the
    // splash screen makes, would otherwise format it a thousand times a second).
    if (everShown_ && !noticeNew_ && now < lastRead_ + CheckInterval) {
        const int next = MillisecondsUntil(lastRead_ + CheckInterval, now);
        wakeMs = wakeMs < 0 ? next : std::min(wakeMs, next);
        return std::nullopt;
    }
    lastRead_ = now;
    std::string wanted = Wanted(now);
    if (everShown_ && wanted == shown_) {
        noticeNew_ = false;
        return std::nullopt;
    }
    const Clock::time_point allowed = lastShown_ + MinInterval;
    if (everShown_ && !noticeNew_ && now < allowed) {
        const int held = MillisecondsUntil(allowed, now);
        wakeMs = wakeMs < 0 ? held : std::min(wakeMs, held);
        return std::nullopt;
    }
    noticeNew_ = false;
    everShown_ = true;
    lastShown_ = now;
    shown_ = wanted;
    return wanted;
}
