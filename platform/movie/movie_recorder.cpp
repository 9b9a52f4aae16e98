// The recorder hooks the headless device's clock: every stretch of virtual time tells the
// time-lapse what was on the screen during it.
#include "platform/movie/movie_recorder.h"

MovieRecorder::MovieRecorder(HeadlessDevice& device, const Screen& screen)
    : screen_(screen), lapse_([this](const MovieFrame& frame) { movie_.Add(frame); }) {
    device.SetClockHook(
        [this](std::int64_t from, std::int64_t to) { lapse_.Shown(screen_, from, to); });
}

bool MovieRecorder::Finish(std::int64_t endedAt, std::vector<std::uint8_t>& bytes,
                           std::string& error) {
    lapse_.Finish(screen_, endedAt);
    return movie_.Finish(bytes, error);
}
