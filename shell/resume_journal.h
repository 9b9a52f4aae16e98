// The journal `keypaint --resume` goes on in, opened once: the file is opened (never through a
// symbolic link), checked to be a plain file, locked against another keypaint and read, all on
// one descriptor, and that descriptor is the one the session then appends to. When something
// must go first (a cut last word, a final quit), the file is cut there at once, on that
// descriptor, and everything before the cut stays as it was written.
#pragma once

#include <string>
#include <vector>

#include "platform/journal/journal.h"
#include "shell/resume.h"

struct ResumedJournal {
    ResumeScript Script;  // what to replay, and the history kept for it
    int Fd = -1;  // the journal, open, locked and 0600, for the session; -1: none can be kept
    std::vector<std::string> Notes;  // for standard error: what was left out
    std::string Error;               // why there is nothing to resume
};

// Opens and reads the journal at `path`, with the history kept for it in the cache; the program
// runs on it headless (its driver and fonts from `dataDir`) to find where the session ended.
// The caller owns Fd. `beforeLock` is called between opening the file and locking it.
ResumedJournal OpenResumedJournal(const std::string& path, const std::string& dataDir,
                                  const BeforeLock& beforeLock = {});
