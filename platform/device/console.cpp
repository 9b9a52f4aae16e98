// The console service over the device. Every wait goes through the device, so the window shows
// the latest picture and a test's virtual clock owns all time.
#include "platform/device/console.h"

#include "platform/device/device.h"

std::uint8_t Console::ReadKey() {
    return device_.ReadByte();
}

std::optional<std::uint8_t> Console::ReadKeyOrClose() {
    const KeyUnit unit = device_.ReadUnit();
    if (unit.Close) return std::nullopt;
    if (unit.Edit != HistoryEdit::NoEdit) throw UndoKey{unit.Edit};
    return unit.Byte;
}

bool Console::KeyPressed() {
    return device_.KeyWaiting();
}

void Console::Delay(int milliseconds) {
    if (milliseconds > 0) device_.Sleep(milliseconds);
}

void Console::Sound(int hertz) {
    device_.Tone(hertz);
}

void Console::NoSound() {
    device_.Tone(0);
}

void Console::WriteLine(std::string_view text) {
    device_.Print(text);
}

void Console::EnterPhase(ProgramPhase phase) {
    device_.PhaseChanged(phase);
}
