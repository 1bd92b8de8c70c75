// Which descriptors are the caller's line. The door writes to the caller
// only through the line driver; whatever else it writes (the operator's
// notes, the local screen's text where there is no terminal, the operator's
// terminal itself) asks here first whether the descriptor is that line, by
// the file behind it, so that a BBS that hands the door the caller's pty as
// standard error too (or as standard input and output) never shows the
// caller the operator's lines.
#pragma once

// The file behind fd is the caller's line (the line driver's descriptors
// once the line is open, standard input and output for a line on them).
void MarkCallerLine(int fd);
// The device at path is the caller's line (a port named before it opens).
void MarkCallerLinePath(const char* path);
// The call turned out local: no descriptor is the caller's line.
void ForgetCallerLines();
// True when fd is open on a file marked as the caller's line: the same file
// (device and inode: the same pty, socket or pipe), or the same terminal
// device reached by another name.
bool IsCallerLine(int fd);
