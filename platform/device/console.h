// The console service: the keyboard as the PC's basic read gives it, millisecond delays, the
// speaker and a text line for the user. It sits on the same device as the graphics kernel.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

class Device;
enum class ProgramPhase : std::uint8_t;

class Console {
  public:
    explicit Console(Device& device) : device_(device) {}

    // Waits for a key and returns one byte: a character code, or 0 for a key without one, in
    // which case the next read returns its scan code.
    std::uint8_t ReadKey();
    // ReadKey for the key loop, which also takes the window's close button: nothing in place
    // of a byte when it was pressed (where ReadKey throws CloseRequest), with no exception to
    // catch on every read.
    std::optional<std::uint8_t> ReadKeyOrClose();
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
