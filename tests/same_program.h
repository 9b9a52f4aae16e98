// The program's whole state as a test compares it: two sessions are where the same keys leave
// them when the picture, every value of the state record, the regions put aside and the kernel's
// settings are the same.
#pragma once

#include <string>

#include "core/session.h"

// Every field by name, so a field a checkpoint or a replay forgot shows as a difference.
void ExpectSameProgram(Session& a, Session& b, const std::string& context);
