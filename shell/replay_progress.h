// A headless run the page waits for (a time-lapse being made, a picture's keys checked): between
// the run's program and its headless device, it tells the page's device how far the run is
// through its keys, so that the page has its turns while a long session is replayed. A time-lapse's
// frames are encoded as the run's clock moves, at its key reads and at the program's own delays
// too: a window left open for minutes (the help's stars) makes thousands of frames between two
// keys, so each delay is a report as well, of the keys read so far.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/device/device_filter.h"
#include "platform/devices/headless/headless_device.h"

class ReplayProgressFilter : public DeviceFilter {
  public:
    // `page` may be null: then nobody is told.
    ReplayProgressFilter(HeadlessDevice& inner, Device* page, std::uint64_t units)
        : DeviceFilter(inner), page_(page), units_(units) {}
    ~ReplayProgressFilter() override {
        if (page_ != nullptr) page_->ReplayProgress(units_, units_);
    }
    ReplayProgressFilter(const ReplayProgressFilter&) = delete;
    ReplayProgressFilter& operator=(const ReplayProgressFilter&) = delete;

    KeyUnit ReadUnit() override {
        const KeyUnit unit = DeviceFilter::ReadUnit();
        ++read_;
        TellPage();
        return unit;
    }
    void Sleep(int milliseconds) override {
        DeviceFilter::Sleep(milliseconds);
        TellPage();
    }
    // Only the page's own replays give it turns: the run's undos are part of the run.
    void ReplayProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) override {}

  private:
    void TellPage() {
        if (page_ != nullptr && units_ > 0) page_->ReplayProgress(std::min(read_, units_ - 1), units_);
    }

    Device* page_;
    std::uint64_t units_;
    std::uint64_t read_ = 0;
};
