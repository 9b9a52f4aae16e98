// The moments are taken from the session's history when the slider is first touched and kept
// until it is let go, so that dragging costs one moment a frame and nothing else. Everything
// handed to the page lies in memory of this file's own until the next call.
#include "shell/web_history.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/history_file.h"
#include "core/session.h"
#include "platform/journal/journal.h"
#include "shell/history_moments.h"

namespace {

Session* running = nullptr;
std::optional<HistoryMoments> moments;
std::unique_ptr<Screen> moment;
std::vector<std::uint32_t> rgba;  // the moment as the canvas shows it
std::string keys;
std::vector<std::uint8_t> record;

std::size_t Moment(int at) {
    return at < 0 ? 0 : std::min(static_cast<std::size_t>(at), moments->Last());
}

}  // namespace

void SetHistorySession(Session* session) {
    running = session;
    moments.reset();
}

// The slider is touched: the moments as the session stands now. Their number, the last one, or
// -1 when no session runs.
extern "C" __attribute__((used)) int keypaint_history_begin() {
    if (running == nullptr) return -1;
    moments.emplace(running->history().Record(), "");
    return static_cast<int>(moments->Last());
}

// The picture at the moment `at`, as RGBA bytes of 640 by 480 pixels; null when there is none.
extern "C" __attribute__((used)) const std::uint32_t* keypaint_history_show(int at) {
    if (!moments) return nullptr;
    if (!moment) moment = std::make_unique<Screen>();
    if (!moments->Show(Moment(at), *moment)) return nullptr;
    rgba.resize(moment->Pixels.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        const Rgb c = moment->Shown(moment->Pixels[i]);
        rgba[i] = 0xFF000000u | static_cast<std::uint32_t>(c.B) << 16 |
                  static_cast<std::uint32_t>(c.G) << 8 | c.R;
    }
    return rgba.data();
}

// The script of a session drawn from the moment `at` of the one started at `startedMs` (since
// 1970): the line of its start, the line naming where it came from, and the keys up to the
// moment.
extern "C" __attribute__((used)) const char* keypaint_history_keys(int at, double startedMs) {
    if (!moments) return nullptr;
    const auto local = [](std::time_t t) {
        std::tm tm{};
        localtime_r(&t, &tm);
        return tm;
    };
    char started[32];
    const std::tm origin = local(static_cast<std::time_t>(startedMs / 1000));
    std::strftime(started, sizeof started, "%Y-%m-%d %H:%M:%S", &origin);
    keys =
        JournalHeader("started", local(std::time(nullptr))) +
        DrawnFromLine(std::string("the picture started ") + started, Moment(at), moments->Last()) +
        moments->KeysUpTo(Moment(at));
    return keys.c_str();
}

// The undo history of those keys (core/history_file.h's bytes), so that the new session opens
// at once; its size is keypaint_history_record_size().
extern "C" __attribute__((used)) const std::uint8_t* keypaint_history_record(int at) {
    if (!moments) return nullptr;
    record = EncodeHistory(moments->RecordUpTo(Moment(at)));
    return record.data();
}
extern "C" __attribute__((used)) int keypaint_history_record_size() {
    return static_cast<int>(record.size());
}

// The slider is let go: what the moments held goes.
extern "C" __attribute__((used)) void keypaint_history_end() {
    moments.reset();
    moment.reset();
    rgba = {};
    keys = {};
    record = {};
}
