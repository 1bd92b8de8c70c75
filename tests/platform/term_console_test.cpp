// The operator's terminal, run for real on a pseudo-terminal: what the
// renderer writes is read from the master side and shown by an independent
// terminal emulator (libvterm), and keys are typed into the master side.
#include "platform/term_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <csignal>
#include <sys/wait.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "platform/keys.h"
#include "platform/stop.h"
#include "tests/support/records.h"
#include "tests/support/vterm_screen.h"

#include <vterm.h>

namespace {

// Opens the real console code on a pseudo-terminal and observes it from the other end. Open builds
// the Pty, points QRIX_CONSOLE at it and then makes the console, which reads the environment as it
// opens. For output, a test fills con_->scr, calls present(), and feeds what drain() returns to an
// emulator whose cells it compares. For input, type() writes to the master and NextKey polls the
// console. The mark here is an operating system command string that drain() sends behind the
// console's output and cuts out again.
constexpr char kMark[] = "\x1b]777;qrix-drain\x07";

// A pseudo-terminal standing for the operator's terminal.
struct Pty {
    // -1 means not open; the destructor closes a descriptor just when it is 0 or above, and Open
    // checks master before going on.
    int master = -1, slave = -1;
    // The slave's device path, which Open hands to the console through QRIX_CONSOLE.
    char name[256] = {};

    explicit Pty(int rows = 25, int cols = 80) {
        struct winsize ws {};
        ws.ws_row = static_cast<unsigned short>(rows);
        ws.ws_col = static_cast<unsigned short>(cols);
        // A failed openpty is recorded as -1 in both, so the fixture's assertion reports it
        // instead of the console opening something odd.
        if (openpty(&master, &slave, name, nullptr, &ws) != 0) master = slave = -1;
    }
    ~Pty() {
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }

    // Everything the console wrote so far: a mark written behind it on the
    // same terminal tells when all of it has come through.
    std::string drain() {
        // The array's closing NUL is left out by the - 1. The mark has no line end, so the
        // terminal's output processing passes it on unchanged and the search below can match it.
        if (write(slave, kMark, sizeof kMark - 1) < 0) return {};
        std::string got;
        for (int tries = 0; tries < 100; tries++) {
            // The search covers everything gathered so far, because one read may end in the middle
            // of the mark.
            size_t at = got.find(kMark);
            if (at != std::string::npos) {
                got.erase(at, sizeof kMark - 1);
                return got;
            }
            struct pollfd p = {master, POLLIN, 0};
            // A wait without data costs 100 ms and one of the 100 tries, so a silent terminal is
            // given up after about ten seconds.
            if (poll(&p, 1, 100) <= 0) continue;
            char buf[4096];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) got.append(buf, static_cast<size_t>(n));
        }
        ADD_FAILURE() << "the terminal output did not come through";
        return got;
    }

    // Returns void because ASSERT_EQ leaves the function with a plain return. A short write would
    // leave half a key sequence, so the full length is demanded.
    void type(std::string_view keys) {
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    struct termios modes() const {
        struct termios t {};
        tcgetattr(slave, &t);
        return t;
    }
};

// The next key code from the console, waiting for it; -1 when none comes.
int NextKey(Console& con) {
    // Polling comes before waiting, so a key already queued returns at once. Twenty waits of 250
    // ms bound the whole at about five seconds.
    for (int i = 0; i < 20; i++) {
        int k = con.poll_key();
        if (k >= 0) return k;
        con.wait_key(250);
    }
    return -1;
}

std::string Printable(std::string_view s) {
    std::string out;
    // Bytes are taken as unsigned; with a signed char, 9Bh would be negative and print as more
    // than two hex digits. The form \x9b needs five characters with its NUL, which b[8] holds.
    for (unsigned char c : s) {
        if (c < 32 || c >= 127) {
            char b[8];
            std::snprintf(b, sizeof b, "\\x%02x", c);
            out += b;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Text bytes go into the cells as CP437 codes. There is no wrapping or clipping here, so the
// caller has to keep x0 plus the length within the row.
void Put(Screen& s, int x0, int y0, std::string_view text, uint8_t attr) {
    for (unsigned char c : text)
        s.at(x0++, y0) = Cell{c, attr};
}

class TermConsoleTest : public ::testing::Test {
  protected:
    // `locale`: the operator's (LC_ALL while the console opens).
    void Open(const char* term, int rows = 25, int cols = 80, const char* locale = "C.UTF-8") {
        // The order matters: the slave's name is known once the Pty exists, and the console must
        // find the three variables in place when it is made.
        pty_ = std::make_unique<Pty>(rows, cols);
        ASSERT_GE(pty_->master, 0);
        console_env_.emplace("QRIX_CONSOLE", pty_->name);
        term_env_.emplace("TERM", term);
        locale_env_.emplace("LC_ALL", locale);
        con_ = MakeLocalConsole(true);
        // A console can be made without a terminal, as the TermConsoleNone tests show; going on
        // with one would make the drawing tests fail for the wrong reason.
        ASSERT_TRUE(con_->has_terminal());
    }
    void TearDown() override {
        // The console goes first, while its terminal is still open, because shutdown() writes to
        // it and puts its modes back. con_ is null when Open stopped early.
        if (con_) con_->shutdown();
        con_.reset();
        term_env_.reset();
        console_env_.reset();
        locale_env_.reset();
        pty_.reset();
    }

    std::unique_ptr<Pty> pty_;
    // Optional, because the variables are set inside Open and have to last until TearDown, longer
    // than a local object would.
    std::optional<rec::ScopedEnv> console_env_, term_env_, locale_env_;
    std::unique_ptr<Console> con_;
};

class TermConsoleColours : public TermConsoleTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(TermConsoleColours, CellsShowWithTheirGlyphsAndColours) {
    Open(GetParam());
    // The cells cover codes below 32, above 127 and the four-bit colour pairs: in 0x4E the low
    // digit E is the foreground and the high digit 4 the background. Cell 79,24 is the bottom
    // right corner, where a careless write makes a terminal scroll and would shift the cells above
    // it.
    struct Want {
        int x, y;
        uint8_t ch, attr;
    } cells[] = {
        {0, 0, 'A', 0x07},   {1, 0, 251, 0x0E},   {2, 0, 0xC4, 0x1F},  {3, 0, 0xDB, 0x4E},
        {4, 0, 'q', 0x70},   {5, 0, 0x82, 0x0A},  {6, 0, 0xB3, 0x09},  {7, 0, 0x01, 0x3C},
        {40, 12, 'M', 0x2F}, {79, 24, 'Z', 0x6B}, {0, 24, 0xE1, 0x5D}, {8, 0, 'k', 0x00},
        {9, 0, 'b', 0x8C},   {10, 0, 'c', 0xF1},
    };
    for (const Want& w : cells)
        con_->scr.at(w.x, w.y) = Cell{w.ch, w.attr};
    con_->present();

    VtermScreen vt(25, 80);
    vt.feed_utf8(pty_->drain());
    for (const Want& w : cells) {
        Cell got = vt.cell(w.x, w.y);
        EXPECT_EQ(got.ch, w.ch) << "cell " << w.x << "," << w.y;
        EXPECT_EQ(got.attr, w.attr) << "cell " << w.x << "," << w.y << " char " << int(w.ch);
    }
    // A cell nobody wrote shows that colours do not spill over: it must still be a blank in 0x07.
    EXPECT_EQ(vt.cell(10, 10), (Cell{' ', 0x07}));
}

INSTANTIATE_TEST_SUITE_P(Terms, TermConsoleColours,
                         ::testing::Values("xterm", "xterm-256color", "linux", "ansi"));

// An operator's terminal that is not UTF-8 would read UTF-8's second bytes
// as 8-bit controls (0xBE's E2 95 9B holds CSI): it gets ASCII and its own
// line-drawing set, never a byte 80h-9Fh.
class TermConsoleNotUtf8 : public TermConsoleTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(TermConsoleNotUtf8, NoByteIsAnEightBitControl) {
    // The C locale is what makes the terminal count as not UTF-8; the other tests use C.UTF-8.
    Open(GetParam(), 25, 80, "C");
    // The literal is split because \xBE6 would be read as one escape. In UTF-8 this glyph ends in
    // 9Bh, and 9Bh followed by 6n asks an 8-bit terminal for its cursor position, which it sends
    // back as if typed.
    Put(con_->scr, 0, 0,
        "\xBE"
        "6n.ZIP",
        0x07);
    Put(con_->scr, 0, 1, "A\xC4\xB3\xDA\x82", 0x1F);
    // The 256 codes fill four rows of 64: code 200 lands in column 8 of row 2 + 3 = 5.
    for (int c = 0; c < 256; c++)
        con_->scr.at(c % 64, 2 + c / 64) = Cell{static_cast<uint8_t>(c), 0x07};
    con_->present();
    const std::string out = pty_->drain();
    for (size_t i = 0; i < out.size(); i++) {
        const unsigned char b = static_cast<unsigned char>(out[i]);
        ASSERT_FALSE(b >= 0x80 && b <= 0x9F)
            << "byte " << Printable(out.substr(i, 1)) << " at " << i << ": "
            << Printable(out.substr(i > 20 ? i - 20 : 0, 40));
    }
    // The other terminals may use bytes from A0h up for their line drawing, so the stricter check
    // and the emulator's reading apply to xterm alone.
    if (std::string(GetParam()) != "xterm") return;
    for (unsigned char b : out)
        ASSERT_LT(b, 0x80) << "xterm's line-drawing set is 7-bit";
    VtermScreen vt(25, 80);
    vt.feed_utf8(out);
    // row_text counts rows from 1 and cell from 0, so this is the row written at y = 0 and cell(0,
    // 1) below is the one under it. BEh has no match in xterm's set and becomes D9h.
    EXPECT_EQ(vt.row_text(1).substr(0, 7), "\xD9"
                                           "6n.ZIP"); // the nearest corner
    EXPECT_EQ(vt.cell(0, 1).ch, 'A');
    EXPECT_EQ(vt.cell(1, 1).ch, 0xC4); // the terminal's own lines
    EXPECT_EQ(vt.cell(2, 1).ch, 0xB3);
    EXPECT_EQ(vt.cell(3, 1).ch, 0xDA);
    EXPECT_EQ(vt.cell(4, 1).ch, 'e'); // an accented letter as its letter
    EXPECT_EQ(vt.cell(4, 1).attr, 0x1F);
}

INSTANTIATE_TEST_SUITE_P(Terms, TermConsoleNotUtf8,
                         ::testing::Values("xterm", "linux", "ansi", "vt100"));

TEST_F(TermConsoleTest, SecondPresentSendsOnlyTheChange) {
    Open("xterm");
    for (int y = 0; y < Screen::H; y++)
        for (int x = 0; x < Screen::W; x++)
            con_->scr.cells[y][x] = Cell{static_cast<uint8_t>('a' + (x + y) % 26), 0x17};
    con_->present();
    VtermScreen vt(25, 80);
    std::string first = pty_->drain();
    // The same emulator takes both outputs in turn. The second is a change to the first picture
    // and would mean little on an empty screen.
    vt.feed_utf8(first);

    con_->scr.at(30, 10) = Cell{251, 0x1E};
    con_->present();
    std::string second = pty_->drain();
    vt.feed_utf8(second);
    // One changed cell must cost less than a row's worth of bytes, against more than 2000 for the
    // first drawing of 2000 cells.
    EXPECT_LT(second.size(), 80u) << Printable(second);
    EXPECT_GT(first.size(), 2000u);
    EXPECT_EQ(vt.cell(30, 10), (Cell{251, 0x1E}));
    // The cell to the right proves that the colour change ended with the one cell.
    EXPECT_EQ(vt.cell(31, 10), con_->scr.at(31, 10));

    con_->present(); // nothing changed: nothing to draw
    // A few bytes are allowed for, such as cursor handling, but not enough for redrawing a row.
    EXPECT_LT(pty_->drain().size(), 8u);
}

TEST_F(TermConsoleTest, CursorFollowsTheModelAndItsVisibility) {
    Open("xterm");
    con_->scr.gotoxy(12, 7);
    // A hidden cursor still has to be placed: the emulator's position is checked below although
    // the cursor cannot be seen.
    con_->scr.cursor_visible = false;
    con_->present();
    VtermScreen vt(25, 80);
    std::string out = pty_->drain();
    vt.feed_utf8(out);
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos) << Printable(out);
    EXPECT_EQ(vt.cursor_x(), 12);
    EXPECT_EQ(vt.cursor_y(), 7);

    con_->scr.cursor_visible = true;
    // The last row is the edge case. Both gotoxy and the emulator's cursor count from 1, so 25 is
    // valid and is compared unchanged.
    con_->scr.gotoxy(1, 25);
    con_->present();
    out = pty_->drain();
    vt.feed_utf8(out);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos) << Printable(out);
    EXPECT_EQ(vt.cursor_x(), 1);
    EXPECT_EQ(vt.cursor_y(), 25);
}

TEST_F(TermConsoleTest, SmallerTerminalShowsWhatFits) {
    Open("xterm", 10, 40);
    Put(con_->scr, 0, 0, "top left", 0x07);
    // This text starts at column 36 of 40, so four characters fit and "edge" is what remains.
    Put(con_->scr, 36, 7, "edge of it", 0x07);
    Put(con_->scr, 50, 20, "unseen", 0x07);
    Put(con_->scr, 0, 24, "the status line", 0x1E);
    // The cursor is put outside the small terminal as well; drawing must cope with that and keep
    // the visible rows intact.
    con_->scr.gotoxy(70, 22);
    con_->present();
    VtermScreen vt(10, 40);
    vt.feed_utf8(pty_->drain());
    EXPECT_EQ(vt.row_text(1).substr(0, 8), "top left");
    EXPECT_EQ(vt.row_text(8).substr(36), "edge");
    // The status line keeps the last row; the row above tells the operator.
    EXPECT_EQ(vt.row_text(9), "qrix: this terminal is 40x10, the door n");
    // The model's row 24 is moved up to the terminal's tenth and last row, keeping its 0x1E
    // colours, rather than being cut off like row 20.
    EXPECT_EQ(vt.row_text(10).substr(0, 15), "the status line");
    EXPECT_EQ(vt.cell(0, 9), (Cell{'t', 0x1E}));
}

TEST_F(TermConsoleTest, LargerTerminalShowsTheScreenTopLeft) {
    Open("xterm", 30, 100);
    Put(con_->scr, 0, 0, "first", 0x07);
    Put(con_->scr, 75, 24, "last!", 0x1F);
    con_->present();
    VtermScreen vt(30, 100);
    vt.feed_utf8(pty_->drain());
    EXPECT_EQ(vt.row_text(1).substr(0, 5), "first");
    EXPECT_EQ(vt.row_text(25).substr(75, 5), "last!");
    EXPECT_EQ(vt.cell(79, 24), (Cell{'!', 0x1F}));
    // Column 80 is the first one outside the door's screen. It must stay blank in the default
    // colours, and so must row 26.
    EXPECT_EQ(vt.cell(80, 24), (Cell{' ', 0x07}));
    EXPECT_EQ(vt.row_text(26), std::string(100, ' '));
}

TEST_F(TermConsoleTest, ResizedTerminalIsRedrawn) {
    Open("xterm", 10, 40);
    Put(con_->scr, 0, 15, "row sixteen", 0x07);
    con_->present();
    pty_->drain();
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    // The size is changed from the master side and the console is not told by a call; the next
    // present() has to notice it by itself.
    ioctl(pty_->master, TIOCSWINSZ, &ws);
    con_->present();
    // A new, empty emulator is used on purpose: row sixteen did not fit into ten rows before, so
    // it appears here just when present() draws the screen again at the new size.
    VtermScreen vt(25, 80);
    vt.feed_utf8(pty_->drain());
    EXPECT_EQ(vt.row_text(16).substr(0, 11), "row sixteen");
}

TEST_F(TermConsoleTest, TerminalWithoutColoursShowsBrightAsBoldAndBackgroundsReversed) {
    Open("vt100");
    // Attribute 0x0F is shown as bold and 0x70 as reverse video, which the emulator reads back as
    // the same attributes.
    Put(con_->scr, 0, 0, "bright", 0x0F);
    Put(con_->scr, 0, 1, "bar", 0x70);
    Put(con_->scr, 0, 2, "plain \xFB", 0x07);
    con_->present();
    VtermScreen vt(25, 80);
    vt.feed_utf8(pty_->drain());
    EXPECT_EQ(vt.cell(0, 0), (Cell{'b', 0x0F}));
    EXPECT_EQ(vt.cell(2, 1), (Cell{'r', 0x70}));
    EXPECT_EQ(vt.cell(6, 2), (Cell{251, 0x07}));
}

// Unknown or missing terminal types fall back to a plain ANSI terminal.
class TermConsoleFallback : public TermConsoleTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(TermConsoleFallback, StillDrawsAndReadsKeys) {
    const char* term = GetParam();
    // Test parameters are plain strings, so the word "(unset)" stands in for a null pointer, which
    // gives the case of no TERM at all, apart from an empty one.
    Open(std::strcmp(term, "(unset)") == 0 ? nullptr : term);
    Put(con_->scr, 2, 3, "Fallback \xFB ok", 0x0F);
    con_->present();
    VtermScreen vt(25, 80);
    vt.feed_utf8(pty_->drain());
    EXPECT_EQ(vt.row_text(4).substr(2, 13), "Fallback \xFB ok");
    pty_->type("a");
    EXPECT_EQ(NextKey(*con_), 'a');
    // The arrow must be recognised as well, although these terminal types do not describe it.
    pty_->type("\x1b[B");
    EXPECT_EQ(NextKey(*con_), kExtended | kKeyDown);
}

INSTANTIATE_TEST_SUITE_P(Terms, TermConsoleFallback,
                         ::testing::Values("(unset)", "", "nonsense", "dumb"));

// A terminal that keeps its own screen while the door runs: after the door
// ends, the terminal's normal screen comes back, and the door's last screen
// must be readable there.
class AltScreenTerm {
  public:
    AltScreenTerm() {
        vt_ = vterm_new(25, 80);
        vterm_set_utf8(vt_, 1);
        vs_ = vterm_obtain_screen(vt_);
        // Enabled before the reset and before the first input. Without it libvterm has no second
        // screen to switch to, and text on the door's own screen would pass for text left on the
        // normal one.
        vterm_screen_enable_altscreen(vs_, 1);
        vterm_screen_reset(vs_, 1);
    }
    // The screen belongs to the VTerm and is freed with it, so vs_ needs no release of its own.
    ~AltScreenTerm() { vterm_free(vt_); }
    void feed(const std::string& s) { vterm_input_write(vt_, s.data(), s.size()); }
    std::string text() const {
        // Room for four UTF-8 bytes in each of the 2000 cells, and one byte more. The rectangle
        // below gives its end row and column as exclusive.
        char buf[25 * 80 * 4 + 1];
        VTermRect r{0, 25, 0, 80};
        size_t n = vterm_screen_get_text(vs_, buf, sizeof buf - 1, r);
        return std::string(buf, n);
    }

  private:
    VTerm* vt_;
    VTermScreen* vs_;
};

TEST_F(TermConsoleTest, ShutdownRestoresTheTerminalAndLeavesTheTextReadable) {
    // A terminal nobody has opened yet provides the modes to compare with. Open then replaces it
    // with another Pty, which starts out with the same defaults.
    pty_ = std::make_unique<Pty>();
    struct termios before = pty_->modes();
    Open("xterm");
    struct termios during = pty_->modes();
    // With signals off, Ctrl-C arrives as key code 3; with line mode off, keys come without Enter;
    // with echo off, typing does not spoil the screen.
    EXPECT_FALSE(during.c_lflag & ISIG);
    EXPECT_FALSE(during.c_lflag & ICANON);
    EXPECT_FALSE(during.c_lflag & ECHO);

    con_->scr.attr = 0x1F;
    con_->scr.clear();
    Put(con_->scr, 0, 1, "Syntax: QRIX.EXE *P *X *M", 0x1F);
    Put(con_->scr, 1, 3, "(*P is the serial port number) \xFB", 0x1E);
    con_->present();
    AltScreenTerm vt;
    // Both drains go into the same emulator in order: the first puts it on the door's screen, and
    // what shutdown() writes then has to bring the text to the normal one.
    vt.feed(pty_->drain());
    con_->shutdown();
    vt.feed(pty_->drain());

    struct termios after = pty_->modes();
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    std::string text = vt.text();
    EXPECT_NE(text.find("Syntax: QRIX.EXE *P *X *M"), std::string::npos) << text;
    // The leading blank is the empty column 0, as the text starts at x = 1, and code FBh must have
    // become a real check mark.
    EXPECT_NE(text.find(" (*P is the serial port number) \u2713"), std::string::npos) << text;
    EXPECT_FALSE(con_->has_terminal());
    con_->shutdown(); // a second time does nothing
}

TEST_F(TermConsoleTest, ExitPathRestoresTheTerminalWithoutCurses) {
    pty_ = std::make_unique<Pty>();
    struct termios before = pty_->modes();
    Open("xterm");
    Put(con_->scr, 0, 0, "Erreur - fichier introuvable", 0x0C);
    con_->present();
    AltScreenTerm vt;
    vt.feed(pty_->drain());
    // The function takes no console, so it works on the terminal opened earlier. TearDown still
    // calls shutdown() afterwards, so the two ways of restoring must get along.
    RestoreTerminalOnExit();
    RestoreTerminalOnExit(); // idempotent
    std::string out = pty_->drain();
    vt.feed(out);
    struct termios after = pty_->modes();
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_NE(vt.text().find("Erreur - fichier introuvable"), std::string::npos) << Printable(out);
}

#ifdef QRIX_BINARY
// The door itself, started on a terminal of its own (standard input and
// output): its syntax message and closing banner stay on the terminal's
// normal screen after it ends.
TEST(TermConsoleDoor, SyntaxMessageStaysReadableAfterTheDoorEnds) {
    int master = -1;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    // The child gets the slave as its standard input and output and as its controlling terminal;
    // the parent keeps the master.
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TERM", "xterm", 1);
        // Cleared in the child alone, so the door takes its standard input and output as the
        // terminal instead of a device named in the tester's environment.
        unsetenv("QRIX_CONSOLE");
        execl(QRIX_BINARY, QRIX_BINARY, "/?", static_cast<char*>(nullptr));
        // Reached when execl fails. _exit skips the test program's own exit handlers in the child,
        // and status 127 makes the check of the exit status fail.
        _exit(127);
    }
    std::string out;
    for (int i = 0; i < 100; i++) { // at most ten seconds
        struct pollfd p = {master, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        // On Linux the master reports an error rather than end of file once the last slave is
        // closed, so a negative count ends the loop too.
        if (n <= 0) break; // the door ended and its terminal closed
        out.append(buf, static_cast<size_t>(n));
    }
    // Its terminal closes a moment before its exit status is there.
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 100 && (done = waitpid(pid, &status, WNOHANG)) == 0; i++)
        usleep(100000);
    // Still 0 after about ten seconds means that the door is running. It is killed and then waited
    // for, so no process is left behind; a killed child does not count as exited, so the status
    // check fails as well.
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "the door did not end";
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    AltScreenTerm vt;
    vt.feed(out);
    std::string text = vt.text();
    EXPECT_NE(text.find("Syntax: QRIX.EXE *P *X *M"), std::string::npos) << Printable(out);
    EXPECT_NE(text.find("(*P is the serial port number)"), std::string::npos) << text;
}
#endif

struct KeyCase {
    const char* name;
    const char* bytes;
    int code;
};

// Several byte sequences lead to one code, because terminals differ and change modes: ESC [ A and
// ESC O A are both Up. Extended keys carry kExtended with the scan code, so F5 is kKeyF1 + 4.
// Typed UTF-8 becomes a CP437 code, where check mark and square root share 251.
const KeyCase kKeys[] = {
    {"letter", "a", 'a'},
    {"digit", "7", '7'},
    {"Esc alone", "\x1b", kKeyEsc},
    {"Enter", "\r", kKeyEnter},
    {"Backspace (DEL)", "\x7f", kKeyBackspace},
    {"Backspace (BS)", "\x08", kKeyBackspace},
    {"Ctrl-C", "\x03", 3},
    {"Ctrl-\\", "\x1c", 28},
    {"Ctrl-Z", "\x1a", 26},
    {"Up (cursor mode)", "\x1b[A", kExtended | kKeyUp},
    {"Up (application mode)", "\x1bOA", kExtended | kKeyUp},
    {"Down", "\x1b[B", kExtended | kKeyDown},
    {"Left", "\x1bOD", kExtended | kKeyLeft},
    {"Right", "\x1b[C", kExtended | kKeyRight},
    {"Home", "\x1b[H", kExtended | kKeyHome},
    {"Home (vt220)", "\x1b[1~", kExtended | kKeyHome},
    {"End", "\x1bOF", kExtended | kKeyEnd},
    {"End (vt220)", "\x1b[4~", kExtended | kKeyEnd},
    {"PgUp", "\x1b[5~", kExtended | kKeyPgUp},
    {"PgDn", "\x1b[6~", kExtended | kKeyPgDn},
    {"Ins", "\x1b[2~", kExtended | kKeyInsert},
    {"Del", "\x1b[3~", kExtended | kKeyDelete},
    {"F1", "\x1bOP", kExtended | kKeyF1},
    {"F1 (Linux console)", "\x1b[[A", kExtended | kKeyF1},
    {"F5", "\x1b[15~", kExtended | (kKeyF1 + 4)},
    {"F10", "\x1b[21~", kExtended | kKeyF10},
    {"e acute", "\xc3\xa9", 130},
    {"check mark", "\xe2\x9c\x93", 251},
    {"square root", "\xe2\x88\x9a", 251},
    {"light shade", "\xe2\x96\x91", 176},
    {"pound", "\xc2\xa3", 156},
};

class TermConsoleKeys : public TermConsoleTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TermConsoleKeys, ArriveAsGetchCodes) {
    Open("xterm");
    pty_->type(GetParam().bytes);
    EXPECT_EQ(NextKey(*con_), GetParam().code) << GetParam().name;
    // Nothing may be left over: the bytes of a sequence have to be consumed as one key, not
    // followed by its tail as letters.
    EXPECT_EQ(con_->poll_key(), -1) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Keys, TermConsoleKeys, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& i) {
                             // GoogleTest accepts letters, digits and underscores in names, so
                             // other characters are replaced: "F1 (Linux console)" becomes
                             // F1__Linux_console_. The results have to stay different from one
                             // another.
                             std::string n;
                             for (const char* p = i.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Alt with a key, and sequences of keys that mean nothing here: not Esc
// (which would end the visit), nothing at all.
TEST_F(TermConsoleTest, OnlyTheEscKeyIsEsc) {
    Open("xterm");
    const char* typed[] = {"\x1bx",
                           "\x1bX",
                           "\x1b"
                           "1",
                           "\x1b\x1b",
                           "\x1b[99~",
                           "\x1b[1;5A",
                           "\x1b[?1;2c",
                           "\x1b[200~",
                           "\x1bO5",
                           "\x1b[1;3P"};
    for (const char* t : typed) {
        // The a is sent in the same write, so it follows the sequence without a pause. If it is
        // the first key to arrive, the sequence gave nothing and did not swallow it.
        pty_->type(std::string(t) + "a");
        EXPECT_EQ(NextKey(*con_), 'a') << Printable(t);
        EXPECT_EQ(con_->poll_key(), -1) << Printable(t);
    }
    // The counterpart: an Esc with nothing behind it must still come through as 27.
    pty_->type("\x1b");
    EXPECT_EQ(NextKey(*con_), 27);
}

TEST_F(TermConsoleTest, ExtendedKeyReadsAsZeroThenScanCode) {
    Open("xterm");
    pty_->type("\x1bOA");
    // The sequence may not have arrived at the first kbhit(), so the console waits up to five
    // seconds and asks once more. The comma drops the result of wait_key.
    ASSERT_TRUE(con_->kbhit() || (con_->wait_key(5000), con_->kbhit()));
    EXPECT_EQ(con_->getch(), 0);
    // The second half of the same key, the scan code without kExtended. The q after it shows that
    // no half is left pending.
    EXPECT_EQ(con_->getch(), kKeyUp);
    pty_->type("q");
    EXPECT_EQ(con_->getch(), 'q');
}

TEST_F(TermConsoleTest, CharacterWithoutCp437GlyphIsIgnored) {
    Open("xterm");
    pty_->type("\xe2\x82\xac"
               "x"); // the euro sign, then x
    // The three bytes of the euro sign must be taken together; otherwise one of them would come
    // out as a key before x.
    EXPECT_EQ(NextKey(*con_), 'x');
}

TEST_F(TermConsoleTest, KeysTypedTogetherArriveInOrder) {
    Open("xterm");
    pty_->type("ab\x1b[Ac\r");
    // The arrow sits between letters in a single write, so the reader must find where its sequence
    // ends and keep the c for the next call.
    int want[] = {'a', 'b', kExtended | kKeyUp, 'c', kKeyEnter};
    for (int w : want)
        EXPECT_EQ(NextKey(*con_), w);
}

TEST_F(TermConsoleTest, StopSignalWakesTheWait) {
    Open("xterm");
    RequestStop();
    con_->wait_key(60000); // returns at once: the stop descriptor is readable
    EXPECT_TRUE(StopRequested());
    // The stop request is shared by the whole process; left set, it would end the waits of later
    // tests at once.
    ClearStop();
}

TEST_F(TermConsoleTest, AfterShutdownNoKeyComesAndWaitsStillWait) {
    Open("xterm");
    con_->shutdown();
    // Typed after the shutdown, so this key must neither end the wait below nor turn up in
    // poll_key.
    pty_->type("a");
    RequestStop();
    con_->wait_key(60000); // the stop signal still ends it
    ClearStop();
    EXPECT_EQ(con_->poll_key(), -1);
    EXPECT_EQ(con_->key_fd(), -1);
}

TEST_F(TermConsoleTest, KeyDescriptorIsTheTerminal) {
    Open("xterm");
    // A real descriptor that a caller can poll along with others; it becomes -1 after shutdown()
    // or when there is no terminal.
    EXPECT_GE(con_->key_fd(), 0);
    EXPECT_TRUE(isatty(con_->key_fd()));
}

TEST(TermConsoleNone, NoTerminalWhenTheLineHasStdio) {
    rec::ScopedEnv c("QRIX_CONSOLE", nullptr);
    // The same argument as in the fixture's Open, but with no QRIX_CONSOLE: a named device yields
    // a terminal, and without one the console stays blind.
    std::unique_ptr<Console> con = MakeLocalConsole(true);
    EXPECT_FALSE(con->has_terminal());
    EXPECT_EQ(con->poll_key(), -1);
    con->scr.putch('x');
    con->present();
    // The screen model works without a terminal: putch writes to the first cell, and present() has
    // nothing to draw on but leaves the model intact.
    EXPECT_EQ(con->scr.at(0, 0).ch, 'x');
    RequestStop();
    con->wait_key(60000); // a stop signal ends the wait
    ClearStop();
    con->shutdown();
}

TEST(TermConsoleNone, NoTerminalWhenTheDeviceIsMissingOrNotATerminal) {
    // Two different failures: the first path cannot be opened, while the second opens but is not a
    // terminal. Both must yield a usable console object without a key descriptor.
    for (const char* dev : {"/nonexistent/tty", "/dev/null"}) {
        rec::ScopedEnv c("QRIX_CONSOLE", dev);
        std::unique_ptr<Console> con = MakeLocalConsole(false);
        EXPECT_FALSE(con->has_terminal()) << dev;
        EXPECT_EQ(con->key_fd(), -1) << dev;
    }
}

TEST(Cp437FromUnicode, MapsTypedCharactersToPcBytes) {
    // -1 marks characters that CP437 lacks. The mapping may join several into one code: U+2713 and
    // U+221A both give 251.
    struct {
        char32_t u;
        int want;
    } cases[] = {
        {U'a', 'a'},      {U'\r', 13},      {U'\u00e9', 130}, {U'\u2713', 251},
        {U'\u221a', 251}, {U'\u2502', 179}, {U'\u00a0', 255}, {U'\u263a', 1},
        {U'\u2302', 127}, {U'\u20ac', -1},  {U'\u4e2d', -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp437FromUnicode(c.u), c.want) << "U+" << std::hex << uint32_t(c.u);
    // The round trip covers the upper half, 128 to 255. It can hold for all of them just when no
    // two codes share a character, so the way back is unambiguous.
    for (int ch = 128; ch < 256; ch++)
        EXPECT_EQ(Cp437FromUnicode(Cp437ToUnicode(static_cast<uint8_t>(ch))), ch) << ch;
}

} // namespace
