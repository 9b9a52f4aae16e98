// The PC speaker through SDL audio: a square wave of the frequency last asked for. Without an
// audio device, or after it fails, the speaker is silent and nothing else changes (it says why
// once).
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class SdlSpeaker {
  public:
    SdlSpeaker() = default;
    SdlSpeaker(const SdlSpeaker&) = delete;
    SdlSpeaker& operator=(const SdlSpeaker&) = delete;
    ~SdlSpeaker() { Close(); }

    // Called once when the window opens: starts SDL audio and opens the default device. When
    // there is none, the speaker stays silent for the session.
    void Open();
    void Close();

    // Starts a tone of that frequency, or silences it (0). A tone lasts as long as the program
    // let it sound, even when the device plays it late, so a 20 ms beep is 20 ms of sound.
    void Tone(int hertz);

    // Called by every wait. Once the speaker has been silent for a while it closes the device,
    // so an idle program keeps no audio stream going; the next tone opens it again. Returns the
    // milliseconds until it wants to be called again, or -1 when it has nothing to do.
    int Idle();

    // Why the speaker went silent ("no sound: ..."), the first time it did and only then.
    std::optional<std::string> TakeProblem();

    // Called for SDL_AUDIODEVICEREMOVED: when it is our device, it is closed (a later tone tries
    // the default device again, once).
    void DeviceRemoved(SDL_AudioDeviceID id);

  private:
    using Clock = std::chrono::steady_clock;

    bool OpenDevice();
    void CloseDevice();
    static void Fill(void* self, Uint8* stream, int length);
    void FillSamples(std::int16_t* out, int frames);

    // Notes why the speaker is silent, unless that was told already.
    void Silenced(const char* what);

    bool audioStarted_ = false;
    bool told_ = false;
    std::string problem_;
    bool failed_ = false;    // no device could be opened: silent for good
    bool sounding_ = false;  // between Tone(hertz) and Tone(0), as the program sees it
    Clock::time_point quietSince_;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 0;
    int channels_ = 1;

    // Shared with the audio thread, under SDL_LockAudioDevice.
    int hertz_ = 0;
    std::int64_t length_ = -1;  // samples the current tone lasts; -1 until it is silenced
    std::int64_t played_ = 0;   // samples of the current tone played so far
    double phase_ = 0;          // position in the wave's period, 0..1
    Clock::time_point toneStart_;
};
