// The window's Pictures screen (F3, keypaint --pictures): the kept sessions as a grid of small
// pictures in keypaint's own colours and faces, drawn by the kernel into the session's screen,
// which is given back exactly as it was. The arrows pick one, Enter opens it, Delete moves it
// to the desktop's trash after a Y/N question, ESC goes back.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/small_picture.h"
#include "shell/picture_list.h"
#include "shell/resume_journal.h"

class Device;
class Graph;
struct Screen;

struct PicturesPlace {
    std::string DataDir;         // the driver and the fonts ("": the current folder)
    std::string SessionsFolder;  // the kept sessions
    std::string TrashFolder;     // the desktop's trash
    std::string CurrentJournal;  // the session being drawn; empty: none (yet)
    std::optional<SmallPicture> CurrentPicture;  // its picture as it stands
    // Why the session being drawn cannot end just now (keys its journal holds that the disk has
    // not taken would be lost with it); empty when it can. None: it always can.
    std::function<std::string()> CannotLeave;
};

struct PicturesChoice {
    bool Open = false;       // false: back to the picture being drawn (or a new one)
    std::string Path;        // the journal chosen
    ResumedJournal Journal;  // it, opened, locked and read, to go on drawing
};

// Shows the screen on `screen` and reads its keys from `keys` until a choice is made; the
// screen is given back as it was. A close of the window throws the device's ProgramExit.
PicturesChoice ShowPictures(Device& keys, Screen& screen, const PicturesPlace& place);

// Draws the page of `entries` that holds the `selected` one, with the line `message` under it,
// through `g` (open), over the whole screen.
void DrawPicturesPage(Graph& g, const std::vector<PictureEntry>& entries, int selected,
                      const std::string& message);
