// A saved picture opened in the window as a new session: `keypaint --resume PICTURE.png` and a
// PNG dropped on the window. The picture's keys, once they give its pixels
// (shell/picture_session.h), become the journal of a new kept session, with the undo history of
// that check beside it, and the journal is opened as --resume opens any; the PNG itself is only
// ever read. And the other way round, the keys F12 writes into the window's PNG.
#pragma once

#include <ctime>
#include <string>

#include "shell/resume_journal.h"

// True for a path that names a PNG: it ends in ".png", in any case.
bool IsPictureFile(const std::string& path);

struct OpenedPicture {
    std::string Path;        // the new session's journal
    ResumedJournal Journal;  // it, opened, locked and read; Journal.Error says why there is none
};

// Reads the picture at `png` and makes its session in the folder `sessions`, named by `now`.
// The program's driver and fonts for the check are read from `dataDir`.
OpenedPicture OpenPicture(const std::string& png, const std::string& sessions,
                          const std::string& dataDir, const std::tm& now);

// The keys a picture of the session journaled at `journalPath` holds: empty when there is no
// journal (or none holding every key), or it cannot be read.
std::string PictureKeysOfJournal(const std::string& journalPath);
