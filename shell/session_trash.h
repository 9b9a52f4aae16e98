// Throwing a kept session away from the Pictures screen: its journal goes to the desktop's
// trash, where the file manager can put it back, and what the cache kept of it (its undo history
// and its small picture) is removed, as the journal alone can make them again.
#pragma once

#include <ctime>
#include <string>

#include "platform/files/trash.h"

struct SessionDeleted {
    std::string Error;    // why the session is still kept; empty when it is in the trash
    bool Locked = false;  // another keypaint has the journal open
    std::string Trashed;  // where the journal now is
    std::string Info;     // its .trashinfo

    explicit operator bool() const { return Error.empty(); }
};

// Moves the journal at `path` into the trash at `trashFolder`, thrown away at local time
// `deleted`. A journal another keypaint holds (its lock is taken) stays, and so does one the
// trash cannot take.
SessionDeleted DeleteSession(const std::string& path, const std::string& trashFolder,
                             const std::tm& deleted, const TrashCalls& calls = {});

// Removes a session that holds nothing worth keeping (no key beyond the one that passed the
// splash) outright: its journal at `path`, which the caller still holds, and its cache files.
void ForgetUntouchedSession(const std::string& path);
