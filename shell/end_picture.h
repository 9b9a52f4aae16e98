// How a session ends, as its small picture shows it: the screen at the end, or, when it ended
// by quitting (or was asking whether to), the screen as it was just before the quit dialog
// opened, which is where a resume of it opens. A device in front of the session's device notes
// that picture when the dialog opens and forgets it when the program reads a key after it.
#pragma once

#include <optional>

#include "core/small_picture.h"
#include "platform/device/device_filter.h"

class EndPicture : public DeviceFilter {
  public:
    explicit EndPicture(Device& inner) : DeviceFilter(inner) {}

    bool Open(const Screen& screen) override {
        screen_ = &screen;
        return DeviceFilter::Open(screen);
    }
    bool KeyWaiting() override {
        Drawing();
        return DeviceFilter::KeyWaiting();
    }
    KeyUnit ReadUnit() override {
        Drawing();
        return DeviceFilter::ReadUnit();
    }
    void PhaseChanged(ProgramPhase phase) override {
        if (phase == ProgramPhase::QuitDialog && screen_ != nullptr)
            beforeQuit_ = MakeSmallPicture(*screen_);
        leftDialog_ = phase != ProgramPhase::QuitDialog && beforeQuit_;
        DeviceFilter::PhaseChanged(phase);
    }

    // The small picture of the session as it stands on `screen` (the session's) now.
    SmallPicture Picture(const Screen& screen) const {
        return beforeQuit_ ? *beforeQuit_ : MakeSmallPicture(screen);
    }

  private:
    // A key read after the dialog closed: it was answered N, and the session goes on.
    void Drawing() {
        if (!leftDialog_) return;
        leftDialog_ = false;
        beforeQuit_.reset();
    }

    const Screen* screen_ = nullptr;
    std::optional<SmallPicture> beforeQuit_;
    bool leftDialog_ = false;
};
