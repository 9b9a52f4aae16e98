// What a screen, a keyboard, a clock and a speaker must do. The graphics kernel and the console
// sit on one device, chosen once at start: the SDL window for keypaint, the browser's for the
// web page, the headless one (a buffer in memory and a virtual clock) for tests, the replay
// tool and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/device/keymap.h"

struct Screen;

// Where the program is, as far as a close of the window is concerned: starting up or showing the
// splash (closing ends at once), drawing (closing asks "Really Quit?" first), showing the help
// window (closing types ESC there, which closes it and asks), asking whether to quit (closing
// ends at once).
enum class ProgramPhase : std::uint8_t { Starting, Drawing, HelpWindow, QuitDialog };

struct CursorPlace {
    int X = 0;
    int Y = 0;
    bool operator==(const CursorPlace&) const = default;
};

// A short summary of the program's state in words, which a device may show outside the picture
// (the window's title). The session is one; the device only ever reads it.
class StatusSource {
  public:
    virtual std::string Status() const = 0;
    // Where the cursor is, in screen pixels, for a device that says it (the page's live
    // region); (-1, -1) from a source that does not know.
    virtual CursorPlace Cursor() const { return {-1, -1}; }

  protected:
    ~StatusSource() = default;
};

// Work done for the program while it waits for a key: keeping the journal on the disk, writing
// the undo history. The window runs it from its waits whenever no key is waiting, so it never
// stands between a key and the program; each run is a small step, and cheap when there is
// nothing to do (the splash screen tests for a key every millisecond).
class IdleWork {
  public:
    // Returns the milliseconds until it wants to run again, or -1 when only a key can give it
    // more to do.
    virtual int RunIdle() = 0;

  protected:
    ~IdleWork() = default;
};

// One read of the keyboard: a byte of the basic read, or instead one of keypaint's own two
// keystrokes, which that read never delivers (UndoKey below). The history reads units and
// hands the program bytes alone.
struct KeyUnit {
    std::uint8_t Byte = 0;
    HistoryEdit Edit = HistoryEdit::NoEdit;  // an undo or a redo, in place of a byte
    bool Close = false;  // the window's close button while drawing, in place of a byte
};

class Device {
  public:
    virtual ~Device() = default;

    // Starts showing `screen` (which outlives the device's use of it). False when there is no
    // display to show it on.
    virtual bool Open(const Screen& screen) = 0;
    // Stops showing the screen; the terminal the program was started from is as it was.
    virtual void Close() = 0;

    // Keys arrive as the bytes of the PC keyboard's basic read (see keymap.h). KeyWaiting
    // consumes nothing; ReadUnit waits for a byte, or an undo or a redo. Both show the screen
    // first if it changed. An edit comes back from ReadUnit as a value, so reading a byte needs
    // no exception handler, which WebAssembly pays for in every call made under one.
    virtual bool KeyWaiting() = 0;
    virtual KeyUnit ReadUnit() = 0;
    // ReadUnit for those who take bytes alone: an undo or a redo is thrown as UndoKey, a close
    // as CloseRequest.
    std::uint8_t ReadByte();

    // Waits that many milliseconds, showing the screen if it changed.
    virtual void Sleep(int milliseconds) = 0;
    // Starts a square-wave tone of that frequency; 0 silences.
    virtual void Tone(int hertz) = 0;
    // One line of text for the user, outside the picture.
    virtual void Print(std::string_view line) = 0;
    // One line about something that went wrong or was put right (a file refused, no sound),
    // kept apart from the program's own lines: the window writes it on standard error.
    virtual void Report(std::string_view /*line*/) {}
    // Told when the background colour is set (the screen already shows it).
    virtual void BackgroundSet(int /*colour*/) {}
    // Told where the program is, so the window's close button can do what fits there.
    virtual void PhaseChanged(ProgramPhase /*phase*/) {}
    // Given the summary to show, or none. The device reads it as often as it likes, from its
    // waits, and the source outlives every read.
    virtual void SetStatusSource(const StatusSource* /*source*/) {}
    // Work to run while waiting for a key (IdleWork), from now until it is taken away. A device
    // that never waits for a person (the headless one) runs none.
    virtual void AddIdleWork(IdleWork* /*work*/) {}
    virtual void RemoveIdleWork(IdleWork* /*work*/) {}
    // Told, in a few words, that the session's journal cannot be kept whole on the disk just now
    // (a full disk: the keys are held in memory meanwhile), and told "" once that is over. The
    // window shows it in its title for as long as it lasts.
    virtual void JournalTrouble(std::string_view /*problem*/) {}
    // Told by a replay of keys the program was given rather than typed (a resumed session, a
    // link, an undo's return to its step) after each key it hands over: `done` of its `total`
    // keys are read, and done == total once it is over. A device that shares its one thread
    // with the person (the web page) gives the person a turn now and then, and may say how far
    // the replay is; the others do nothing. It never changes what the program reads.
    virtual void ReplayProgress(std::uint64_t /*done*/, std::uint64_t /*total*/) {}
    // Told when an undo or a redo typed now takes the program to another step, before it gets
    // there; not when it has none to go to (it beeps) or is ignored (outside drawing), nor for
    // those of a replayed session. The page says it to a screen reader.
    virtual void Edited(HistoryEdit /*edit*/) {}
};

// Thrown by a device when the program must end now with this exit code: the window was closed
// where closing ends at once, a stop signal came, or the display went away.
struct ProgramExit {
    int Code = 0;
};

// Thrown by ReadByte while drawing, instead of a byte, when the window's close button was
// pressed (ReadUnit gives it as a value): the key loop asks whether to quit and then reads
// again.
struct CloseRequest {};

// Thrown by ReadByte and KeyWaiting instead of a byte when the next keystroke typed is one of
// keypaint's own two, Alt-Backspace (take back a step) or Shift-Alt-Backspace (put it back),
// which the keyboard's basic read never delivers. The keystroke is taken: the program never
// reads it as a key.
struct UndoKey {
    HistoryEdit Edit = HistoryEdit::Undo;
};

inline std::uint8_t Device::ReadByte() {
    const KeyUnit unit = ReadUnit();
    if (unit.Close) throw CloseRequest{};
    if (unit.Edit != HistoryEdit::NoEdit) throw UndoKey{unit.Edit};
    return unit.Byte;
}
