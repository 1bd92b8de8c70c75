// The caller's line behind the FOSSIL seam: the real driver on Linux.
//
// The port that the command line names (DX + 1, counted from 1) is what the
// variable QRIX_PORT<n> says: a device path (serial line, tty, pty), "fd:N"
// (a descriptor the BBS handed over: a socket speaks telnet, a terminal is a
// serial line), "stdio" (the door's standard input and output), or
// "telnet:HOST:PORT" (the door listens and takes one caller). Without the
// variable, port n is /dev/ttyS<n-1>. The port opens at function 04h.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/fossil_driver.h"

class LineBackend;
// Opens the line of port DX (counted from 0): null with a one-line reason in
// why (or an empty why when there is nothing to say) when it cannot be had.
using LineOpener = std::function<std::unique_ptr<LineBackend>(uint16_t dx, std::string& why)>;

std::unique_ptr<FossilDriver> MakeLineDriver();
// The driver on lines of the caller's own making (tests: a modem line whose
// carrier drops; null: the lines QRIX_PORT<n> names), and with another bound
// (ms) for output held up by a caller who stopped reading when
// QRIX_IDLE_SECONDS is not set (0: the usual one).
std::unique_ptr<FossilDriver> MakeLineDriver(LineOpener open, long long held_up_ms = 0);
// The usual bound: output that the caller takes nothing of, with nothing
// coming from the caller either, for this long ends the visit.
long long LineHeldUpMs();
// Puts every line that the driver changed (raw mode, blocking mode) back as
// it found it. Only async-signal-safe calls: usable from a fatal-signal
// handler and at exit; safe to call more than once.
void RestoreLinesOnExit();
// Whether QRIX_PORT<portArg> is "stdio" (then standard input and output are
// the caller's, not the operator's).
bool PortIsStdio(int portArg);
// Marks what QRIX_PORT<portArg> names (standard input and output, a handed
// over descriptor, a device) as the caller's line before the line opens,
// so that nothing the door writes before then reaches the caller either
// (platform/caller_line.h).
void MarkPortAsCallerLine(int portArg);
