// How a session ends, as its small picture shows it: the screen at the end, or, when it ended
// by quitting (or was asking whether to), the screen as it was just before the quit dialog
// opened, which is where a resume of it opens. A device in front of the session's device notes
// that picture when the dialog opens and forgets it when the program reads a key after it.
// Either way it is the drawing beneath the help panel, not the panel.
#pragma once

#include <optional>

#include "core/session.h"
#include "core/small_picture.h"
#include "platform/device/device_filter.h"
#include "ui/help_panel.h"

class EndPicture : public DeviceFilter {
  public:
    explicit EndPicture(Device& inner) : DeviceFilter(inner) {}

    // The session in front of this device, whose picture it tells.
    void Watch(const Session& session) { session_ = &session; }

    bool KeyWaiting() override {
        Drawing();
        return DeviceFilter::KeyWaiting();
    }
    KeyUnit ReadUnit() override {
        Drawing();
        return DeviceFilter::ReadUnit();
    }
    void PhaseChanged(ProgramPhase phase) override {
        if (phase == ProgramPhase::QuitDialog && session_ != nullptr) beforeQuit_ = Now(*session_);
        leftDialog_ = phase != ProgramPhase::QuitDialog && beforeQuit_;
        DeviceFilter::PhaseChanged(phase);
    }

    // The small picture of the session as it stands now.
    SmallPicture Picture(const Session& session) const {
        return beforeQuit_ ? *beforeQuit_ : Now(session);
    }

  private:
    static SmallPicture Now(const Session& session) {
        return SmallPictureBeneathPanel(session.state(), session.screen());
    }
    // A key read after the dialog closed: it was answered N, and the session goes on.
    void Drawing() {
        if (!leftDialog_) return;
        leftDialog_ = false;
        beforeQuit_.reset();
    }

    const Session* session_ = nullptr;
    std::optional<SmallPicture> beforeQuit_;
    bool leftDialog_ = false;
};
