// The real FOSSIL driver on Linux, common part: which line a port is (the
// QRIX_PORT<n> variable), the transmit and receive buffers, the telnet
// codec on socket lines, carrier, and the interrupt 14h functions on top of
// them. The kinds of line themselves live in platform/line_*.cpp.
//
// Output collects in the transmit buffer and leaves in a few writes: when the
// buffer fills, on flush (08h), on deinit (05h), on a status request (03h)
// and whenever the door waits for input (Idle). Once carrier is lost or a
// stop signal came, every byte is taken and dropped, so a caller who has gone
// can never hold the door.
//
// A caller who stops reading is a caller gone: output held up with no byte
// moving on the line either way (the caller neither took one nor sent one)
// for QRIX_IDLE_SECONDS, or kHeldUpMs without that setting, counts as carrier
// lost. After the operator's Esc the bound is one second. Waits sleep on the
// descriptors with no time-out of their own unless something is due: held-up
// output, or carrier detect on modem lines, which no descriptor signals.
#include "platform/line_driver.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
// Waits look at the modem lines this often on lines whose carrier loss does
// not wake them.
constexpr int kCarrierPollMs = 100;
// Output held up this long, nothing moving either way, is a caller gone
// (when QRIX_IDLE_SECONDS does not say otherwise).
constexpr long long kHeldUpMs = 120000;
// The same after the operator ended the visit.
constexpr long long kHeldUpEndedMs = 1000;
// The operator's keys are read during a hold-up once it has lasted this
// long: shorter ones are a slow line's own pace, and the keys belong to the
// door's key loop.
constexpr long long kWatchOperatorAfterMs = 1000;
constexpr int kTelnetWaitDefaultS = 300;

// The shorter of two poll time-outs, -1 being none.
int Sooner(int ms, long long other) {
    if (other < 0) return ms;
    if (other > INT32_MAX) other = INT32_MAX;
    return ms < 0 || other < ms ? static_cast<int>(other) : ms;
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

// The bytes the system still holds for the line: TIOCOUTQ on a serial line,
// the same request (SIOCOUTQ) on a socket; -1 where it cannot say: a pty's
// queue is the reader's side, invisible here, and a pipe has none to ask.
long QueuedOnLine(int fd) {
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    // Unix 98 pty slaves (majors 136-143).
    if (S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143) return -1;
    if (!S_ISCHR(st.st_mode) && !S_ISSOCK(st.st_mode)) return -1;
    int n = 0;
    if (ioctl(fd, TIOCOUTQ, &n) != 0) return -1;
    return n;
}

class LineDriver : public FossilDriver {
  public:
    LineDriver(LineOpener open, long long held_up_ms)
        : open_(std::move(open)), held_up_default_ms_(held_up_ms) {}
    ~LineDriver() override { Close(); }

    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override;
    void Idle(int extra_fd, int timeout_ms) override;
    void WatchOperator(int (*key_fd)(), void (*take_keys)()) override {
        op_fd_ = key_fd;
        op_keys_ = take_keys;
    }
    void OperatorEnded() override { operator_ended_ = true; }
    DriverCounters counters() const override { return c_; }
    long OutputQueued() const override;

  private:
    bool Open(uint16_t dx);
    void Close();
    bool Gone() const { return lost_ || StopRequested(); }
    void CheckCarrier();
    size_t TxPending() const { return tx_len_ - tx_head_; }
    void DropOutput() {
        tx_head_ = tx_len_ = 0;
        held_since_ = 0;
    }
    // How long the output has been held up with nothing moving on the line,
    // 0 when it is not held up; what is left of its bound; the bound passed
    // is carrier lost.
    long long HeldMs() const;
    long long HeldLeftMs() const;
    void CheckHeld();
    int CarrierPoll() const { return line_->CarrierSignalled() ? -1 : kCarrierPollMs; }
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
    const long long held_up_default_ms_;
    long long held_up_ms_ = kHeldUpMs;
    long long last_move_ = 0;  // the last byte in or out, ms
    long long held_since_ = 0; // output first left waiting, ms; 0 none
    bool operator_ended_ = false;
    int (*op_fd_)() = nullptr;
    void (*op_keys_)() = nullptr;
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
    const long idle_s = TheSettings().idle_seconds;
    held_up_ms_ = idle_s > 0 ? idle_s * 1000LL : held_up_default_ms_;
    last_move_ = NowMs();
    held_since_ = 0;
    operator_ended_ = false;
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

long long LineDriver::HeldMs() const {
    if (held_since_ == 0) return 0;
    const long long since = held_since_ > last_move_ ? held_since_ : last_move_;
    const long long ms = NowMs() - since;
    return ms > 0 ? ms : 0;
}

long long LineDriver::HeldLeftMs() const {
    if (held_since_ == 0) return -1;
    const long long left = (operator_ended_ ? kHeldUpEndedMs : held_up_ms_) - HeldMs();
    return left > 1 ? left : 1;
}

void LineDriver::CheckHeld() {
    if (lost_ || held_since_ == 0) return;
    if (HeldMs() < (operator_ended_ ? kHeldUpEndedMs : held_up_ms_)) return;
    lost_ = true; // the caller takes nothing and says nothing: gone
    DropOutput();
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
    if (r > 0) last_move_ = NowMs();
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
        DropOutput();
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
        DropOutput();
        return moved;
    }
    if (moved) last_move_ = NowMs();
    if (tx_head_ == tx_len_)
        DropOutput();
    else if (held_since_ == 0)
        held_since_ = NowMs();
    return moved;
}

// Sleeps until the line can take output, the caller sends, it hangs up, a
// stop signal comes, the operator types during a long hold-up, the hold-up
// reaches its bound, or ms have passed (-1: no bound of the caller's).
void LineDriver::WaitWritable(int ms) {
    CheckHeld();
    if (Gone()) return;
    ms = Sooner(ms, HeldLeftMs());
    ms = Sooner(ms, CarrierPoll());
    pollfd p[4];
    int n = 0;
    const int out_at = n;
    p[n++] = {line_->out_fd(), POLLOUT, 0};
    int in_at = -1;
    // What the caller sends meanwhile is read (while there is room for it):
    // a caller who types is still there.
    if (rx_count_ < kRxCap) {
        if (line_->in_fd() == line_->out_fd()) {
            in_at = out_at;
            p[out_at].events |= POLLIN;
        } else {
            in_at = n;
            p[n++] = {line_->in_fd(), POLLIN, 0};
        }
    }
    int op_at = -1;
    if (op_fd_ && op_keys_) {
        const long long held = HeldMs();
        const int fd = op_fd_();
        if (held >= kWatchOperatorAfterMs && fd >= 0) {
            op_at = n;
            p[n++] = {fd, POLLIN, 0};
        } else if (fd >= 0) {
            ms = Sooner(ms, kWatchOperatorAfterMs - held);
        }
    }
    if (StopFd() >= 0) p[n++] = {StopFd(), POLLIN, 0};
    const int r = poll(p, static_cast<nfds_t>(n), ms);
    if (r > 0) {
        if (in_at >= 0 && (p[in_at].revents & POLLIN)) Fill();
        const short out = p[out_at].revents;
        if ((out & (POLLHUP | POLLERR | POLLNVAL)) && !(out & POLLOUT)) lost_ = true;
        if (op_at >= 0 && p[op_at].revents) op_keys_();
    }
    CheckCarrier();
    CheckHeld();
}

// Waits until everything buffered has left, the line is gone, a stop came,
// or the output was held up for its bound.
void LineDriver::FlushWait() {
    while (TxPending() > 0) {
        if (Gone()) {
            DropOutput();
            return;
        }
        Drain();
        if (TxPending() == 0) return;
        WaitWritable(-1);
    }
}

uint16_t LineDriver::Status() {
    // Whoever asks for the status is polling the line (the key loop, the
    // start screen's pause): what was sent so far goes out now, or a caller
    // could sit before a half-drawn screen while the door waits.
    if (TxPending() > 0) Drain();
    CheckCarrier();
    CheckHeld();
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
        CheckHeld();
        if (lost_) return 0x8000;
        Drain(); // whatever the caller should see before answering
        pollfd p[2] = {{line_->in_fd(), POLLIN, 0}, {StopFd(), POLLIN, 0}};
        int n = poll(p, StopFd() >= 0 ? 2 : 1, Sooner(CarrierPoll(), HeldLeftMs()));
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

long LineDriver::OutputQueued() const {
    if (!line_) return 0;
    const long q = QueuedOnLine(line_->out_fd());
    return q < 0 ? -1 : q + static_cast<long>(TxPending());
}

void LineDriver::Idle(int extra_fd, int timeout_ms) {
    if (line_) {
        Drain();
        CheckHeld();
        // A line gone is news for the key loop: no sleeping on it.
        if (Gone()) return;
    }
    if (rx_count_ > 0) return;
    pollfd p[4];
    int n = 0;
    int line_at = -1, out_at = -1;
    const bool watch_line = line_ != nullptr;
    if (watch_line) {
        line_at = n;
        p[n++] = {line_->in_fd(), POLLIN, 0};
        const short out = TxPending() > 0 ? POLLOUT : 0;
        if (line_->out_fd() == line_->in_fd()) {
            p[line_at].events |= out;
        } else {
            // Asked for nothing while there is nothing to send: a hang-up or
            // error of the output still shows.
            out_at = n;
            p[n++] = {line_->out_fd(), out, 0};
        }
        timeout_ms = Sooner(timeout_ms, HeldLeftMs());
        timeout_ms = Sooner(timeout_ms, CarrierPoll());
    }
    if (extra_fd >= 0) p[n++] = {extra_fd, POLLIN, 0};
    if (!StopRequested() && StopFd() >= 0) p[n++] = {StopFd(), POLLIN, 0};
    const int r = poll(p, static_cast<nfds_t>(n), timeout_ms);
    if (!watch_line) return;
    if (r > 0) {
        const short ev = p[line_at].revents;
        if (ev & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            Fill();
            if (rx_count_ == 0 && !(ev & POLLIN) && (ev & (POLLHUP | POLLERR | POLLNVAL)))
                lost_ = true;
        }
        if (out_at >= 0 && (p[out_at].revents & (POLLHUP | POLLERR | POLLNVAL)) &&
            !(p[out_at].revents & POLLOUT))
            lost_ = true;
    }
    if (TxPending() > 0) Drain();
    CheckHeld();
}

} // namespace

std::unique_ptr<FossilDriver> MakeLineDriver() {
    return MakeLineDriver(OpenNamedLine);
}

long long LineHeldUpMs() {
    return kHeldUpMs;
}

std::unique_ptr<FossilDriver> MakeLineDriver(LineOpener open, long long held_up_ms) {
    if (!open) open = OpenNamedLine;
    return std::make_unique<LineDriver>(std::move(open), held_up_ms > 0 ? held_up_ms : kHeldUpMs);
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
