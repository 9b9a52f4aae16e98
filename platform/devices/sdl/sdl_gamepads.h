// The window's gamepads: every controller SDL maps to the standard layout, plugged in before
// the start or after, read through SDL's GameController API and turned into keystrokes by the
// one mapper the web page uses too. The window queues them where the keyboard's keys go.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <map>
#include <vector>

#include "platform/device/gamepad_keys.h"

class SdlGamepads {
  public:
    SdlGamepads() = default;
    ~SdlGamepads();
    SdlGamepads(const SdlGamepads&) = delete;
    SdlGamepads& operator=(const SdlGamepads&) = delete;

    // Called once SDL's video is up. Without game controller support the window simply has
    // no gamepads; SDL then announces the controllers already plugged in as added.
    void Open();
    // Lets go of every controller; called before SDL_Quit.
    void Close();

    // Called for every SDL event; appends the keystrokes a controller event gives.
    void Handle(const SDL_Event& event, std::int64_t nowMs, const PadContext& context,
                std::vector<PadKeystroke>& out);
    // Called by every wait: the repeats that are due by now.
    void Tick(std::int64_t nowMs, const PadContext& context, std::vector<PadKeystroke>& out);
    // The window lost the keyboard: nothing repeats, nothing held types again.
    void Release();
    void PhaseChanged(ProgramPhase phase);

    // Milliseconds from `nowMs` until Tick has a repeat to type, or -1.
    int WakeMs(std::int64_t nowMs) const;

    // SDL is told not to read the controllers in every event wait, which it would then turn
    // into a wake-up every millisecond for as long as one is plugged in: the window reads them
    // itself, with Poll before it handles events, and waits no longer than PollMs (-1: no
    // limit) at a time.
    void Poll();
    int PollMs() const;
    // How often the controllers are read while one is plugged in, and how often SDL looks for
    // one being plugged in while none is.
    static constexpr int PadPollMs = 10;
    static constexpr int PlugPollMs = 500;

  private:
    struct Pad {
        SDL_GameController* controller = nullptr;
        GamepadKeys keys;
    };
    void Added(int deviceIndex);
    void Removed(SDL_JoystickID id);
    void Changed(SDL_JoystickID id, std::int64_t nowMs, const PadContext& context,
                 std::vector<PadKeystroke>& out);

    bool open_ = false;
    ProgramPhase phase_ = ProgramPhase::Starting;
    std::map<SDL_JoystickID, Pad> pads_;
};
