// The time-lapse of one run of the program on the headless device: a recorder that watches the
// screen in the device's virtual time and turns it into a GIF when the run is over.
// keypaint-replay --movie and the web page's "Save time-lapse" both make their GIF through it,
// so the page's file is byte for byte the replay's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device/screen.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/movie/gif_movie.h"
#include "platform/movie/time_lapse.h"

class MovieRecorder {
  public:
    // Watches `screen` through `device`'s clock from now on; both outlive the recorder.
    MovieRecorder(HeadlessDevice& device, const Screen& screen);

    // The last frame (the screen as the run left it, at `endedAt`) and the GIF's bytes, or
    // false with giflib's reason. Called once.
    bool Finish(std::int64_t endedAt, std::vector<std::uint8_t>& bytes, std::string& error);

  private:
    const Screen& screen_;
    GifMovie movie_;
    TimeLapse lapse_;
};
