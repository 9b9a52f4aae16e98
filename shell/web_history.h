// The page's history slider, seen from the program: the moments of the session running on the
// page (shell/history_moments.h), shown into a picture the page puts over its canvas, and the
// keys up to a moment with their history, which the page keeps as a new session to draw on.
// The page calls these while the program waits for a key; the program's own state never changes.
#pragma once

class Session;

// The session whose moments the slider shows; null once it has ended.
void SetHistorySession(Session* session);
