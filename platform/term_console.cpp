// The operator's terminal (ncursesw): the renderer that shows the screen model
// and the decoder that turns the terminal's keys into PC key codes. This is
// the only file that knows about curses; everything else sees a Console.
//
// The renderer draws only in present(), which the door calls when it waits
// for a key, at a pause and at the end, and only the cells that changed
// since the last present. The terminal is put back on every way out: the
// normal shutdown() through endwin(), and RestoreTerminalOnExit() for exit
// paths and fatal signals, which uses only write() and tcsetattr().
#include "platform/term_console.h"

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include "platform/caller_line.h"
#include "platform/headless_console.h"
#include "platform/keys.h"
#include "platform/notes.h"
#include "platform/settings.h"
#include "platform/stop.h"

// Function forms only: the macro forms (clear, getch, refresh...) would
// collide with the screen model's and the console's own member names.
#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

// ---------------------------------------------------------------------------
// CP437 <-> Unicode for keys and for the plain-text dump.

struct Utf8Glyph {
    char b[4];
    uint8_t n;
};
Utf8Glyph g_utf8[256];
bool g_utf8_ready = false;
// Whether the operator's terminal reads UTF-8; without it the dump is ASCII.
bool g_utf8_term = true;
Utf8Glyph g_ascii[256];

char StandInForAscii(uint8_t c);

void PrepareUtf8() {
    if (g_utf8_ready) return;
    for (int c = 0; c < 256; c++) {
        g_ascii[c].b[0] = StandInForAscii(static_cast<uint8_t>(c));
        g_ascii[c].n = 1;
        const std::string s = Cp437ToUtf8(static_cast<uint8_t>(c));
        if (c < 32 || s.empty() || s.size() > 4) { // the dump stays plain text
            g_utf8[c].b[0] = ' ';
            g_utf8[c].n = 1;
        } else {
            for (size_t i = 0; i < s.size(); i++)
                g_utf8[c].b[i] = s[i];
            g_utf8[c].n = static_cast<uint8_t>(s.size());
        }
    }
    g_utf8_ready = true;
}

// ---------------------------------------------------------------------------
// Terminal state kept for the exit paths that cannot use curses.

constexpr size_t kExitSeqMax = 256;
struct ExitState {
    int fd = -1;
    bool saved_termios = false;
    struct termios termios {};
    char exit_seq[kExitSeqMax] = {};
    size_t exit_len = 0;
    bool newline_before_dump = false;
    const Screen* screen = nullptr; // the model to leave readable
    volatile sig_atomic_t armed = 0;
};
ExitState g_exit;

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Appends a terminfo string without its padding marks ("$<5>"), which only
// tputs understands.
void AppendCap(const char* cap) {
    char* s = tigetstr(const_cast<char*>(cap));
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return;
    for (const char* p = s; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* q = std::strchr(p, '>');
            if (q) {
                p = q + 1;
                continue;
            }
        }
        if (g_exit.exit_len + 1 >= kExitSeqMax) return;
        g_exit.exit_seq[g_exit.exit_len++] = *p++;
    }
}

bool HasCap(const char* cap) {
    char* s = tigetstr(const_cast<char*>(cap));
    return s != nullptr && s != reinterpret_cast<char*>(-1) && *s;
}

// The screen's text rows as plain UTF-8: leading and trailing blank rows
// left out, trailing blanks of each row dropped, a run of blank rows inside
// shown as one empty line. Uses only write(), for the signal path.
void DumpScreen(int fd, const Screen& s) {
    PrepareUtf8();
    int first = -1, last = -1;
    int len[Screen::H];
    for (int y = 0; y < Screen::H; y++) {
        int n = Screen::W;
        while (n > 0 && (s.cells[y][n - 1].ch == ' ' || s.cells[y][n - 1].ch == 0 ||
                         s.cells[y][n - 1].ch == 255))
            n--;
        len[y] = n;
        if (n > 0) {
            if (first < 0) first = y;
            last = y;
        }
    }
    if (first < 0) return;
    bool gap = false;
    for (int y = first; y <= last; y++) {
        if (len[y] == 0) {
            gap = true;
            continue;
        }
        if (gap) WriteAll(fd, "\n", 1);
        gap = false;
        char buf[Screen::W * 4 + 2];
        size_t n = 0;
        for (int x = 0; x < len[y]; x++) {
            const uint8_t ch = s.cells[y][x].ch;
            const Utf8Glyph& g = g_utf8_term ? g_utf8[ch] : g_ascii[ch];
            std::memcpy(buf + n, g.b, g.n);
            n += g.n;
        }
        buf[n++] = '\n';
        WriteAll(fd, buf, n);
    }
}

// ---------------------------------------------------------------------------
// Colours: PC colour numbers in curses' order.

constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// ---------------------------------------------------------------------------
// Keys: curses key codes to PC scan codes.

int ScanCodeOf(int key) {
    switch (key) {
    case KEY_HOME:
    case KEY_A1:
        return kKeyHome;
    case KEY_UP:
        return kKeyUp;
    case KEY_PPAGE:
    case KEY_A3:
        return kKeyPgUp;
    case KEY_LEFT:
        return kKeyLeft;
    case KEY_B2:
        return kKeyCentre;
    case KEY_RIGHT:
        return kKeyRight;
    case KEY_END:
    case KEY_C1:
        return kKeyEnd;
    case KEY_DOWN:
        return kKeyDown;
    case KEY_NPAGE:
    case KEY_C3:
        return kKeyPgDn;
    case KEY_IC:
        return kKeyInsert;
    case KEY_DC:
        return kKeyDelete;
    case KEY_BTAB:
        return kKeyBackTab;
    default:
        break;
    }
    if (key >= KEY_F(1) && key <= KEY_F(10)) return kKeyF1 + (key - KEY_F(1));
    if (key == KEY_F(11)) return kKeyF11;
    if (key == KEY_F(12)) return kKeyF12;
    return -1;
}

// Sequences that terminals send for the keys above whatever their terminfo
// entry says: the door may run with a fallback entry ("ansi") on a terminal
// that sends xterm's or the Linux console's codes, in either cursor mode.
struct ExtraKey {
    const char* seq;
    int key;
};
const ExtraKey kExtraKeys[] = {
    {"\033[A", KEY_UP},      {"\033OA", KEY_UP},      {"\033[B", KEY_DOWN},
    {"\033OB", KEY_DOWN},    {"\033[C", KEY_RIGHT},   {"\033OC", KEY_RIGHT},
    {"\033[D", KEY_LEFT},    {"\033OD", KEY_LEFT},    {"\033[H", KEY_HOME},
    {"\033OH", KEY_HOME},    {"\033[1~", KEY_HOME},   {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},     {"\033OF", KEY_END},     {"\033[4~", KEY_END},
    {"\033[8~", KEY_END},    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
    {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},     {"\033[E", KEY_B2},
    {"\033OE", KEY_B2},      {"\033[G", KEY_B2},      {"\033[Z", KEY_BTAB},
    {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},    {"\033OR", KEY_F(3)},
    {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)},
    {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},  {"\033[[A", KEY_F(1)},
    {"\033[[B", KEY_F(2)},   {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},
    {"\033[18~", KEY_F(7)},  {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},
    {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
};

// ---------------------------------------------------------------------------

// The operator's character type. True when it is UTF-8: then the CP437
// glyphs go out as Unicode. Any other terminal gets only ASCII and its own
// line-drawing set, since UTF-8 there would be read as 8-bit controls (the
// second byte of many glyphs is CSI).
bool OperatorCtypeIsUtf8() {
    if (!std::setlocale(LC_CTYPE, "")) std::setlocale(LC_CTYPE, "C");
    const char* cs = nl_langinfo(CODESET);
    return cs && std::strcmp(cs, "UTF-8") == 0;
}

// What a terminal that is not UTF-8 shows for a CP437 glyph: a key of the
// line-drawing set (as curses' acs_map names them, with the same glyph's
// ASCII form for a terminal without it), or a plain ASCII character.
struct StandIn {
    char acs;   // 0: none
    char ascii; // always printable ASCII
};

StandIn StandInFor(uint8_t c) {
    if (c >= 0x20 && c < 0x7F) return {0, static_cast<char>(c)};
    switch (c) {
    // single and double lines alike
    case 0xB3:
    case 0xBA:
        return {'x', '|'};
    case 0xC4:
    case 0xCD:
        return {'q', '-'};
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
        return {'l', '+'};
    case 0xBF:
    case 0xBB:
    case 0xB7:
    case 0xB8:
        return {'k', '+'};
    case 0xC0:
    case 0xC8:
    case 0xD3:
    case 0xD4:
    case 0x1C:
        return {'m', '+'};
    case 0xD9:
    case 0xBC:
    case 0xBD:
    case 0xBE:
        return {'j', '+'};
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
        return {'t', '+'};
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
        return {'u', '+'};
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
        return {'v', '+'};
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
        return {'w', '+'};
    case 0xC5:
    case 0xCE:
    case 0xD7:
    case 0xD8:
        return {'n', '+'};
    // shades and blocks
    case 0xB0:
        return {'h', '#'};
    case 0xB1:
    case 0xB2:
        return {'a', '#'};
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
    case 0xFE:
        return {'0', '#'};
    // signs the set has
    case 0xF8:
        return {'f', 'o'};
    case 0xF1:
        return {'g', '+'};
    case 0x07:
    case 0xF9:
    case 0xFA:
        return {'~', '.'};
    case 0xF3:
        return {'y', '<'};
    case 0xF2:
        return {'z', '>'};
    case 0xE3:
        return {'{', 'n'};
    case 0x04:
        return {'`', '*'};
    case 0x10:
    case 0x1A:
        return {'+', '>'};
    case 0x11:
    case 0x1B:
        return {',', '<'};
    case 0x18:
    case 0x1E:
        return {'-', '^'};
    case 0x19:
    case 0x1F:
        return {'.', 'v'};
    default:
        break;
    }
    static const char kHigh[] = // 80h-AFh, E0h-FFh: the nearest ASCII
        "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"
        "aBGnSsutFOOd8fen=+><||/~o..vn2# ";
    if (c >= 0x80 && c <= 0xAF) return {0, kHigh[c - 0x80]};
    if (c >= 0xE0) return {0, kHigh[48 + (c - 0xE0)]};
    static const char kLow[] = " oov***.#oOoodd*><|!PS-|^v><+-"; // 00h-1Dh
    if (c < 0x1E) return {0, kLow[c]};
    return {0, c == 0x7F ? '^' : ' '};
}

char StandInForAscii(uint8_t c) {
    const char a = StandInFor(c).ascii;
    return c < 0x20 && a != ' ' ? ' ' : a; // the dump stays plain text
}

// The byte the terminal's line-drawing set sends for `key` (acsc), or -1
// when the terminal has no such entry.
int AcsByte(char key) {
    char* acsc = tigetstr(const_cast<char*>("acsc"));
    if (!acsc || acsc == reinterpret_cast<char*>(-1)) return -1;
    for (const char* p = acsc; p[0] && p[1]; p += 2)
        if (p[0] == key) return static_cast<unsigned char>(p[1]);
    return -1;
}

// Waits until fd (when not -1) is readable, a stop signal comes, or the
// time is up (-1: no time-out).
bool WaitReadable(int fd, int timeout_ms) {
    if (StopRequested() || timeout_ms == 0) return false;
    struct pollfd p[2];
    int n = 0;
    p[n++] = {fd, POLLIN, 0};
    int sfd = StopFd();
    if (sfd >= 0) p[n++] = {sfd, POLLIN, 0};
    int r = poll(p, static_cast<nfds_t>(n), timeout_ms); // a signal ends the wait too
    return r > 0 && (p[0].revents & POLLIN);
}

// No terminal: the model is kept, no key arrives, and a wait is a real wait
// (only a stop signal cuts it short).
class NoTerminalConsole : public HeadlessConsole {
  public:
    void wait_key(int timeout_ms) override {
        if (keys.empty()) WaitReadable(-1, timeout_ms);
    }
};

class TermConsole;
TermConsole* g_active = nullptr;

class TermConsole : public Console {
  public:
    // Takes ownership of fd.
    static std::unique_ptr<TermConsole> Open(int fd);
    ~TermConsole() override;

    bool has_terminal() const override { return sp_ != nullptr && !gone_; }
    int poll_key() override;
    void wait_key(int timeout_ms) override;
    int key_fd() const override { return sp_ && !gone_ ? fd_ : -1; }
    void present() override;
    void shutdown() override;

  private:
    TermConsole() = default;
    bool Start(const char* name);
    void SetupColours();
    attr_t AttrFor(uint8_t pc, short* pair) const;
    void DrawCell(int x, int y, const Cell& c);
    int Decode(int rc, wint_t wc);
    bool SkipUnknownSequence();
    bool HungUp() const;
    void LetGo();

    int fd_ = -1;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* sp_ = nullptr;
    bool colours_ = false;
    bool sixteen_ = false; // bright foregrounds as colours 8..15, not bold
    Screen last_;          // what the terminal shows
    bool full_ = true;     // redraw every cell at the next present
    int cursor_state_ = -1;
    int rows_ = 0, cols_ = 0;
    int queued_ = -1;   // a key read while waiting
    bool gone_ = false; // the terminal hung up: never read or written again
    bool utf8_ = true;  // the operator's terminal reads UTF-8
    // For a terminal that is not UTF-8: each glyph's cell, as curses draws it.
    chtype narrow_[256] = {};
    void PrepareNarrow();
};

std::unique_ptr<TermConsole> TermConsole::Open(int fd) {
    std::unique_ptr<TermConsole> tc(new TermConsole);
    tc->fd_ = fd;
    int ofd = dup(fd), ifd = dup(fd);
    if (ofd >= 0) fcntl(ofd, F_SETFD, FD_CLOEXEC);
    if (ifd >= 0) fcntl(ifd, F_SETFD, FD_CLOEXEC);
    tc->out_ = ofd >= 0 ? fdopen(ofd, "w") : nullptr;
    tc->in_ = ifd >= 0 ? fdopen(ifd, "r") : nullptr;
    if (!tc->out_ || !tc->in_) {
        if (!tc->out_ && ofd >= 0) close(ofd);
        if (!tc->in_ && ifd >= 0) close(ifd);
        return nullptr; // the destructor closes the rest
    }
    g_exit.saved_termios = tcgetattr(fd, &g_exit.termios) == 0;

    tc->utf8_ = OperatorCtypeIsUtf8();
    g_utf8_term = tc->utf8_;
    const auto& term = TheSettings().term;
    const char* env = term ? term->c_str() : nullptr;
    const char* names[] = {env && *env ? env : nullptr, "ansi", "vt100", "xterm"};
    for (const char* name : names)
        if (name && tc->Start(name)) return tc;
    return nullptr;
}

bool TermConsole::Start(const char* name) {
    SCREEN* sp = newterm(name, out_, in_);
    if (!sp) return false;
    set_term(sp);
    // A terminal that cannot place the cursor cannot show the screen.
    if (!HasCap("cup")) {
        endwin();
        delscreen(sp);
        if (g_exit.saved_termios) tcsetattr(fd_, TCSANOW, &g_exit.termios);
        return false;
    }
    sp_ = sp;
    raw(); // Ctrl-C, Ctrl-\ and Ctrl-Z arrive as keys, not as signals
    noecho();
    nonl(); // Enter arrives as CR
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    meta(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    set_escdelay(50);
    for (const ExtraKey& k : kExtraKeys)
        if (key_defined(k.seq) == 0) define_key(k.seq, k.key);
    SetupColours();
    if (!utf8_) PrepareNarrow();
    rows_ = LINES;
    cols_ = COLS;

    g_exit.fd = fd_;
    g_exit.exit_len = 0;
    g_exit.exit_seq[g_exit.exit_len++] = '\030'; // ends any half-sent sequence
    AppendCap("sgr0");
    AppendCap("op");
    AppendCap("cnorm");
    AppendCap("rmkx");
    AppendCap("rmcup");
    g_exit.newline_before_dump = !HasCap("rmcup");
    g_exit.screen = &scr;
    g_active = this;
    g_exit.armed = 1;
    HoldOperatorNotes();
    return true;
}

void TermConsole::SetupColours() {
    colours_ = has_colors();
    if (!colours_) return;
    start_color();
    sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 128;
    // Pair number (fg ^ 7) * 8 + bg puts light grey on black, the screen's
    // usual colours, at pair 0, which curses keeps for the default pair.
    int nfg = sixteen_ ? 16 : 8;
    for (int fg = 0; fg < nfg; fg++)
        for (int bg = 0; bg < 8; bg++) {
            int pair = (fg ^ 7) * 8 + bg;
            if (pair == 0 || pair >= COLOR_PAIRS) continue;
            short cf = kCursesColour[fg & 7];
            if (fg & 8) cf = static_cast<short>(cf + 8);
            init_pair(static_cast<short>(pair), cf, kCursesColour[bg]);
        }
}

attr_t TermConsole::AttrFor(uint8_t pc, short* pair) const {
    int fg = pc & 0x0F, bg = (pc >> 4) & 7;
    attr_t a = A_NORMAL;
    if (pc & 0x80) a |= A_BLINK;
    if (!colours_) {
        *pair = 0;
        if (fg & 8) a |= A_BOLD;
        if (bg != 0) a |= A_REVERSE;
        return a;
    }
    if (!sixteen_ && (fg & 8)) {
        a |= A_BOLD;
        fg &= 7;
    }
    int p = (fg ^ 7) * 8 + bg;
    *pair = static_cast<short>(p < COLOR_PAIRS ? p : 0);
    return a;
}

void TermConsole::PrepareNarrow() {
    for (int c = 0; c < 256; c++) {
        const StandIn si = StandInFor(static_cast<uint8_t>(c));
        narrow_[c] = static_cast<unsigned char>(si.ascii);
        if (!si.acs) continue;
        // The line-drawing glyph only where the terminal's set sends no
        // 8-bit control for it.
        const int b = AcsByte(si.acs);
        if (b >= 0 && !(b >= 0x80 && b <= 0x9F)) narrow_[c] = NCURSES_ACS(si.acs);
    }
}

void TermConsole::DrawCell(int x, int y, const Cell& c) {
    if (!utf8_) {
        short pair = 0;
        attr_t a = AttrFor(c.attr, &pair);
        mvwaddch(stdscr, y, x, narrow_[c.ch] | a | static_cast<chtype>(COLOR_PAIR(pair)));
        return;
    }
    wchar_t w[2] = {static_cast<wchar_t>(Cp437ToUnicode(c.ch)), 0};
    if (w[0] < 0x20 || wcwidth(w[0]) != 1) w[0] = L' ';
    short pair = 0;
    attr_t a = AttrFor(c.attr, &pair);
    cchar_t cc;
    setcchar(&cc, w, a, pair, nullptr);
    // The bottom-right cell reports an error (the cursor cannot move on)
    // although the cell is set.
    mvwadd_wch(stdscr, y, x, &cc);
}

void TermConsole::present() {
    if (!sp_ || gone_) return;
    set_term(sp_);
    struct winsize ws {};
    if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        (ws.ws_row != LINES || ws.ws_col != COLS))
        resize_term(ws.ws_row, ws.ws_col);
    if (LINES != rows_ || COLS != cols_) {
        rows_ = LINES;
        cols_ = COLS;
        full_ = true;
    }
    const int w = cols_ < Screen::W ? cols_ : Screen::W;
    // On a terminal smaller than the screen, the status line (the screen's
    // last row, the one that says how to quit) keeps the terminal's last
    // row and the row above it says what is not shown; the screen's upper
    // rows fill the rest. A terminal taller than the screen has the notice
    // below the status line.
    const bool small = rows_ < Screen::H || cols_ < Screen::W;
    const int notice_row = !small ? -1 : rows_ > Screen::H ? Screen::H : rows_ - 2;
    const int status_row = rows_ >= Screen::H ? Screen::H - 1 : rows_ - 1;
    const int h = !small || rows_ > Screen::H ? Screen::H - 1 : notice_row > 0 ? notice_row : 0;
    if (full_) {
        werase(stdscr);
        clearok(curscr, TRUE);
    }
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const Cell& c = scr.cells[y][x];
            if (full_ || !(c == last_.cells[y][x])) DrawCell(x, y, c);
        }
    for (int x = 0; x < w && status_row >= 0; x++) {
        const Cell& c = scr.cells[Screen::H - 1][x];
        if (full_ || !(c == last_.cells[Screen::H - 1][x])) DrawCell(x, status_row, c);
    }
    std::memcpy(last_.cells, scr.cells, sizeof last_.cells);
    full_ = false;
    if (small && notice_row >= 0) {
        // Drawn over the screen each time, cut to the terminal's width.
        char hidden[64] = "";
        if (h == Screen::H - 2)
            std::snprintf(hidden, sizeof hidden, "line %d", h + 1);
        else if (h < Screen::H - 1)
            std::snprintf(hidden, sizeof hidden, "lines %d-%d", h + 1, Screen::H - 1);
        if (w < Screen::W)
            std::snprintf(hidden + std::strlen(hidden), sizeof hidden - std::strlen(hidden),
                          "%scolumns %d-%d", hidden[0] ? ", " : "", w + 1, Screen::W);
        char note[160];
        std::snprintf(note, sizeof note,
                      "qrix: this terminal is %dx%d, the door needs 80x25: %s %s", cols_, rows_,
                      hidden, "not shown");
        char line[Screen::W + 1];
        std::snprintf(line, sizeof line, "%-*.*s", w, w, note);
        wattr_set(stdscr, A_REVERSE, 0, nullptr);
        mvwaddnstr(stdscr, notice_row, 0, line, w);
        wattr_set(stdscr, A_NORMAL, 0, nullptr);
    }

    int vis = scr.cursor_visible ? 1 : 0;
    if (vis != cursor_state_) {
        curs_set(vis);
        cursor_state_ = vis;
    }
    int cx = scr.cx - 1, cy = scr.cy - 1;
    if (cx >= w) cx = w - 1;
    if (cy == Screen::H - 1)
        cy = status_row;
    else if (cy >= h)
        cy = h - 1;
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    wmove(stdscr, cy, cx);
    wrefresh(stdscr);
}

int TermConsole::Decode(int rc, wint_t wc) {
    if (rc == KEY_CODE_YES) {
        int k = static_cast<int>(wc);
        if (k == KEY_RESIZE) {
            full_ = true;
            return -1;
        }
        if (k == KEY_ENTER) return kKeyEnter;
        if (k == KEY_BACKSPACE) return kKeyBackspace;
        int scan = ScanCodeOf(k);
        return scan < 0 ? -1 : kExtended | scan;
    }
    if (rc != OK) return -1;
    if (wc == 0) return -1;              // would read as the start of an extended key
    if (wc == 127) return kKeyBackspace; // the Backspace key of most terminals
    return Cp437FromUnicode(static_cast<char32_t>(wc));
}

int TermConsole::poll_key() {
    if (queued_ >= 0) {
        int k = queued_;
        queued_ = -1;
        return k;
    }
    if (!sp_ || gone_) return -1;
    set_term(sp_);
    for (;;) {
        wint_t wc = 0;
        int rc = wget_wch(stdscr, &wc);
        if (rc == ERR) {
            // Nothing to read, or nothing ever again: a terminal that hung
            // up reads as nothing and its descriptor as always ready.
            if (HungUp()) LetGo();
            return -1;
        }
        int k = Decode(rc, wc);
        if (k == kKeyEsc && SkipUnknownSequence()) continue;
        if (k >= 0) return k;
    }
}

// curses hands over an ESC by itself when the bytes after it are no key it
// knows: Alt with a letter (ESC x), or a sequence of a key without a
// meaning here. Those bytes are already there; they are read up to the end
// of the sequence and dropped, so that only the Esc key reads as Esc.
// Returns false for a lone ESC (nothing after it).
bool TermConsole::SkipUnknownSequence() {
    wint_t wc = 0;
    if (wget_wch(stdscr, &wc) == ERR) return false;
    if (wc == L'[') {
        // Parameters and intermediates (20h-3Fh) up to the final byte.
        for (int i = 0; i < 64; i++) {
            int rc = wget_wch(stdscr, &wc);
            if (rc == ERR || rc == KEY_CODE_YES) break;
            if (wc < 0x20 || wc > 0x3F) break;
        }
    } else if (wc == L'O') {
        wget_wch(stdscr, &wc);
    }
    return true;
}

bool TermConsole::HungUp() const {
    pollfd p{fd_, POLLIN, 0};
    int n;
    while ((n = poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return n > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The operator's terminal went away (its window closed, the connection to it
// dropped): the visit goes on without it, and it is neither read nor written
// again, not even to put it back at the end. Failure lines go to standard
// error from now on.
void TermConsole::LetGo() {
    gone_ = true;
    g_exit.armed = 0;
    g_exit.fd = -1;
    g_exit.screen = nullptr;
    ReleaseOperatorNotes(STDERR_FILENO);
}

void TermConsole::wait_key(int timeout_ms) {
    if (queued_ >= 0) return;
    if (!sp_ || gone_) { // after shutdown or a hang-up: no key can come
        WaitReadable(-1, timeout_ms);
        return;
    }
    // curses may already hold bytes it read ahead (the rest of an escape
    // that turned out to be no key), which the descriptor does not show.
    queued_ = poll_key();
    if (queued_ >= 0 || timeout_ms <= 0) return;
    WaitReadable(fd_, timeout_ms);
}

void TermConsole::shutdown() {
    if (!sp_) return;
    if (gone_) {
        // Nothing to put back on a terminal that is gone; curses' memory
        // only.
        delscreen(sp_);
        sp_ = nullptr;
        if (g_active == this) g_active = nullptr;
        return;
    }
    present();
    g_exit.armed = 0;
    set_term(sp_);
    endwin();
    if (g_exit.saved_termios) tcsetattr(fd_, TCSADRAIN, &g_exit.termios);
    if (g_exit.newline_before_dump) WriteAll(fd_, "\r\n", 2);
    DumpScreen(fd_, scr);
    ReleaseOperatorNotes(fd_);
    delscreen(sp_);
    sp_ = nullptr;
    g_exit.screen = nullptr;
    g_exit.fd = -1;
    if (g_active == this) g_active = nullptr;
}

TermConsole::~TermConsole() {
    const bool gone = gone_;
    shutdown();
    if (out_ && gone) __fpurge(out_); // what curses left unwritten stays so
    if (out_) fclose(out_);
    if (in_) fclose(in_);
    if (fd_ >= 0) close(fd_);
}

void AtExit() {
    RestoreTerminalOnExit();
}

} // namespace

int Cp437FromUnicode(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    if (u == 0x221A) return 251; // the square root sign that 251 also stands for
    for (int c = 128; c < 256; c++)
        if (Cp437ToUnicode(static_cast<uint8_t>(c)) == u) return c;
    for (int c = 1; c < 32; c++)
        if (Cp437ToUnicode(static_cast<uint8_t>(c)) == u) return c;
    if (u == 0x2302) return 127;
    return -1;
}

void RestoreTerminalOnExit() {
    if (!g_exit.armed) return;
    g_exit.armed = 0;
    int fd = g_exit.fd;
    if (fd < 0) return;
    WriteAll(fd, g_exit.exit_seq, g_exit.exit_len);
    if (g_exit.saved_termios) tcsetattr(fd, TCSANOW, &g_exit.termios);
    if (g_exit.newline_before_dump) WriteAll(fd, "\r\n", 2);
    if (g_exit.screen) DumpScreen(fd, *g_exit.screen);
}

std::unique_ptr<Console> MakeLocalConsole(bool stdio_is_line) {
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(AtExit);
    }
    PrepareUtf8();
    int fd = -1;
    const auto& console = TheSettings().console;
    const char* dev = console ? console->c_str() : nullptr;
    // The caller's line is never the operator's terminal, whatever names it.
    if (dev && *dev) {
        fd = open(dev, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && (!isatty(fd) || IsCallerLine(fd))) {
            close(fd);
            fd = -1;
        }
    } else if (!stdio_is_line && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
               !IsCallerLine(STDIN_FILENO) && !IsCallerLine(STDOUT_FILENO)) {
        fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    }
    if (fd >= 0 && !g_active) {
        std::unique_ptr<TermConsole> tc = TermConsole::Open(fd);
        if (tc) return tc;
    } else if (fd >= 0) {
        close(fd); // one terminal session per process
    }
    return std::make_unique<NoTerminalConsole>();
}

// curses keeps one block for the whole process (its settings before the
// first terminal is opened) and never frees it; the leak checker of
// sanitized builds is told so, so that a run with a terminal ends cleanly.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:new_prescr\n";
}
