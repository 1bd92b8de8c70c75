// The description pane on arbitrary description files and pointers. The
// input: one byte giving the number of entries (0-16), one byte the index
// under the bar (signed, so also outside the list), four bytes of DescPtr
// per entry (little-endian), and the rest is fdb1.txt of a scratch file
// database made once. The pane is drawn in AVATAR and in ANSI mode on a
// headless console with a recording line. Either way the cursor stays on
// the screen, nothing outside the pane changes, the local screen is the
// same in both modes, and the caller gets only the door's own codes around
// the text: no byte of the file ever acts as a terminal command.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "browse/showdesc.h"
#include "door/globals.h"
#include "platform/fossil_driver.h"
#include "platform/headless_console.h"
#include "tests/support/recording_fossil.h"

#include "fuzz/fuzz_common.h"

namespace {

using namespace fuzz;

const std::string& Scratch() {
    static const std::string dir = [] {
        const std::string made = MakeScratch("showdesc");
        const char* d = made.c_str();
        Check(mkdir((std::string(d) + "/txt").c_str(), 0700) == 0);
        return std::string(d);
    }();
    return dir;
}

bool InPane(int x, int y) {
    return x >= 32 && x < 77 && y >= 1 && y < 18;
} // 0-based

// The caller's stream in AVATAR mode: position (^V^H row col), colour
// (^V^A attr) and clear area (^V^L attr rows cols) and text bytes that no
// AVATAR terminal acts on.
void CheckAvatar(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        Check(b != 0x19 && b != 0x1B && b != 0x0C && b != 0x08 && b != 0x07 && b != 0x09);
        if (b != 0x16) continue;
        Check(i + 1 < s.size());
        uint8_t cmd = static_cast<uint8_t>(s[i + 1]);
        size_t args = cmd == 0x01 ? 1 : cmd == 0x08 ? 2 : cmd == 0x0C ? 3 : 99;
        Check(args != 99 && i + 1 + args < s.size() + 0);
        if (cmd == 0x08) {
            uint8_t row = static_cast<uint8_t>(s[i + 2]), col = static_cast<uint8_t>(s[i + 3]);
            Check(row >= 2 && row <= 18 && col == 33);
        }
        i += 1 + args;
    }
}

// In ANSI mode every ESC starts a cursor position on a pane row.
void CheckAnsi(const std::string& s) {
    for (size_t i = 0; i < s.size(); i++) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        Check(b != 0x07 && b != 0x08 && b != 0x09 && b != 0x0C);
        if (b != 0x1B) continue;
        int row = 0, col = 0;
        int used = 0;
        Check(std::sscanf(s.c_str() + i, "\x1b[%d;%dH%n", &row, &col, &used) == 2 && used > 0);
        Check(row >= 2 && row <= 18 && col == 33);
        i += static_cast<size_t>(used) - 1;
    }
}

void Fill(Screen& scr) {
    for (int y = 0; y < Screen::H; y++)
        for (int x = 0; x < Screen::W; x++)
            scr.at(x, y) = Cell{static_cast<uint8_t>('a' + (x + y) % 26), 0x4F};
    scr.attr = 10;
    scr.gotoxy(1, 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& dir = Scratch();
    const int free_fd = LowestFreeFd(); // at each input: see fuzz_common.h
    if (size < 2) return 0;
    int nent = data[0] % 17;
    int index = static_cast<int8_t>(data[1]);
    size_t off = 2;
    static FileEntry files[MAX_FILES];
    std::memset(files, 0, sizeof files);
    int count = 0;
    for (; count < nent && off + 4 <= size; count++, off += 4) {
        files[count].DescPtr = static_cast<int32_t>(static_cast<uint32_t>(data[off]) |
                                                    (static_cast<uint32_t>(data[off + 1]) << 8) |
                                                    (static_cast<uint32_t>(data[off + 2]) << 16) |
                                                    (static_cast<uint32_t>(data[off + 3]) << 24));
        std::snprintf(files[count].Name, sizeof files[count].Name, "F%d.ZIP", count);
    }
    {
        FILE* f = std::fopen((dir + "/txt/fdb1.txt").c_str(), "wb");
        Check(f != nullptr);
        if (size > off) Check(std::fwrite(data + off, 1, size - off, f) == size - off);
        Check(std::fclose(f) == 0);
    }

    static HeadlessConsole con;
    static RecordingFossil line;
    SetConsole(&con);
    SetFossil(&line);
    Screen shown[2];
    for (int mode = 0; mode < 2; mode++) {
        ResetVisit();
        PORT = 0;
        AVT_MODE = mode == 0 ? 2 : 0;
        Fill(con.scr);
        line.calls.clear();
        line.sent.clear();
        Check(ShowDesc(index, files, count, dir.c_str()) == 0);
        const Screen& s = con.scr;
        Check(s.cx >= 1 && s.cx <= Screen::W && s.cy >= 1 && s.cy <= Screen::H);
        for (int y = 0; y < Screen::H; y++)
            for (int x = 0; x < Screen::W; x++)
                if (!InPane(x, y))
                    Check(s.at(x, y) == (Cell{static_cast<uint8_t>('a' + (x + y) % 26), 0x4F}));
                else
                    Check(s.at(x, y).attr == 10);
        if (mode == 0)
            CheckAvatar(line.sent);
        else
            CheckAnsi(line.sent);
        // The blanking is flushed to the caller before the text.
        Check(line.count(fossil::kFlushOutput) == 1);
        shown[mode] = s;
    }
    Check(shown[0] == shown[1]);
    Check(LowestFreeFd() == free_fd);
    return 0;
}
