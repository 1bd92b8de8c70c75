// The real FOSSIL driver on Linux, common part: which line a port is (the
// QRIX_PORT<n> variable), the transmit and receive buffers, the telnet
// codec on socket lines, carrier, and the interrupt 14h functions on top of
// them. The kinds of line themselves live in platform/line_*.cpp.
//
// Output collects in the transmit buffer and leaves in a few writes: when the
// buffer fills, on flush (08h), on deinit (05h), on a status request (03h)
// and whenever the door waits for input (Idle). Once carrier is lost or a stop signal came, every
// byte is taken and dropped, so a caller who has gone can never hold the door.
#include "platform/line_driver.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/caller_line.h"
#include "platform/line_backend.h"
#include "platform/notes.h"
#include "platform/settings.h"
#include "platform/stop.h"
#include "platform/telnet.h"

// ---------------------------------------------------------------------------
// Saved line settings, reachable from a fatal-signal handler.

namespace {
struct SavedLine {
    volatile sig_atomic_t used;
    int fd;
    int has_tios;
    termios tios;
    int flags;
};
constexpr int kSavedSlots = 8;
SavedLine g_saved[kSavedSlots];

void ApplySaved(const SavedLine& s) {
    if (s.has_tios) tcsetattr(s.fd, TCSANOW, &s.tios);
    if (s.flags >= 0) fcntl(s.fd, F_SETFL, s.flags);
}
} // namespace

int SaveLineState(int fd, const termios* tios, int flags) {
    for (int i = 0; i < kSavedSlots; i++) {
        SavedLine& s = g_saved[i];
        if (s.used) continue;
        s.fd = fd;
        s.has_tios = tios != nullptr;
        if (tios) s.tios = *tios;
        s.flags = flags;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        s.used = 1;
        return i;
    }
    return -1;
}

void RestoreLineState(int slot) {
    if (slot < 0 || slot >= kSavedSlots || !g_saved[slot].used) return;
    ApplySaved(g_saved[slot]);
    g_saved[slot].used = 0;
}

// Only tcsetattr and fcntl: both may be called from a signal handler.
void RestoreLinesOnExit() {
    for (int i = kSavedSlots - 1; i >= 0; i--) {
        if (!g_saved[i].used) continue;
        ApplySaved(g_saved[i]);
        g_saved[i].used = 0;
    }
}

// ---------------------------------------------------------------------------

namespace {

constexpr size_t kTxCap = 4096;
constexpr size_t kRxCap = 2048;
constexpr size_t kReadChunk = 512;
// A full buffer that nothing drains: how long one 0Bh waits for room before
// answering "not accepted" (Fsl_Byte then asks again).
constexpr int kRoomWaitMs = 50;
// A flush gives up when no byte has moved for this long.
constexpr int kFlushStallMs = 10000;
// Waits inside 02h and flushes look at the modem lines this often.
constexpr int kCarrierPollMs = 100;
constexpr int kTelnetWaitDefaultS = 300;

long long NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string PortVarName(long portArg) {
    return "QRIX_PORT" + std::to_string(portArg);
}

// "fd:N" with N a plain decimal descriptor number.
bool ParseFd(const char* s, int& fd) {
    if (!*s) return false;
    long v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + (*s - '0');
        if (v > 1000000) return false;
    }
    fd = static_cast<int>(v);
    return true;
}

class LineDriver : public FossilDriver {
  public:
    explicit LineDriver(LineOpener open) : open_(std::move(open)) {}
    ~LineDriver() override { Close(); }

    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override;
    void Idle(int extra_fd, int timeout_ms) override;
    DriverCounters counters() const override { return c_; }

  private:
    bool Open(uint16_t dx);
    void Close();
    bool Gone() const { return lost_ || StopRequested(); }
    void CheckCarrier();
    size_t TxPending() const { return tx_len_ - tx_head_; }
    void Compact();
    ssize_t ReadRaw(uint8_t* buf, size_t n);
    void Fill();
    bool Drain();
    void WaitWritable(int ms);
    void FlushWait();
    void QueueReplies();
    void RxPush(uint8_t b) {
        rx_[(rx_head_ + rx_count_) % kRxCap] = b;
        rx_count_++;
    }
    uint16_t Status();
    uint16_t Peek();
    uint16_t Receive();
    uint16_t Transmit(uint8_t b);
    void Purge();

    LineOpener open_;
    std::unique_ptr<LineBackend> line_;
    int port_ = -1; // DX of the open port
    bool lost_ = false;
    bool telnet_ = false;
    TelnetCodec codec_;
    uint8_t tx_[kTxCap];
    size_t tx_head_ = 0, tx_len_ = 0;
    uint8_t rx_[kRxCap];
    size_t rx_head_ = 0, rx_count_ = 0;
    DriverCounters c_;
};

// The line that QRIX_PORT<DX+1> names.
std::unique_ptr<LineBackend> OpenNamedLine(uint16_t dx, std::string& why) {
    const long portArg = static_cast<long>(dx) + 1;
    const std::string var = PortVarName(portArg);
    const char* spec = TheSettings().PortSpec(portArg);
    std::unique_ptr<LineBackend> line;
    if (!spec) {
        const std::string dev = "/dev/ttyS" + std::to_string(dx);
        line = OpenSerialPath(dev.c_str(), why);
    } else if (std::strcmp(spec, "stdio") == 0) {
        line = OpenStdio(why);
    } else if (std::strncmp(spec, "fd:", 3) == 0) {
        int fd = -1;
        struct stat st {};
        if (!ParseFd(spec + 3, fd)) {
            why = std::string("bad descriptor in ") + var + "=" + spec;
        } else if (fstat(fd, &st) != 0) {
            why = "descriptor " + std::to_string(fd) + ": " + std::strerror(errno);
        } else if (S_ISSOCK(st.st_mode)) {
            line = OpenSocketFd(fd, false, why);
        } else if (isatty(fd)) {
            line = OpenSerialFd(fd, why);
        } else {
            line = OpenStreamFd(fd, why);
        }
    } else if (std::strncmp(spec, "telnet:", 7) == 0) {
        std::string addr = spec + 7;
        const size_t colon = addr.rfind(':');
        if (colon == std::string::npos || colon + 1 == addr.size()) {
            why = std::string("bad address in ") + var + "=" + spec;
        } else {
            std::string host = addr.substr(0, colon);
            const std::string port = addr.substr(colon + 1);
            if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
                host = host.substr(1, host.size() - 2);
            long wait_s = TheSettings().telnet_wait_s;
            if (wait_s <= 0) wait_s = kTelnetWaitDefaultS;
            line = OpenTelnetListener(host.c_str(), port.c_str(), static_cast<int>(wait_s * 1000),
                                      why);
        }
    } else {
        line = OpenSerialPath(spec, why);
    }
    return line;
}

bool LineDriver::Open(uint16_t dx) {
    const long portArg = static_cast<long>(dx) + 1;
    std::string why;
    std::unique_ptr<LineBackend> line = open_(dx, why);
    if (!line) {
        // To the operator's error stream only: standard output may be the
        // caller's line.
        if (!why.empty()) OperatorNote("qrix: port %ld: %s", portArg, why.c_str());
        return false;
    }
    line_ = std::move(line);
    // Nothing but this driver writes to these from now on.
    MarkCallerLine(line_->in_fd());
    MarkCallerLine(line_->out_fd());
    port_ = dx;
    lost_ = false;
    telnet_ = line_->telnet();
    codec_ = TelnetCodec();
    tx_head_ = tx_len_ = 0;
    rx_head_ = rx_count_ = 0;
    if (line_->greets()) {
        // As a telnet server: the door echoes, both sides go without
        // go-ahead, and both send 8-bit data.
        codec_.OfferLocal(telnet::kOptEcho);
        codec_.OfferLocal(telnet::kOptSga);
        codec_.AskRemote(telnet::kOptSga);
        codec_.OfferLocal(telnet::kOptBinary);
        codec_.AskRemote(telnet::kOptBinary);
        QueueReplies();
        Drain();
    }
    return true;
}

void LineDriver::Close() {
    if (!line_) return;
    FlushWait();
    line_->Release();
    line_.reset();
    port_ = -1;
    tx_head_ = tx_len_ = 0;
    rx_head_ = rx_count_ = 0;
}

void LineDriver::CheckCarrier() {
    if (line_ && !lost_ && !line_->Carrier()) lost_ = true;
}

void LineDriver::Compact() {
    if (tx_head_ == 0) return;
    std::memmove(tx_, tx_ + tx_head_, TxPending());
    tx_len_ -= tx_head_;
    tx_head_ = 0;
}

void LineDriver::QueueReplies() {
    const size_t n = codec_.reply_len();
    if (n == 0) return;
    Compact();
    // Answers that find no room are dropped: the caller is not reading.
    if (kTxCap - tx_len_ >= n) {
        std::memcpy(tx_ + tx_len_, codec_.replies(), n);
        tx_len_ += n;
    }
    codec_.ClearReplies();
}

// One non-blocking read. >0 bytes read; 0 nothing there; -1 the line is gone
// (end of input, hang-up, reset), which is carrier lost from then on.
ssize_t LineDriver::ReadRaw(uint8_t* buf, size_t n) {
    if (!line_ || lost_ || n == 0) return 0;
    const ssize_t r = line_->Read(buf, n);
    if (r >= 0) return r;
    lost_ = true;
    return -1;
}

void LineDriver::Fill() {
    uint8_t raw[kReadChunk];
    for (int round = 0; round < 4; round++) {
        const size_t room = kRxCap - rx_count_;
        const size_t want = room < kReadChunk ? room : kReadChunk;
        ssize_t r = ReadRaw(raw, want);
        if (r <= 0) return;
        for (ssize_t i = 0; i < r; i++) {
            if (!telnet_) {
                RxPush(raw[i]);
            } else {
                int d = codec_.Decode(raw[i]);
                if (d >= 0) RxPush(static_cast<uint8_t>(d));
            }
        }
        if (telnet_) QueueReplies();
        if (static_cast<size_t>(r) < want) return;
    }
}

// Writes what the line takes now. True when some bytes left.
bool LineDriver::Drain() {
    if (Gone()) {
        tx_head_ = tx_len_ = 0;
        return false;
    }
    bool moved = false;
    while (TxPending() > 0) {
        c_.write_calls++;
        const ssize_t r = line_->Write(tx_ + tx_head_, TxPending());
        if (r > 0) {
            c_.bytes_out += static_cast<uint64_t>(r);
            tx_head_ += static_cast<size_t>(r);
            moved = true;
            continue;
        }
        if (r == 0) break;
        lost_ = true; // EPIPE, EIO, reset: the caller is gone
        tx_head_ = tx_len_ = 0;
        return moved;
    }
    if (tx_head_ == tx_len_) tx_head_ = tx_len_ = 0;
    return moved;
}

// Sleeps until the line can take output, it hangs up, a stop signal comes,
// or ms have passed.
void LineDriver::WaitWritable(int ms) {
    if (Gone()) return;
    pollfd p[2] = {{line_->out_fd(), POLLOUT, 0}, {StopFd(), POLLIN, 0}};
    int n = poll(p, StopFd() >= 0 ? 2 : 1, ms);
    if (n > 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(p[0].revents & POLLOUT))
        lost_ = true;
    CheckCarrier();
}

// Waits until everything buffered has left, the line is gone, a stop came,
// or nothing has moved for kFlushStallMs.
void LineDriver::FlushWait() {
    long long last = NowMs();
    while (TxPending() > 0) {
        if (Gone()) {
            tx_head_ = tx_len_ = 0;
            return;
        }
        if (Drain()) last = NowMs();
        if (TxPending() == 0) return;
        if (NowMs() - last >= kFlushStallMs) return;
        WaitWritable(kCarrierPollMs);
    }
}

uint16_t LineDriver::Status() {
    // Whoever asks for the status is polling the line (the key loop, the
    // start screen's pause): what was sent so far goes out now, or a caller
    // could sit before a half-drawn screen while the door waits.
    if (TxPending() > 0) Drain();
    CheckCarrier();
    if (rx_count_ == 0) Fill();
    uint8_t al = 0x08; // always set, as FOSSIL drivers do
    if (!Gone()) al |= fossil::kStatusCarrier;
    uint8_t ah = 0;
    if (rx_count_ > 0) ah |= 0x01;
    if (TxPending() < kTxCap) ah |= 0x20;
    if (TxPending() == 0) ah |= 0x40;
    return static_cast<uint16_t>(ah << 8 | al);
}

uint16_t LineDriver::Peek() {
    if (rx_count_ == 0) Fill();
    return rx_count_ == 0 ? 0xFFFF : rx_[rx_head_];
}

uint16_t LineDriver::Receive() {
    if (rx_count_ == 0) Fill();
    while (rx_count_ == 0) {
        if (Gone()) return 0x8000;
        CheckCarrier();
        if (lost_) return 0x8000;
        Drain(); // whatever the caller should see before answering
        pollfd p[2] = {{line_->in_fd(), POLLIN, 0}, {StopFd(), POLLIN, 0}};
        int n = poll(p, StopFd() >= 0 ? 2 : 1, kCarrierPollMs);
        if (n > 0 && p[0].revents) {
            Fill();
            if (rx_count_ == 0 && (p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) lost_ = true;
        }
    }
    const uint8_t b = rx_[rx_head_];
    rx_head_ = (rx_head_ + 1) % kRxCap;
    rx_count_--;
    return b;
}

uint16_t LineDriver::Transmit(uint8_t b) {
    if (Gone()) return 1; // taken and dropped: nobody is there to read it
    uint8_t enc[2] = {b, 0};
    const size_t n = telnet_ ? TelnetCodec::Encode(b, enc) : 1;
    if (kTxCap - tx_len_ < n) Compact();
    if (kTxCap - tx_len_ < n) {
        Drain();
        Compact();
        if (Gone()) return 1;
    }
    if (kTxCap - tx_len_ < n) {
        // Full and nothing moves: wait a little for the line so that the
        // caller's retries do not spin.
        WaitWritable(kRoomWaitMs);
        Drain();
        Compact();
        if (Gone()) return 1;
        if (kTxCap - tx_len_ < n) return 0;
    }
    std::memcpy(tx_ + tx_len_, enc, n);
    tx_len_ += n;
    if (tx_len_ == kTxCap) Drain();
    return 1;
}

void LineDriver::Purge() {
    rx_head_ = rx_count_ = 0;
    uint8_t raw[kReadChunk];
    for (int round = 0; round < 16; round++) {
        ssize_t r = ReadRaw(raw, sizeof raw);
        if (r <= 0) break;
        if (telnet_) {
            for (ssize_t i = 0; i < r; i++)
                codec_.Decode(raw[i]);
            QueueReplies();
        }
    }
}

uint16_t LineDriver::Int14(uint8_t ah, uint8_t al, uint16_t dx) {
    c_.calls++;
    if (ah == fossil::kInit) {
        if (line_ && static_cast<int>(dx) == port_) return fossil::kSignature;
        Close();
        return Open(dx) ? fossil::kSignature : 0;
    }
    if (!line_ || static_cast<int>(dx) != port_) {
        // A port that is not open: nothing arrives, and bytes sent to it are
        // dropped so that a sender never waits on it.
        switch (ah) {
        case fossil::kPeek:
            return 0xFFFF;
        case fossil::kReceive:
            return 0x8000;
        case fossil::kTransmitNoWait:
            return 1;
        default:
            return 0;
        }
    }
    switch (ah) {
    case fossil::kStatus:
        return Status();
    case fossil::kPeek:
        return Peek();
    case fossil::kReceive:
        return Receive();
    case fossil::kTransmitNoWait:
        return Transmit(al);
    case fossil::kFlushOutput:
        FlushWait();
        return 0;
    case fossil::kPurgeInput:
        Purge();
        return 0;
    case fossil::kFlowControl:
        line_->SetFlow(al);
        return 0;
    case fossil::kDeinit:
        Close();
        return 0;
    default:
        return 0;
    }
}

void LineDriver::Idle(int extra_fd, int timeout_ms) {
    if (line_) Drain();
    if (rx_count_ > 0) return;
    pollfd p[3];
    int n = 0;
    int line_at = -1;
    const bool watch_line = line_ && !Gone();
    if (watch_line) {
        line_at = n;
        p[n++] = {line_->in_fd(), POLLIN, 0};
        if (TxPending() > 0) {
            if (line_->out_fd() == line_->in_fd())
                p[line_at].events |= POLLOUT;
            else
                p[n++] = {line_->out_fd(), POLLOUT, 0};
        }
    }
    if (extra_fd >= 0) p[n++] = {extra_fd, POLLIN, 0};
    if (!StopRequested() && StopFd() >= 0) p[n++] = {StopFd(), POLLIN, 0};
    const int r = poll(p, static_cast<nfds_t>(n), timeout_ms);
    if (r <= 0 || !watch_line) return;
    const short ev = p[line_at].revents;
    if (ev & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
        Fill();
        if (rx_count_ == 0 && !(ev & POLLIN) && (ev & (POLLHUP | POLLERR | POLLNVAL))) lost_ = true;
    }
    if (TxPending() > 0) Drain();
}

} // namespace

std::unique_ptr<FossilDriver> MakeLineDriver() {
    return MakeLineDriver(OpenNamedLine);
}

std::unique_ptr<FossilDriver> MakeLineDriver(LineOpener open) {
    return std::make_unique<LineDriver>(std::move(open));
}

// ---------------------------------------------------------------------------
// Descriptor I/O shared by the descriptor lines.

namespace lineio {

ssize_t ReadFd(int fd, uint8_t* buf, size_t n) {
    for (;;) {
        const ssize_t r = read(fd, buf, n);
        if (r > 0) return r;
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
        return -1;
    }
}

ssize_t WriteFd(int fd, const uint8_t* buf, size_t n) {
    for (;;) {
        const ssize_t r = write(fd, buf, n);
        if (r >= 0) return r;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
        return -1;
    }
}

bool HungUp(int fd, short extra) {
    if (fd < 0) return true;
    pollfd p{fd, static_cast<short>(POLLIN | extra), 0};
    int n;
    while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL | extra)) != 0;
}

} // namespace lineio

bool PortIsStdio(int portArg) {
    const char* spec = TheSettings().PortSpec(portArg);
    return spec && std::strcmp(spec, "stdio") == 0;
}

void MarkPortAsCallerLine(int portArg) {
    const char* spec = TheSettings().PortSpec(portArg);
    int fd = -1;
    if (!spec) {
        const std::string dev = "/dev/ttyS" + std::to_string(portArg - 1);
        MarkCallerLinePath(dev.c_str());
    } else if (std::strcmp(spec, "stdio") == 0) {
        MarkCallerLine(STDIN_FILENO);
        MarkCallerLine(STDOUT_FILENO);
    } else if (std::strncmp(spec, "fd:", 3) == 0) {
        if (ParseFd(spec + 3, fd)) MarkCallerLine(fd);
    } else if (std::strncmp(spec, "telnet:", 7) != 0) {
        MarkCallerLinePath(spec); // a device (a listener's socket is marked once open)
    }
}
