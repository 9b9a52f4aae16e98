// keypaint on a web page: the same program on the browser device, with the window's device
// chain: the page's kept session replayed first, as `keypaint --resume` does, and every key
// read journaled into the browser's storage. The page loads the driver and the fonts into the
// current folder, and the session's script beside them, before the program starts.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/history_file.h"
#include "core/journal_units.h"
#include "core/session.h"
#include "platform/devices/headless/headless_device.h"
#include "platform/devices/web/kept_session.h"
#include "platform/devices/web/web_device.h"
#include "platform/files/script_file.h"
#include "platform/journal/journal.h"
#include "platform/journal/journal_reader.h"
#include "platform/journal/journaling_device.h"
#include "platform/journal/replaying_device.h"
#include "platform/journal/sessions.h"
#include "platform/movie/movie_recorder.h"
#include "platform/script/key_script_writer.h"
#include "shell/program.h"
#include "shell/replay_progress.h"
#include "shell/resume.h"
#include "shell/web_history.h"
#include "ui/help_panel.h"
#include "ui/window_words.h"

namespace {

// The kept session to replay, or nothing when there is none, it cannot be read or it asks for
// more keystrokes than a replay takes (a script from a link is anyone's). The page's device is
// told how far the replay is, so that the page stays the person's while it runs.
ResumeScript KeptScript(WebDevice& device) {
    const std::optional<std::string> path = KeptScriptPath();
    if (!path) return {};
    ResumeScript script;
    if (const ScriptFileText file = ReadScriptFile(*path); file.Ok())
        script = ReadResumeScript(file.Text, *path, "", LoadHistory(KeptHistoryPath), &device);
    else
        script.Error = file.Error;
    if (!script.Error.empty()) {
        KeptScriptRefused(script.Error);
        return {};
    }
    KeptScriptTaken(script.Shortened ? std::optional(WriteKeyScript(script.Steps)) : std::nullopt,
                    script.History.JournalUnits);
    return script;
}

std::tm Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Runs the program headless on `steps` to the end of the script or of the program, and gives
// the time-lapse of that run as a GIF. `page` is told how far the run is.
bool MakeSessionMovie(const std::vector<ScriptStep>& steps, Device& page,
                      std::vector<std::uint8_t>& bytes, std::string& error) {
    HeadlessDevice device;
    device.Add(steps);
    ReplayProgressFilter progress(device, &page, UnitCount(steps));
    Session session(progress, "");
    MovieRecorder recorder(device, session.screen());
    try {
        RunKeypaint(session);
    } catch (const ScriptEnded&) {
    }
    return recorder.Finish(device.Now(), bytes, error);
}

constexpr const char* MovieScriptPath = "/movie.keys";
std::vector<std::uint8_t> movieBytes;
Session* running = nullptr;
JournalingDevice* pageJournal = nullptr;

}  // namespace

// The open session became room `a b c d`'s (its id's 32 hex digits, 8 at a time): its journal
// says so, as the window's does, in a comment line after the keys so far.
extern "C" __attribute__((used)) void keypaint_room_mark(std::uint32_t a, std::uint32_t b,
                                                         std::uint32_t c, std::uint32_t d) {
    if (pageJournal == nullptr) return;
    char room[33];
    std::snprintf(room, sizeof room, "%08x%08x%08x%08x", a, b, c, d);
    pageJournal->WriteComment(std::string(RoomJournalMark) + room);
}

// "Save time-lapse" and Play: the GIF keypaint-replay --movie makes of the script the page put
// at MovieScriptPath, made at the program's next wait, where it can give the page its turns,
// and left in memory for the page to copy. The page is told its size, or -1 when the script
// cannot be read.
extern "C" __attribute__((used)) void keypaint_movie() {
    WebDevice* device = WebDevice::Current();
    if (device == nullptr) return;
    device->WhenWaiting([device] {
        movieBytes.clear();
        const ScriptFileText file = ReadScriptFile(MovieScriptPath);
        const KeyScript script = file.Ok() ? ParseKeyScript(file.Text) : KeyScript{};
        std::string error;
        const bool made = file.Ok() && script.Ok && TooManyKeystrokes(script.Steps).empty() &&
                          MakeSessionMovie(script.Steps, *device, movieBytes, error);
        device->TimeLapseMade(made ? static_cast<int>(movieBytes.size()) : -1);
    });
}

extern "C" __attribute__((used)) const std::uint8_t* keypaint_movie_bytes() {
    return movieBytes.data();
}

// The page keeps the session's undo history now and then, while the program waits for a key,
// so that the next opening of the session starts at its last checkpoint.
extern "C" __attribute__((used)) void keypaint_keep_history() {
    if (running != nullptr) KeepHistory(EncodeHistory(running->history().Record()));
}

// The picture for the page's small picture of the session: the screen's colour indices with
// the drawing beneath the help panel in the panel's place, as the window's Pictures screen
// shows it; null while no session runs.
extern "C" __attribute__((used)) const std::uint8_t* keypaint_picture_beneath() {
    static std::unique_ptr<Screen> beneath;
    if (running == nullptr) return nullptr;
    if (!beneath) beneath = std::make_unique<Screen>();
    *beneath = running->screen();
    PutBackBeneathPanel(running->state(), *beneath);
    return beneath->Pixels.data();
}

int main() {
    WebDevice device;
    device.SetWindowWords(WindowWords);
    ResumeScript kept = KeptScript(device);
    // The page's journal file is never emptied: it stands for the session's record, which a
    // kept or linked session begins with.
    const char* const how =
        kept.Tail.empty() && kept.History.JournalUnits == 0 ? "started" : "resumed";
    JournalingDevice journaling(
        device,
        [how]() -> std::unique_ptr<Journal> {
            int error = 0;
            const int fd = OpenJournalFile(KeptJournalPath, false, error);
            if (fd < 0) {
                ComplainNoJournal(std::cerr,
                                  "cannot open the page's journal: " + std::to_string(error));
                return nullptr;
            }
            return std::make_unique<Journal>(fd, KeptJournalPath, std::cerr,
                                             JournalHeader(how, Now()));
        },
        [&device] { return device.JournalClockMs(); });
    journaling.SetKeystrokeBudget(KeystrokeCount(kept.Steps), "New picture starts another");
    ReplayingDevice replaying(journaling, kept.Tail);
    Session session(replaying, "");
    session.history().Resume(std::move(kept.History));
    running = &session;
    pageJournal = &journaling;
    SetHistorySession(&session);
    const int code = RunKeypaint(session);
    SetHistorySession(nullptr);
    pageJournal = nullptr;
    running = nullptr;
    device.Ended(code);
    return code;
}
