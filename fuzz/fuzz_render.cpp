// The operator's renderer on arbitrary screens: the real console on a pty
// whose terminal is not UTF-8 (LC_ALL=C, an xterm), fed screens whose cells
// are the input's bytes (character and attribute) and presented one after
// the other, so that every change is drawn too. Checked: the terminal gets
// 7-bit bytes only (ASCII and its own line-drawing set), never an 8-bit
// control.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/settings.h"
#include "platform/console.h"
#include "platform/term_console.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

struct Terminal {
    int master = -1;
    std::unique_ptr<Console> con;
    Terminal() {
        int slave = -1;
        winsize ws{25, 80, 0, 0};
        Check(openpty(&master, &slave, nullptr, nullptr, &ws) == 0);
        setenv("QRIX_CONSOLE", ttyname(slave), 1);
        setenv("TERM", "xterm", 1);
        setenv("LC_ALL", "C", 1);
        SetSettings(ReadSettings(0, nullptr));
        // The terminal's side reads all the time, as a terminal does, so
        // that the renderer never waits on a full pty; each byte is checked
        // as it comes.
        std::thread([m = master] {
            char buf[8192];
            for (;;) {
                pollfd p{m, POLLIN, 0};
                if (poll(&p, 1, -1) <= 0) continue;
                ssize_t r = read(m, buf, sizeof buf);
                for (ssize_t i = 0; i < r; i++)
                    Check(static_cast<unsigned char>(buf[i]) < 0x80);
            }
        }).detach();
        con = MakeLocalConsole(true);
        Check(con->has_terminal());
        close(slave);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Terminal* t = new Terminal; // one terminal session per process
    Console& con = *t->con;
    size_t at = 0;
    // Screens of up to 2000 cells each, two bytes a cell.
    while (at < size) {
        for (int i = 0; i < Screen::W * Screen::H && at + 1 < size; i++, at += 2)
            con.scr.at(i % Screen::W, i / Screen::W) = Cell{data[at], data[at + 1]};
        if (at + 1 >= size) at = size;
        con.scr.gotoxy(1 + (size % Screen::W), 1 + (size % Screen::H));
        con.present();
    }
    return 0;
}
