// The BIOS services on Linux. On a virtual console the font goes into the
// console's character generator through the console font operation, with
// a CP437 Unicode map so that the characters the renderer writes find the
// door's patterns, and the keyboard repeat is set through the keyboard
// driver. Anywhere else only the cursor shape has an effect.
#include "platform/linux_bios.h"

#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstring>
#include <vector>

bool IsLinuxVt(int fd) {
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == 4 &&
        minor(st.st_rdev) >= 1 && minor(st.st_rdev) <= 63)
        return true;
    int mode = 0;
    return ioctl(fd, KDGETMODE, &mode) == 0;
}

LinuxBios::LinuxBios(Console* con, int tty_fd) : con_(con), fd_(tty_fd), vt_(IsLinuxVt(tty_fd)) {}

void LinuxBios::SetCursorShape(uint8_t ch, uint8_t cl) {
    if (con_) con_->scr.cursor_visible = CursorShapeVisible(ch, cl);
}

KeyRepeatMs KeyRepeatTiming(uint8_t bh, uint8_t bl) {
    // The PC keyboard's typematic period is (8 + A) * 2^B / 240 seconds for
    // rate code B:A (bits 4-3 and 2-0).
    int a = bl & 7, b = (bl >> 3) & 3;
    KeyRepeatMs t;
    t.delay = ((bh & 3) + 1) * 250;
    t.period = (8 + a) * (1 << b) * 1000 / 240;
    return t;
}

void LinuxBios::SetKeyRepeat(uint8_t bh, uint8_t bl) {
    if (!vt_) return;
    KeyRepeatMs t = KeyRepeatTiming(bh, bl);
    struct kbd_repeat rep {};
    rep.delay = t.delay;
    rep.period = t.period;
    ioctl(fd_, KDKBDREP, &rep); // refused without the right to: nothing to do then
}

unsigned BuildVtFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bh, const uint8_t* cur,
                     unsigned cur_w, unsigned cur_h, unsigned cur_count, uint8_t* out) {
    std::memset(out, 0, kVtFontBytes);
    if (bh > 32) bh = 32;
    unsigned end = static_cast<unsigned>(dx) + cx;
    if (end > 512) end = 512;
    unsigned count = end > 256 ? 512 : 256;
    if (cur && cur_w >= 1 && cur_w <= 32 && cur_h >= 1 && cur_h <= 32) {
        unsigned row_bytes = (cur_w + 7) / 8;
        unsigned rows = cur_h < bh ? cur_h : bh;
        unsigned n = cur_count < count ? cur_count : count;
        for (unsigned c = 0; c < n; c++) {
            if (c >= dx && c < end) continue;
            // The leftmost eight pixels of each row: the door's font is 8 wide.
            for (unsigned r = 0; r < rows; r++)
                out[c * 32 + r] = cur[(c * 32 + r) * row_bytes];
        }
    }
    for (unsigned c = dx; c < end; c++)
        std::memcpy(out + c * 32, font + (c - dx) * bh, bh);
    return count;
}

void LinuxBios::LoadFont(const uint8_t* font, uint16_t cx, uint16_t dx, uint8_t bl, uint8_t bh) {
    (void)bl; // one font block on a Linux console
    if (!vt_ || !font || bh == 0 || bh > 32 || cx == 0 || dx >= 512) return;

    // The present font, for the characters this call leaves as they are.
    std::vector<uint8_t> cur(512 * 32 * 4);
    struct console_font_op get {};
    get.op = KD_FONT_OP_GET;
    get.width = 32;
    get.height = 32;
    get.charcount = 512;
    get.data = cur.data();
    bool have_cur = ioctl(fd_, KDFONTOP, &get) == 0;

    std::vector<uint8_t> data(kVtFontBytes);
    unsigned count = BuildVtFont(font, cx, dx, bh, have_cur ? cur.data() : nullptr, get.width,
                                 get.height, get.charcount, data.data());
    struct console_font_op set {};
    set.op = KD_FONT_OP_SET;
    set.width = 8;
    set.height = bh;
    set.charcount = count;
    set.data = data.data();
    if (ioctl(fd_, KDFONTOP, &set) != 0) return;

    // The patterns now sit at their CP437 places; the renderer writes
    // Unicode, so the console must map each character back to its place.
    std::vector<unipair> pairs;
    pairs.reserve(260);
    for (int c = 1; c < 256; c++) {
        char32_t u = Cp437ToUnicode(static_cast<uint8_t>(c));
        if (u > 0xFFFF) continue;
        pairs.push_back({static_cast<unsigned short>(u), static_cast<unsigned short>(c)});
    }
    pairs.push_back({0x221A, 251});
    struct unimapinit init {};
    struct unimapdesc desc {};
    desc.entry_ct = static_cast<unsigned short>(pairs.size());
    desc.entries = pairs.data();
    if (ioctl(fd_, PIO_UNIMAPCLR, &init) == 0) ioctl(fd_, PIO_UNIMAP, &desc);
}
