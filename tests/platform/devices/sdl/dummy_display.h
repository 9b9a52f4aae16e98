// SDL's dummy display and sound for a test of the window device, set in the environment for as
// long as it lives and put back as they were after.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DummyDisplay {
  public:
    DummyDisplay() {
        for (const auto& [name, value] : Settings) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            ::setenv(name, value, 1);
        }
    }
    ~DummyDisplay() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    // The dummy display has no window with the keyboard, where SDL would drop a pad's presses.
    static constexpr std::pair<const char*, const char*> Settings[] = {
        {"SDL_VIDEODRIVER", "dummy"},
        {"SDL_AUDIODRIVER", "dummy"},
        {"SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1"},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
