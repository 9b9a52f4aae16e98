// The page's rooms, seen from the program (room.js does the rest): in a room, what is typed here
// goes to the page as key script words, which the room orders with everyone's, and the program
// reads only the room's keys, handed back as words in the room's order, through the same key
// script reader as a kept session's or a share link's.
#include <emscripten.h>

#include <string>

#include "platform/devices/web/web_device.h"
#include "platform/journal/journal_reader.h"
#include "platform/script/key_script.h"
#include "platform/script/key_script_writer.h"

// clang-format off
EM_JS(void, kp_room_typed, (const char* words), { KP.room.typed(UTF8ToString(words)); });
// clang-format on

namespace {

// The words the page hands over, written here by the page (keypaint_room_words) before it calls.
std::string RoomWords;

}  // namespace

void WebDevice::Typed(std::span<const std::uint8_t> bytes, HistoryEdit edit) {
    if (!inRoom_) {
        if (edit != HistoryEdit::NoEdit) edits_.emplace_back(bytesTaken_ + bytes_.size(), edit);
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return;
    }
    KeyScriptWriter writer;
    std::string words = edit != HistoryEdit::NoEdit ? writer.HistoryKey(edit, 0) : std::string();
    for (const std::uint8_t b : bytes) words += writer.Byte(b, 0);
    words += writer.Finish();
    if (!words.empty()) kp_room_typed(words.c_str());
}

void WebDevice::RoomKeys(std::span<const ScriptStep> steps, bool past) {
    std::uint64_t units = 0;
    for (const ScriptStep& step : steps) {
        if (step.IsWait()) continue;
        for (int i = 0; i < step.Repeat; ++i) {
            if (step.IsEdit())
                edits_.emplace_back(bytesTaken_ + bytes_.size(), step.Edit);
            else
                bytes_.insert(bytes_.end(), step.Bytes.begin(), step.Bytes.end());
        }
        units += (step.IsEdit() ? 1 : step.Bytes.size()) * static_cast<std::uint64_t>(step.Repeat);
    }
    if (past && units > 0) PastCame(units);
}

extern "C" {

// Room or not: what is typed here goes to the program, or to the page for the room.
EMSCRIPTEN_KEEPALIVE void keypaint_room(int inRoom) {
    if (WebDevice* device = WebDevice::Current()) device->SetInRoom(inRoom != 0);
}

// Whether more of the room's past is still to be handed over (keypaint_room_keys with 2).
EMSCRIPTEN_KEEPALIVE void keypaint_room_past_coming(int coming) {
    if (WebDevice* device = WebDevice::Current()) device->SetPastComing(coming != 0);
}

// Room for `size` bytes of words (UTF-8, and its NUL), for the page to write into.
EMSCRIPTEN_KEEPALIVE char* keypaint_room_words(int size) {
    RoomWords.assign(static_cast<std::size_t>(size < 0 ? 0 : size) + 1, '\0');
    return RoomWords.data();
}

// The keystrokes the words stand for, as a session's are counted, or -1 when they are not a key
// script. With `take` 1 they go to the program as the room's next keys, with 2 as keys of the
// room's past (WebDevice::RoomKeys).
EMSCRIPTEN_KEEPALIVE double keypaint_room_keys(int take) {
    const KeyScript script = ParseKeyScript(RoomWords.c_str());
    if (!script.Ok) return -1;
    WebDevice* device = WebDevice::Current();
    if (take != 0 && device != nullptr) device->RoomKeys(script.Steps, take == 2);
    return static_cast<double>(KeystrokeCount(script.Steps));
}

}  // extern "C"
