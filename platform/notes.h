// Failures the operator must be able to read: one plain line each, naming
// the path or device and the reason. Written to standard error at once,
// or, while a full-screen terminal is up (which would paint over them),
// held and written on that terminal once the door's screen is gone.
#pragma once

// One line, printf-style, without the line feed.
void OperatorNote(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Holds notes from now on (a terminal screen is up).
void HoldOperatorNotes();
// Writes the held notes to fd, one line each, and holds no more.
void ReleaseOperatorNotes(int fd);
