// The square wave is made in SDL's audio callback from a small buffer (about 5 ms), so a tone
// starts and stops within a few milliseconds of being asked for. Silencing a tone tells the
// callback how many samples it should have lasted, so its length never depends on when the
// device got round to playing it. SDL keeps an open device's stream running even when paused,
// so a device left silent for a few seconds is closed instead.
#include "platform/devices/sdl/sdl_audio.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int WantedRate = 48000;
constexpr Uint16 WantedSamples = 256;  // about 5 ms a buffer
constexpr std::int16_t Amplitude = 6000;
constexpr auto CloseWhenQuietFor = std::chrono::seconds(3);
constexpr int NothingToDo = -1;

}  // namespace

void SdlSpeaker::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        failed_ = true;
        Silenced("no sound: SDL audio did not start");
        return;
    }
    audioStarted_ = true;
    failed_ = !OpenDevice();
    if (failed_) Silenced("no sound: no audio device could be opened");
    quietSince_ = Clock::now();
}

void SdlSpeaker::Silenced(const char* what) {
    if (told_) return;
    told_ = true;
    problem_ = what;
    const char* error = SDL_GetError();
    if (error != nullptr && *error != '\0') problem_ += std::string(" (SDL: ") + error + ")";
    problem_ += "; keypaint goes on without it";
}

std::optional<std::string> SdlSpeaker::TakeProblem() {
    if (problem_.empty()) return std::nullopt;
    return std::exchange(problem_, std::string());
}

void SdlSpeaker::Close() {
    CloseDevice();
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    audioStarted_ = false;
    sounding_ = false;
}

bool SdlSpeaker::OpenDevice() {
    SDL_AudioSpec want{};
    want.freq = WantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = WantedSamples;
    want.callback = &SdlSpeaker::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    hertz_ = 0;
    length_ = -1;
    device_ =
        SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) return false;
    rate_ = have.freq;
    channels_ = std::max<int>(1, have.channels);
    SDL_PauseAudioDevice(device_, 0);  // SDL opens a device paused
    return true;
}

void SdlSpeaker::CloseDevice() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlSpeaker::Tone(int hertz) {
    const Clock::time_point now = Clock::now();
    sounding_ = hertz > 0;
    if (!sounding_) quietSince_ = now;
    if (device_ == 0) {
        if (!sounding_ || failed_ || !audioStarted_) return;
        if (!OpenDevice()) {
            failed_ = true;
            Silenced("no sound: the audio device could not be opened again");
            return;
        }
    }
    SDL_LockAudioDevice(device_);
    if (hertz > 0) {
        if (hertz != hertz_ || length_ >= 0) {  // a tone already sounding just goes on
            hertz_ = hertz;
            length_ = -1;
            played_ = 0;
            toneStart_ = now;
        }
    } else if (hertz_ > 0 && length_ < 0) {
        const std::chrono::duration<double> sounded = now - toneStart_;
        length_ = static_cast<std::int64_t>(sounded.count() * rate_);
    }
    SDL_UnlockAudioDevice(device_);
}

int SdlSpeaker::Idle() {
    if (device_ == 0 || sounding_) return NothingToDo;
    const Clock::duration quiet = Clock::now() - quietSince_;
    if (quiet >= CloseWhenQuietFor) {
        CloseDevice();
        return NothingToDo;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(CloseWhenQuietFor - quiet);
    return static_cast<int>(left.count());
}

void SdlSpeaker::DeviceRemoved(SDL_AudioDeviceID id) {
    if (id != 0 && id == device_) CloseDevice();
}

void SdlSpeaker::Fill(void* self, Uint8* stream, int length) {
    auto* speaker = static_cast<SdlSpeaker*>(self);
    const int frames = length / static_cast<int>(sizeof(std::int16_t)) / speaker->channels_;
    speaker->FillSamples(reinterpret_cast<std::int16_t*>(stream), frames);
}

// Runs on the audio thread, with the device locked by SDL.
void SdlSpeaker::FillSamples(std::int16_t* out, int frames) {
    const double step = rate_ > 0 ? static_cast<double>(hertz_) / rate_ : 0;
    for (int i = 0; i < frames; ++i) {
        std::int16_t sample = 0;
        if (hertz_ > 0 && (length_ < 0 || played_ < length_)) {
            sample = phase_ < 0.5 ? Amplitude : static_cast<std::int16_t>(-Amplitude);
            phase_ += step;
            if (phase_ >= 1) phase_ -= 1;
            ++played_;
        } else {
            if (hertz_ > 0) hertz_ = 0;  // the silenced tone has played its full length
            phase_ = 0;
        }
        std::fill_n(out + static_cast<std::ptrdiff_t>(i) * channels_, channels_, sample);
    }
}
