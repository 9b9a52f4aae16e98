// The window device of keypaint: the picture in an SDL2 window, the keyboard from SDL's key
// events and gamepads from its game controllers, real time on a monotonic clock, and the
// speaker through SDL audio. Only the entry point of keypaint chooses it; nothing here shows SDL
// to the rest of the program.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/device/device.h"

class SdlDevice : public Device {
  public:
    SdlDevice();
    ~SdlDevice() override;

    bool Open(const Screen& screen) override;
    void Close() override;
    bool KeyWaiting() override;
    KeyUnit ReadUnit() override;
    void Sleep(int milliseconds) override;
    void Tone(int hertz) override;
    void Print(std::string_view line) override;
    void Report(std::string_view line) override;
    void PhaseChanged(ProgramPhase phase) override;
    void SetStatusSource(const StatusSource* source) override;
    void AddIdleWork(IdleWork* work) override;
    void RemoveIdleWork(IdleWork* work) override;
    void JournalTrouble(std::string_view problem) override;
    bool CopyText(std::string_view text) override;
    void Notice(std::string_view text) override;

    // Wakes the window's wait from any thread: the next key read with no key waiting returns a
    // unit that is Woken (for the room's device in front of the window).
    static void WakeFromAnyThread();

    // Called when the lost display ends the program at once, where nothing can be unwound (the
    // program's files are put on the disk there); any thread may call it.
    static void BeforeSuddenEnd(void (*hook)());

    // What F3 shows: called from a key read or a key test once the keys typed before F3 are
    // taken, while the program waits. It reads its own keys from this device, and nothing it
    // reads reaches the program; while it runs, F3 types ESC and the close button ends keypaint.
    void SetPicturesKey(std::function<void()> show);
    // Shows it at once, as F3 does, on the open window (keypaint --pictures, before any session).
    void ShowPicturesNow(const std::function<void()>& show);
    // F12 and Print Screen write into the PNG the key script `keys` gives (empty: none), the
    // session's keys up to the picture (platform/files/png_keys.h).
    void SetPictureKeys(std::function<std::string()> keys);
    // A file dropped on the window is handed to `open` from a key read or a key test once the
    // keys typed before it are taken, as F3's screen is; what it returns (why the file opened
    // nothing) the title says for a while, and standard error too.
    void SetDropHandler(std::function<std::string(const std::string& path)> open);
    // What F8 shows, as F3's screen is shown: the drawing's history, with `words` in the title
    // while it is up. While it runs, F8 types ESC and F3 is nothing.
    void SetHistoryKey(std::function<void()> show, const StatusSource* words);
    // The next Close leaves the window open for the session that follows in it: the next Open
    // shows that session's screen in the same window.
    void KeepWindowAtClose();

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};
