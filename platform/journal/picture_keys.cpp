/*
 * Turns a journal or its steps into the key text a picture carries, and reads such text back. Both
 * ways apply TooManyKeystrokes: writing answers a refusal with an empty string, reading with Error
 * set and no Steps.
 */
#include "platform/journal/picture_keys.h"

#include "platform/files/png_keys.h"
#include "platform/journal/journal_reader.h"
#include "platform/script/key_script_writer.h"

std::string PictureKeys(std::string_view journal) {
    const JournalText text = ReadJournalText(journal);
    return text.Script.Ok ? PictureKeys(text.Script.Steps) : std::string();
}

std::string PictureKeys(std::span<const ScriptStep> steps) {
    if (!TooManyKeystrokes(steps).empty()) return {};
    std::string keys = WriteKeyScript(steps);
    // Few keystrokes can still make too long a text, since waits add words but count as none.
    if (keys.size() > MaxPngKeysTextBytes) return {};
    return keys;
}

PictureSteps ReadPictureKeys(std::string_view keys) {
    PictureSteps result;
    KeyScript script = ParseKeyScript(keys);
    if (!script.Ok) {
        result.Error = script.Error.Message();
        return result;
    }
    if (std::string tooMany = TooManyKeystrokes(script.Steps); !tooMany.empty()) {
        result.Error = std::move(tooMany);
        return result;
    }
    result.Steps = std::move(script.Steps);
    return result;
}
