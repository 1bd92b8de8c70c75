// Failures the operator must be able to read: one plain line each, naming
// the path or device and the reason. Written to standard error at once,
// or, while a full-screen terminal is up (which would paint over them),
// held and written on that terminal once the door's screen is gone.
//
// Never on the caller's line: where standard error is the caller's line (a
// BBS that starts the door with 0, 1 and 2 on the caller's pty), a note goes
// to the system log instead (identity "qrix"). Every note is also appended
// to the file QRIX_LOG names, when it is set, with the time and the node
// directory.
#pragma once
#include <cstddef>

// The file every note is also added to from now on (QRIX_LOG), or none.
void SetOperatorLog(const char* path);
// One line, printf-style, without the line feed.
void OperatorNote(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Holds notes from now on (a terminal screen is up).
void HoldOperatorNotes();
// Writes the held notes to fd, one line each, and holds no more.
void ReleaseOperatorNotes(int fd);
// The local screen's own text where no terminal shows it (its messages, the
// closing banner): on standard error, unless that is the caller's line,
// who has had its own copy through the line.
void OperatorText(const char* text, size_t n);
