// The replay runs the program as RunToFindTheEnd does, on a headless device behind a filter that
// tells the page how far it is.
#include "shell/picture_session.h"

#include <utility>

#include "core/journal_units.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/journal/picture_keys.h"
#include "shell/replay_progress.h"
#include "shell/resume.h"

namespace {

// How many pixels of `screen` show another colour than `pixels` does, and the first of them.
struct Difference {
    std::size_t Count = 0;
    // Index into the pixels row by row from the top left; it means something only when Count is
    // above 0.
    std::size_t First = 0;
};

// Walks `pixels` and indexes the screen alike, so the caller must have checked that the picture
// has the screen's size.
Difference Compare(const Screen& screen, const std::vector<Rgb>& pixels) {
    Difference d;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (screen.Shown(screen.Pixels[i] & 0x0F) == pixels[i]) continue;
        // The count is tested before it goes up, so First is set at the first mismatch and later
        // ones leave it alone.
        if (d.Count++ == 0) d.First = i;
    }
    return d;
}

}  // namespace

// Each refusal returns with Error alone set; Keys, Steps and History are filled only after the
// replayed pixels have matched.
PictureSession SessionOfPicture(PngPicture picture, const std::string& name,
                                const std::string& dataDir, Device* progress) {
    PictureSession result;
    const std::string quoted = "'" + name + "'";
    if (!picture.Error.empty()) {
        result.Error = "cannot open " + quoted + ": " + picture.Error;
        return result;
    }
    if (!picture.KeysError.empty()) {
        result.Error = "the keys in " + quoted + " are refused: " + picture.KeysError;
        return result;
    }
    if (!picture.Keys) {
        result.Error = quoted + " holds no drawing to go on with: keypaint saved no keys in it";
        return result;
    }
    PictureSteps steps = ReadPictureKeys(*picture.Keys);
    if (!steps.Error.empty()) {
        result.Error = "the keys in " + quoted + " are refused: " + steps.Error;
        return result;
    }
    // Checked before the replay, so a picture of the wrong size costs no run and Compare stays
    // within both pixel arrays.
    if (picture.Width != ScreenWidth || picture.Height != ScreenHeight ||
        picture.Pixels.size() != std::size_t(ScreenWidth) * ScreenHeight) {
        result.Error = quoted + " is " + std::to_string(picture.Width) + " by " +
                       std::to_string(picture.Height) + " pixels, not a picture of keypaint's";
        return result;
    }
    // Declared in this order because locals go in reverse: the session ends before the filter and
    // the device under it.
    HeadlessDevice headless;
    headless.Add(steps.Steps);
    ReplayProgressFilter told(headless, progress, UnitCount(steps.Steps));
    Session session(told, dataDir);
    // Running out of keys is a normal end here, and the screen is compared as they left it; other
    // exceptions pass to the caller.
    try {
        RunToFindTheEnd(session);
    } catch (const ScriptEnded&) {
    }
    const Difference d = Compare(session.screen(), picture.Pixels);
    if (d.Count > 0) {
        // With a width of 640, a First of 1283 is reported as 3,2: column 1283 % 640, row 1283 /
        // 640.
        result.Error = "the keys in " + quoted +
                       " do not give its picture: " + std::to_string(d.Count) +
                       " pixels differ, the first at " + std::to_string(d.First % ScreenWidth) +
                       "," + std::to_string(d.First / ScreenWidth) + "; nothing is opened";
        return result;
    }
    result.History = session.history().Record();
    result.Keys = std::move(*picture.Keys);
    result.Steps = std::move(steps.Steps);
    return result;
}
