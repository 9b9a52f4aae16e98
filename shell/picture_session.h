// A saved picture opened as a session: the keys it holds (platform/files/png_keys.h) are
// counted, then replayed headless as a resume's search for the session's end replays them, and
// the picture they leave must be the picture's own pixels before anything opens. A PNG holds
// the colours as shown (index 0 in the background's colour), so that is what is compared: each
// pixel's colour as the replay shows it against the PNG's, whatever palette order the file has.
#pragma once

#include <string>
#include <vector>

#include "core/history.h"
#include "platform/files/png_keys.h"
#include "platform/script/key_script.h"

class Device;

struct PictureSession {
    std::string Keys;               // the key script, to open on
    std::vector<ScriptStep> Steps;  // its steps
    HistoryRecord History;          // the replay's history of them, to open at its last checkpoint
    std::string Error;              // why the picture opens nothing; empty when it opens
};

// The session `picture` (read from the file `name`) holds, or why it holds none. The program's
// driver and fonts are read from `dataDir`; `progress`, when given, is told how far the replay
// is (the page's device, which gives the person turns meanwhile).
PictureSession SessionOfPicture(PngPicture picture, const std::string& name,
                                const std::string& dataDir, Device* progress = nullptr);
