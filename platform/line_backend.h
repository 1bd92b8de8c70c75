// Inside the line driver: what one kind of line (serial device or tty,
// socket, the door's standard input and output, a telnet listener) provides
// to the common part in platform/line_driver.cpp, and the record of line
// settings that RestoreLinesOnExit puts back.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <termios.h>

class LineBackend {
  public:
    virtual ~LineBackend() = default;
    // The descriptors the driver sleeps on while it waits for the line.
    virtual int in_fd() const = 0;
    virtual int out_fd() const = 0;
    // One read that never waits: >0 bytes read, 0 nothing there now, -1 the
    // line is gone (end of input, hang-up, reset).
    virtual ssize_t Read(uint8_t* buf, size_t n) = 0;
    // One write that never waits: >0 bytes taken, 0 the line takes none now,
    // -1 the line is gone (broken pipe, reset, I/O error).
    virtual ssize_t Write(const uint8_t* buf, size_t n) = 0;
    // Whether the caller is still there, asked without reading, so that
    // input waiting on either side never hides a hang-up: false once carrier
    // detect went low or the other side hung up.
    virtual bool Carrier() = 0;
    // Whether losing the caller wakes a wait on the descriptors (a hang-up,
    // the end of input, an error) so that waits need no time-out for it.
    // When false, the driver asks Carrier() every so often while it waits
    // (modem lines, whose carrier detect the descriptor does not signal).
    virtual bool CarrierSignalled() const { return false; }
    // The caller speaks telnet on this line.
    virtual bool telnet() const { return false; }
    // The door opens the session with its own negotiation (listener lines).
    virtual bool greets() const { return false; }
    // FOSSIL function 0Fh's AL: bit 1 CTS/RTS, bit 0 XON/XOFF on transmit,
    // bit 3 XON/XOFF on receive. Lines without such settings ignore it.
    virtual void SetFlow(uint8_t al) { (void)al; }
    // Puts the line's settings back and lets go of it; safe to repeat.
    virtual void Release() = 0;
};

// Byte I/O on plain descriptors, as the descriptor lines do it: read and
// write without waiting, and a hang-up seen by a poll that reads nothing.
namespace lineio {
ssize_t ReadFd(int fd, uint8_t* buf, size_t n);
ssize_t WriteFd(int fd, const uint8_t* buf, size_t n);
// True when the descriptor reports a hang-up or an error (`extra`: more
// poll events that mean the same, POLLRDHUP on a socket).
bool HungUp(int fd, short extra = 0);
} // namespace lineio

// Openers, one per kind of line. Each returns null with a one-line reason
// in why when the line cannot be had.
std::unique_ptr<LineBackend> OpenSerialPath(const char* path, std::string& why);
// A terminal descriptor handed over by the BBS.
std::unique_ptr<LineBackend> OpenSerialFd(int fd, std::string& why);
// A connected socket: handed over by the BBS, or (accepted) taken by the
// listener, which then owns it and opens the negotiation.
std::unique_ptr<LineBackend> OpenSocketFd(int fd, bool accepted, std::string& why);
// The door's standard input and output.
std::unique_ptr<LineBackend> OpenStdio(std::string& why);
// Any other descriptor (a pipe, say): bytes as they come, no settings.
std::unique_ptr<LineBackend> OpenStreamFd(int fd, std::string& why);
// Listens on host:port and takes one caller; waits at most wait_ms and ends
// early, with null and an empty why, when a stop is requested.
std::unique_ptr<LineBackend> OpenTelnetListener(const char* host, const char* port, int wait_ms,
                                                std::string& why);

// Line settings to put back on the way out, kept where a fatal-signal handler
// can reach them. A slot holds a descriptor with its terminal settings (when
// has_tios) and its file status flags (when flags >= 0).
int SaveLineState(int fd, const termios* tios, int flags);
// Puts the slot's settings back now and forgets the slot.
void RestoreLineState(int slot);
