// Lines made of plain descriptors: the door's own standard input and output
// when the BBS relays the caller through them, and any other handed-over
// descriptor that is neither a terminal nor a socket (a pipe). A terminal on
// standard input goes to raw mode (no echo, no line editing, no signal keys,
// 8 bits); its settings and every descriptor's blocking mode are recorded so
// that all ways out, the fatal-signal path included, put them back. Bytes
// are read and written without waiting, and a hang-up of either descriptor
// is the carrier loss. Nothing but the caller's bytes is ever written to
// standard output.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/line_backend.h"

namespace {

class StreamLine : public LineBackend {
  public:
    StreamLine(int in, int out) : in_(in), out_(out) {}
    ~StreamLine() override { Release(); }

    bool Setup(bool raw_tty, std::string& why) {
        const int in_flags = fcntl(in_, F_GETFL);
        const int out_flags = out_ != in_ ? fcntl(out_, F_GETFL) : -1;
        if (in_flags < 0) {
            why = "descriptor " + std::to_string(in_) + ": " + std::strerror(errno);
            return false;
        }
        termios saved{};
        const bool tty = raw_tty && isatty(in_) && tcgetattr(in_, &saved) == 0;
        // Both descriptors' flags are read before either is changed: they
        // may share one open file.
        in_slot_ = SaveLineState(in_, tty ? &saved : nullptr, in_flags);
        if (out_ != in_ && out_flags >= 0) out_slot_ = SaveLineState(out_, nullptr, out_flags);
        if (tty) {
            termios raw = saved;
            raw.c_iflag &=
                ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
            raw.c_oflag &= ~OPOST;
            raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
            raw.c_cflag &= ~(CSIZE | PARENB);
            raw.c_cflag |= CS8 | CREAD;
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(in_, TCSANOW, &raw) != 0) {
                why = std::string("cannot set the terminal to raw mode: ") + std::strerror(errno);
                Release();
                return false;
            }
        }
        fcntl(in_, F_SETFL, in_flags | O_NONBLOCK);
        if (out_flags >= 0) fcntl(out_, F_SETFL, out_flags | O_NONBLOCK);
        return true;
    }

    int in_fd() const override { return in_; }
    int out_fd() const override { return out_; }
    ssize_t Read(uint8_t* buf, size_t n) override { return lineio::ReadFd(in_, buf, n); }
    ssize_t Write(const uint8_t* buf, size_t n) override { return lineio::WriteFd(out_, buf, n); }
    // The input hung up (its writer or its terminal gone), or the output's
    // reader went away.
    bool Carrier() override {
        return !lineio::HungUp(in_) && (out_ == in_ || !lineio::HungUp(out_));
    }

    // End of input, a terminal's hang-up and a reader gone from the output
    // all show on the descriptors, which the driver's waits watch.
    bool CarrierSignalled() const override { return true; }

    void Release() override {
        if (out_slot_ >= 0) RestoreLineState(out_slot_);
        if (in_slot_ >= 0) RestoreLineState(in_slot_);
        out_slot_ = in_slot_ = -1;
    }

  private:
    int in_, out_;
    int in_slot_ = -1, out_slot_ = -1;
};

} // namespace

std::unique_ptr<LineBackend> OpenStdio(std::string& why) {
    auto line = std::make_unique<StreamLine>(STDIN_FILENO, STDOUT_FILENO);
    if (!line->Setup(true, why)) return nullptr;
    return line;
}

std::unique_ptr<LineBackend> OpenStreamFd(int fd, std::string& why) {
    auto line = std::make_unique<StreamLine>(fd, fd);
    if (!line->Setup(false, why)) return nullptr;
    return line;
}
