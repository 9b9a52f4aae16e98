// The time-lapse of one run of the program on the headless device: a recorder that watches the
// session's screen in the device's virtual time and turns it into a GIF when the run is over.
// keypaint-replay --movie and the web page's "Save time-lapse" both make their GIF through it,
// so the page's file is byte for byte the replay's.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/devices/headless/headless_device.h"
#include "platform/movie/gif_movie.h"
#include "platform/movie/time_lapse.h"
#include "platform/script/key_script.h"

class Session;

class MovieRecorder {
  public:
    // Watches `session`'s screen through `device`'s clock from now on.
    MovieRecorder(HeadlessDevice& device, const Session& session);

    // The last frame (the screen as the run left it, at `endedAt`) and the GIF's bytes, or
    // false with giflib's reason. Called once.
    bool Finish(std::int64_t endedAt, std::vector<std::uint8_t>& bytes, std::string& error);

  private:
    const Session& session_;
    GifMovie movie_;
    TimeLapse lapse_;
};

// Runs the program on `steps` (its driver and fonts from `dataDir`) to the end of the script
// or of the program, and gives the time-lapse of that run as a GIF.
bool MakeSessionMovie(std::span<const ScriptStep> steps, const std::string& dataDir,
                      std::vector<std::uint8_t>& bytes, std::string& error);
