// The window's title: "keypaint — " and the program's status, kept up to date but set at most
// four times a second (a title bar that flickers with every key is noise, and each change is a
// round trip to the window manager), and a notice such as "saved keypaint-….png" in its place
// for three seconds. A trouble with the journal (a full disk) goes before the status for as long
// as it lasts. No SDL here: the window sets whatever this says.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "platform/device/device.h"

class WindowTitle {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto MinInterval = std::chrono::milliseconds(250);
    static constexpr auto NoticeTime = std::chrono::seconds(3);
    static constexpr auto CheckInterval = std::chrono::milliseconds(20);

    void SetSource(const StatusSource* source) { source_ = source; }

    // Shows `text` before the status until it is given "" (the journal's trouble).
    void SetTrouble(std::string text) { trouble_ = std::move(text); }

    // Shows `text` instead of the status from the next Update, for NoticeTime.
    void Notice(std::string text, Clock::time_point now);

    // Called by every wait. The title to set now, if it should change. `wakeMs` becomes the
    // milliseconds until Update wants to be called again (a change held back, a notice to take
    // down), or -1 when it has nothing to do.
    std::optional<std::string> Update(Clock::time_point now, int& wakeMs);

    // The title as it should read now, whether or not it was set yet.
    std::string Wanted(Clock::time_point now) const;

  private:
    const StatusSource* source_ = nullptr;
    std::string shown_;
    bool everShown_ = false;
    Clock::time_point lastShown_;
    Clock::time_point lastRead_;
    std::string trouble_;
    std::string notice_;
    Clock::time_point noticeEnd_;
    bool noticeNew_ = false;  // a fresh notice goes up at once
};
