// The keys a saved picture holds (platform/files/png_keys.h): the session's journal written
// again as one key script, each step as the journal wrote it, without its comment lines, so
// that the window's PNG and the page's hold the same text for the same keys, and read back
// with the caps every script keypaint is handed from outside is held to.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/key_script.h"

// The key script for a picture of the session whose journal is `journal` (a last word a kill
// cut short left out). Empty when the journal cannot be read as a script, or when its keys are
// more than a picture's keys may be (too many keystrokes to replay, or too long a text).
std::string PictureKeys(std::string_view journal);
// The same for the steps of a script.
std::string PictureKeys(std::span<const ScriptStep> steps);

struct PictureSteps {
    std::vector<ScriptStep> Steps;
    std::string Error;  // why the keys are refused: a word that is none, too many keystrokes
};

// The steps of a picture's keys, counted before anything is replayed.
PictureSteps ReadPictureKeys(std::string_view keys);
