// The recorder hooks the headless device's clock: every stretch of virtual time tells the
// time-lapse what was on the screen during it.
#include "platform/movie/session_movie.h"

#include "core/session.h"
#include "shell/program.h"

MovieRecorder::MovieRecorder(HeadlessDevice& device, const Session& session)
    : session_(session), lapse_([this](const MovieFrame& frame) { movie_.Add(frame); }) {
    device.SetClockHook(
        [this](std::int64_t from, std::int64_t to) { lapse_.Shown(session_.screen(), from, to); });
}

bool MovieRecorder::Finish(std::int64_t endedAt, std::vector<std::uint8_t>& bytes,
                           std::string& error) {
    lapse_.Finish(session_.screen(), endedAt);
    return movie_.Finish(bytes, error);
}

bool MakeSessionMovie(std::span<const ScriptStep> steps, const std::string& dataDir,
                      std::vector<std::uint8_t>& bytes, std::string& error) {
    HeadlessDevice device;
    device.Add(steps);
    Session session(device, dataDir);
    MovieRecorder recorder(device, session);
    try {
        RunKeypaint(session);
    } catch (const ScriptEnded&) {
    }
    return recorder.Finish(device.Now(), bytes, error);
}
