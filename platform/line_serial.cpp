// Serial lines: a device path (/dev/ttyS0, /dev/ttyUSB0, a pty) opened by
// the door, or a terminal descriptor handed over by the BBS. The line goes
// to raw mode with the BBS's speed and word settings kept, HUPCL cleared
// while the door has it; leaving puts the settings back as they were found,
// HUPCL included, so the line hangs up on its last close exactly when the
// BBS set it so. The line reads and writes its device without waiting;
// carrier comes from the modem lines where the device has them (asked while
// the door waits); a pty has none, and there the other side hanging up is
// the carrier loss, which wakes the door's waits by itself.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/line_backend.h"

namespace {

class SerialLine : public LineBackend {
  public:
    SerialLine(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~SerialLine() override { Release(); }

    bool Setup(std::string& why) {
        termios saved{};
        if (tcgetattr(fd_, &saved) != 0) {
            why = std::string("cannot read the line settings: ") + std::strerror(errno);
            return false;
        }
        int flags = fcntl(fd_, F_GETFL);
        slot_ = SaveLineState(fd_, &saved, flags);

        termios raw = saved;
        raw.c_iflag &=
            ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
        raw.c_oflag &= ~OPOST;
        raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        raw.c_cflag &= ~HUPCL;
        raw.c_cflag |= CREAD;
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (tcsetattr(fd_, TCSANOW, &raw) != 0) {
            why = std::string("cannot set the line to raw mode: ") + std::strerror(errno);
            Release();
            return false;
        }
        if (flags >= 0) fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        int bits = 0;
        no_modem_lines_ = ioctl(fd_, TIOCMGET, &bits) != 0;
        return true;
    }

    int in_fd() const override { return fd_; }
    int out_fd() const override { return fd_; }

    ssize_t Read(uint8_t* buf, size_t n) override { return lineio::ReadFd(fd_, buf, n); }
    ssize_t Write(const uint8_t* buf, size_t n) override { return lineio::WriteFd(fd_, buf, n); }

    // Carrier detect where the device has modem lines; a pty (or a driver
    // without modem control) reports none, and there the other side hanging
    // up is the carrier loss.
    bool Carrier() override {
        if (fd_ < 0) return false;
        if (!no_modem_lines_) {
            int bits = 0;
            if (ioctl(fd_, TIOCMGET, &bits) == 0) return (bits & TIOCM_CD) != 0;
            no_modem_lines_ = true;
        }
        return !lineio::HungUp(fd_);
    }

    // A pty's hang-up wakes a wait; carrier detect on modem lines does not.
    bool CarrierSignalled() const override { return no_modem_lines_; }

    void SetFlow(uint8_t al) override {
        termios t{};
        if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return;
        if (al & 0x02)
            t.c_cflag |= CRTSCTS;
        else
            t.c_cflag &= ~CRTSCTS;
        if (al & 0x01)
            t.c_iflag |= IXON;
        else
            t.c_iflag &= ~IXON;
        if (al & 0x08)
            t.c_iflag |= IXOFF;
        else
            t.c_iflag &= ~IXOFF;
        tcsetattr(fd_, TCSANOW, &t);
    }

    void Release() override {
        if (slot_ >= 0) {
            RestoreLineState(slot_);
            slot_ = -1;
        }
        if (owned_ && fd_ >= 0) close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
    bool owned_;
    int slot_ = -1;
    bool no_modem_lines_ = false;
};

} // namespace

std::unique_ptr<LineBackend> OpenSerialPath(const char* path, std::string& why) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::string(path) + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!isatty(fd)) {
        why = std::string(path) + ": not a serial line or terminal";
        close(fd);
        return nullptr;
    }
    auto line = std::make_unique<SerialLine>(fd, true);
    if (!line->Setup(why)) {
        why = std::string(path) + ": " + why;
        return nullptr;
    }
    return line;
}

std::unique_ptr<LineBackend> OpenSerialFd(int fd, std::string& why) {
    auto line = std::make_unique<SerialLine>(fd, false);
    if (!line->Setup(why)) return nullptr;
    return line;
}
