// The real line driver on a pty (a serial line) and on a socket pair (a
// telnet line), driven by arbitrary steps: the caller writes bytes in any
// splits, the door asks for status, peeks, receives, sends, flushes, purges,
// waits, and the caller hangs up at any point. Checked: no call blocks; the
// bytes the door receives on the pty are the caller's, in order, and the
// caller's side gets the door's bytes in order (0FFh doubled on telnet);
// once the caller has hung up the very next status says so, whatever input
// is still waiting; after that nothing is sent and a receive never waits;
// no descriptor is left open.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/settings.h"
#include "platform/fossil_driver.h"
#include "platform/stop.h"
#include "platform/line_driver.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

constexpr uint8_t kRecv = 0x02, kStatus = 0x03, kInit = 0x04, kDeinit = 0x05, kFlush = 0x08,
                  kPurge = 0x0A, kSend = 0x0B, kPeek = 0x0C, kFlow = 0x0F;

// What is waiting on the caller's side, appended to out.
void Take(int fd, std::string& out) {
    if (fd < 0) return;
    char buf[4096];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r <= 0) return;
        out.append(buf, static_cast<size_t>(r));
    }
}

bool IsPrefix(const std::string& a, const std::string& b) {
    return a.size() <= b.size() && b.compare(0, a.size(), a) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        signal(SIGPIPE, SIG_IGN);
        StopFd(); // the stop pipe stays for the process
        return true;
    }();
    (void)ready;
    // Measured for each input: libFuzzer's own symbolizer may take
    // descriptors between inputs.
    const int free_fd = LowestFreeFd();
    if (size < 1) return 0;
    const bool pty = data[0] & 1;
    int caller = -1, door = -1;
    if (pty) {
        caller = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        Check(caller >= 0 && grantpt(caller) == 0 && unlockpt(caller) == 0);
        setenv("QRIX_PORT1", ptsname(caller), 1);
    } else {
        int sv[2];
        Check(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) == 0);
        caller = sv[1];
        door = sv[0];
        setenv("QRIX_PORT1", ("fd:" + std::to_string(door)).c_str(), 1);
    }
    SetSettings(ReadSettings(0, nullptr));
    fcntl(caller, F_SETFL, O_NONBLOCK);
    {
        std::unique_ptr<FossilDriver> d = MakeLineDriver();
        Check(d->Int14(kInit, 0, 0) == fossil::kSignature);
        std::string typed, received, sent, got;
        bool hung = false, purged = false;
        size_t budget = 2048; // bytes the door may send: the pty's buffer holds them
        for (size_t i = 1; i < size; i++) {
            const uint8_t op = data[i];
            switch (op % 10) {
            case 0: { // the caller types the next bytes of the input
                const size_t n = i + 1 < size ? data[++i] % 64 : 0;
                std::string chunk(reinterpret_cast<const char*>(data) + i + 1,
                                  std::min(n, size - i - 1));
                i += chunk.size();
                if (!hung && !chunk.empty()) {
                    ssize_t w = write(caller, chunk.data(), chunk.size());
                    if (w > 0) typed.append(chunk, 0, static_cast<size_t>(w));
                }
                break;
            }
            case 1: {
                const uint16_t st = d->Int14(kStatus, 0, 0);
                if (hung) Check(!(st & fossil::kStatusCarrier));
                break;
            }
            case 2:
            case 3: {
                // Receive only what is there, or once the line is gone.
                const bool there = d->Int14(kPeek, 0, 0) != 0xFFFF;
                if (there || hung) {
                    const uint16_t ax = d->Int14(kRecv, 0, 0);
                    if (!(ax & 0x8000))
                        received += static_cast<char>(ax & 0xFF);
                    else
                        Check(!there);
                }
                break;
            }
            case 4:
            case 5:
                if (budget > 0) {
                    budget--;
                    Check(d->Int14(kSend, op, 0) == 1);
                    if (!hung) sent += static_cast<char>(op);
                }
                break;
            case 6:
                d->Int14(kFlush, 0, 0);
                break;
            case 7:
                d->Int14(kPurge, 0, 0);
                purged = true;
                break;
            case 8:
                d->Idle(-1, 0);
                break;
            case 9:
                if (op & 0x10) {
                    // Hardware flow only: XON/XOFF would let the caller's
                    // bytes stop the door's output, as they are meant to.
                    d->Int14(kFlow, op & 0x02, 0);
                } else if (!hung) { // the caller hangs up
                    Take(caller, got);
                    close(caller);
                    caller = -1;
                    hung = true;
                    Check(!(d->Int14(kStatus, 0, 0) & fossil::kStatusCarrier));
                }
                break;
            }
            Take(caller, got);
        }
        if (!hung) {
            d->Int14(kFlush, 0, 0);
            Take(caller, got);
            // What left for the caller, in order.
            std::string want;
            for (char c : sent) {
                want += c;
                if (!pty && static_cast<uint8_t>(c) == 0xFF) want += c;
            }
            if (pty) {
                Check(got == want);
            } else {
                // Telnet answers to the caller's negotiation come in between.
                size_t k = 0;
                for (size_t j = 0; j < got.size() && k < want.size(); j++)
                    if (got[j] == want[k]) k++;
                Check(k == want.size());
            }
        }
        // The caller's bytes, in order, on the serial line.
        if (pty && !purged) Check(IsPrefix(received, typed));
        d->Int14(kDeinit, 0, 0);
    }
    if (caller >= 0) close(caller);
    if (door >= 0) close(door);
    unsetenv("QRIX_PORT1");
    Check(LowestFreeFd() == free_fd);
    return 0;
}
