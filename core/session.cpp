// The session's wiring: the state record reaches the kernel and the console through its two
// service pointers, and the device reads its status from the session.
#include "core/session.h"

#include <utility>

#include "core/status_title.h"

Session::Session(Device& device, std::string dataDir)
    : Session(device, std::move(dataDir), std::make_unique<Screen>(), nullptr) {}

Session::Session(Device& device, std::string dataDir, Screen& screen)
    : Session(device, std::move(dataDir), nullptr, &screen) {}

Session::Session(Device& device, std::string dataDir, std::unique_ptr<Screen> own, Screen* external)
    : device_(device),
      history_(device),
      dataDir_(std::move(dataDir)),
      ownScreen_(std::move(own)),
      screen_(external != nullptr ? *external : *ownScreen_),
      graph_(screen_, &history_),
      console_(history_) {
    state_.Gfx = &graph_;
    state_.Con = &console_;
    history_.Attach(*this);
    history_.SetStatusSource(this);
}

Session::~Session() {
    history_.SetStatusSource(nullptr);
}

std::string Session::Status() const {
    return StatusTitle(state_, screen_.Background);
}

CursorPlace Session::Cursor() const {
    return {state_.CursorX, state_.CursorY};
}
