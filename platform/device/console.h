// The console service: the keyboard as the PC's basic read gives it, millisecond delays, the
// speaker and a text line for the user. It sits on the same device as the graphics kernel.
#pragma once

#include <cstdint>
#include <string_view>

class Device;
enum class ProgramPhase : std::uint8_t;

class Console {
  public:
    explicit Console(Device& device) : device_(device) {}

    // Waits for a key and returns one byte: a character code, or 0 for a key without one, in
    // which case the next read returns its scan code.
    std::uint8_t ReadKey();
    // True while a key or a pending scan code waits; consumes nothing.
    bool KeyPressed();
    void Delay(int milliseconds);
    void Sound(int hertz);
    void NoSound();
    void WriteLine(std::string_view text);
    // Tells the device where the program is now (see ProgramPhase).
    void EnterPhase(ProgramPhase phase);

  private:
    Device& device_;
};
