// The start-screen player. Every byte of the file goes to the caller as it
// is; the same byte goes through a small ANSI interpreter that draws the
// picture on lines 1-24 of the local screen, cell by cell, and pauses for the
// operator every 24 lines when the picture scrolls. Line 25 is kept for the
// pause prompt and, after the play, for the status line.
#include "ansi/player.h"

#include <cstdio>
#include <cstring>

#include "comm/conio.h"
#include "comm/input.h"
#include "comm/output.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "platform/keys.h"

namespace {

constexpr int kLines = 24; // lines the interpreter draws on
constexpr int kCols = 80;
constexpr int kSqcSize = static_cast<int>(sizeof(AnsState::SQC));
constexpr int kTempSize = static_cast<int>(sizeof(AnsState::TEMP));
constexpr int kEsc = 27;
constexpr int kTab = 9;
constexpr int kCallerLines = 25; // the caller's screen; line 25 is not drawn locally
constexpr int kPromptAttr = 12;

const char kPromptNewLine[] = "[Pause - Any Key Or (Esc) To Quit]";
const char kPromptMove[] = "[Pause - Any key or (esc) to quit]";

int16_t I16(int v) {
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int Clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// Deletes one line of the local screen through the console library, whose
// cursor the player keeps on line 1 or 25.
void DeleteLine(int row) {
    gotoxy(1, row);
    delline();
    if (row != 25) gotoxy(1, 1);
}

// The interpreter: its state is AnsState's table, its behaviour the text
// state's bytes and the final bytes of the sequences below. Parameter bytes
// stop being collected two short of SQC's end, so that the final byte always
// has its place and ends the sequence.
class Interpreter : private AnsState {
  public:
    void Reset() { static_cast<AnsState&>(*this) = AnsState{}; }
    const AnsState& State() const { return *this; }
    int Feed(int c);

  private:
    // What a final byte does; `end` is its index in SQC. 1: the operator
    // ended the play at a pause.
    using Action = int (Interpreter::*)(char final, int end);
    struct Final {
        char byte;
        Action run;
    };
    static const Final kFinals[];
    static const Final* FindFinal(int c);

    void EndSequence();
    void Scroll() {
        SCROLLED = 1;
        DeleteLine(1);
    }
    int PauseCheck(const char* prompt);
    int PastBottom(const char* prompt);
    int NextLine(const char* prompt);
    int NewLine();
    int Draw(int c);
    int TempValue() const;
    bool NextParam(int* pos, int end);
    int UpDownCount(char final);
    int FirstCount(int end);

    int Up(char final, int end);
    int Down(char final, int end);
    int Forward(char final, int end);
    int Back(char final, int end);
    int Position(char final, int end);
    int ClearScreen(char final, int end);
    int EraseLine(char final, int end);
    int Colours(char final, int end);
    int Save(char final, int end);
    int Restore(char final, int end);
    int Nothing(char, int) { return 0; }
};

// Every final byte the interpreter knows, and what it does. A byte not here
// never ends a sequence: it is collected with the parameters.
const Interpreter::Final Interpreter::kFinals[] = {
    {'A', &Interpreter::Up},          {'B', &Interpreter::Down},      {'C', &Interpreter::Forward},
    {'D', &Interpreter::Back},        {'H', &Interpreter::Position},  {'f', &Interpreter::Position},
    {'J', &Interpreter::ClearScreen}, {'K', &Interpreter::EraseLine}, {'m', &Interpreter::Colours},
    {'s', &Interpreter::Save},        {'u', &Interpreter::Restore},   {'h', &Interpreter::Nothing},
    {'l', &Interpreter::Nothing},     {'p', &Interpreter::Nothing},
};

const Interpreter::Final* Interpreter::FindFinal(int c) {
    for (const Final& f : kFinals)
        if (f.byte == c) return &f;
    return nullptr;
}

void Interpreter::EndSequence() {
    L = 1;
    std::memset(SQC, 0, sizeof SQC);
    std::memset(TEMP, 0, sizeof TEMP);
    TempLen = 0;
    E = 0;
}

// Waits at a full page for the operator or the caller, whoever answers
// first; the prompt is the operator's only. The answer is a key as the
// browser reads it (Input): a caller's escape sequence answers whole, and a
// terminal's cursor position report answers nothing. 1: the play must end
// (the operator's Esc, the caller's q, the caller gone, the door told to
// stop, or the idle limit). Without an operator's terminal the play goes on
// at once and no prompt is drawn.
int Interpreter::PauseCheck(const char* prompt) {
    if (PAGE != kLines) return 0;
    Console& con = TheConsole();
    if (con.has_terminal()) {
        blok(0, 24, prompt, kPromptAttr);
        con.present();
        if (Input() == kKeyQuit) return 1;
        DeleteLine(25);
    }
    PAGE = 0;
    return 0;
}

// The cursor past line 24: the picture pauses at a full page, then scrolls
// one line, and the cursor stays on line 24. 1: the play ends at the pause.
int Interpreter::PastBottom(const char* prompt) {
    LIG = kLines;
    if (PauseCheck(prompt)) return 1;
    Scroll();
    return 0;
}

// The cursor one line down, the line counted in the page.
int Interpreter::NextLine(const char* prompt) {
    PAGE = I16(PAGE + 1);
    if (LIG < kLines) {
        LIG++;
        return 0;
    }
    return PastBottom(prompt);
}

int Interpreter::NewLine() {
    if (NextLine(kPromptNewLine)) return 1;
    ROW = 1;
    return 0;
}

int Interpreter::Draw(int c) {
    if (!BOTTOM) cxyfb(c, ROW - 1, LIG - 1, B * 16 + F);
    ROW++;
    if (ROW > kCols) {
        ROW = 1;
        return NextLine(kPromptMove);
    }
    return 0;
}

// The value of the characters in TEMP: blanks skipped, a sign, digits up to
// the first other character; no digits is 0. Only the low 16 bits count.
int Interpreter::TempValue() const {
    int i = 0;
    while (i < TempLen && TEMP[i] == ' ')
        i++;
    bool neg = false;
    if (i < TempLen && (TEMP[i] == '+' || TEMP[i] == '-')) neg = TEMP[i++] == '-';
    long v = 0; // at most five digits
    while (i < TempLen && TEMP[i] >= '0' && TEMP[i] <= '9')
        v = v * 10 + (TEMP[i++] - '0');
    return I16(static_cast<int>(neg ? -v : v));
}

// The parameter starting at index *pos of SQC, up to a semicolon or the
// final byte (at index end); characters beyond TEMP's size are dropped.
// *pos moves past the semicolon; returns whether a semicolon ended it.
bool Interpreter::NextParam(int* pos, int end) {
    TempLen = 0;
    std::memset(TEMP, 0, sizeof TEMP);
    int p = *pos;
    while (p < end && SQC[p] != ';') {
        if (TempLen < kTempSize) TEMP[TempLen++] = SQC[p];
        p++;
    }
    bool semi = p < end;
    *pos = semi ? p + 1 : p;
    return semi;
}

// The count of A and B: the first three bytes after the bracket, those equal
// to the final letter left out; 0 or none means 1.
int Interpreter::UpDownCount(char final) {
    TempLen = 0;
    std::memset(TEMP, 0, sizeof TEMP);
    for (int i = 2; i < 5 && SQC[i]; i++)
        if (SQC[i] != final) TEMP[TempLen++] = SQC[i];
    int n = TempValue();
    return n == 0 ? 1 : n;
}

// The count of C and D: the first parameter; 0 or none means 1.
int Interpreter::FirstCount(int end) {
    int pos = 2;
    NextParam(&pos, end);
    int n = TempValue();
    return n == 0 ? 1 : n;
}

int Interpreter::Up(char final, int) {
    L = I16(-UpDownCount(final));
    LIG = I16(Clamp((BOTTOM ? kCallerLines : LIG) + L, 1, kLines));
    BOTTOM = 0;
    PAGE = I16(LIG - 1);
    return 0;
}

int Interpreter::Down(char final, int) {
    L = I16(UpDownCount(final));
    int lig = LIG + L;
    if (BOTTOM && L < 0) { // a negative count moves up, from the caller's line 25
        lig = kCallerLines + L;
        BOTTOM = 0;
    }
    if (lig < 1) {
        LIG = 1;
        PAGE = 0;
    } else {
        PAGE = I16(lig - 1);
        LIG = I16(lig);
    }
    // Scrolled once, whatever the overshoot.
    if (LIG > kLines) return PastBottom(kPromptMove);
    return 0;
}

int Interpreter::Forward(char, int end) {
    L = I16(FirstCount(end));
    int row = ROW + L;
    if (row <= kCols) {
        ROW = I16(Clamp(row, 1, kCols));
    } else {
        ROW = I16(Clamp(row - kCols, 1, kCols));
        // The next line; one that scrolls is not counted in the page.
        if (LIG < kLines) {
            LIG++;
            PAGE = I16(PAGE + 1);
        } else if (PastBottom(kPromptMove)) {
            return 1;
        }
    }
    return 0;
}

int Interpreter::Back(char, int end) {
    L = I16(-FirstCount(end));
    ROW = I16(Clamp(ROW + L, 1, kCols));
    return 0;
}

int Interpreter::Position(char, int end) {
    int pos = 2;
    bool second = NextParam(&pos, end);
    int line = TempValue();
    if (line < 1) line = 1;
    BOTTOM = line >= kCallerLines ? 1 : 0;
    if (line > kLines) {
        line = kLines;
        PAGE = kLines - 1;
    }
    int col = 1;
    if (second) {
        NextParam(&pos, end);
        col = Clamp(TempValue(), 1, kCols);
    }
    LIG = I16(line);
    ROW = I16(col);
    return 0;
}

int Interpreter::ClearScreen(char, int) {
    clrscr();
    BOTTOM = 0;
    ROW = 1;
    LIG = 1;
    PAGE = 0;
    return 0;
}

// As a caller's terminal erases: from the cursor to the end of the line (no
// parameter or 0), from the start of the line to the cursor (1), or the
// whole line (2), in the current colour; the cursor and the line count stay.
int Interpreter::EraseLine(char, int end) {
    int pos = 2;
    NextParam(&pos, end);
    const int how = TempValue();
    if (how < 0 || how > 2 || BOTTOM) return 0;
    const int from = how == 0 ? ROW : 1;
    const int to = how == 1 ? ROW : kCols;
    for (int x = from; x <= to; x++)
        cxyfb(' ', x - 1, LIG - 1, B * 16 + F);
    return 0;
}

int Interpreter::Colours(char, int end) {
    BLINK = 0;
    int pos = 2;
    for (;;) {
        bool more = NextParam(&pos, end);
        int v = TempValue();
        static const int16_t kOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        if (v == 0) {
            F = 7;
            B = 0;
            BOLD = 0;
        } else if (v == 1) {
            BOLD = 1;
        } else if (v == 2) {
            BOLD = 0;
        } else if (v == 5) {
            BLINK = 1;
        } else if (v == 8) {
            F = B;
        } else if (v >= 30 && v <= 37) {
            F = kOrder[v - 30];
        } else if (v >= 40 && v <= 47) {
            B = kOrder[v - 40];
        }
        if (BOLD == 1) F = static_cast<int16_t>((F & 7) | 8);
        if (BLINK == 1) B = static_cast<int16_t>((B & 7) | 8);
        if (!more) break;
    }
    return 0;
}

int Interpreter::Save(char, int) {
    sacol = ROW;
    salig = LIG;
    sabot = BOTTOM;
    return 0;
}

int Interpreter::Restore(char, int) {
    ROW = sacol;
    LIG = salig;
    BOTTOM = sabot;
    PAGE = I16(LIG - 1);
    return 0;
}

int Interpreter::Feed(int c) {
    c &= 0xFF;
    if (E == 0) {
        switch (c) {
        case kEsc:
            std::memset(SQC, 0, sizeof SQC);
            SQC[0] = kEsc;
            E = kEsc;
            return 0;
        case 10:
        case 13:
            return NewLine();
        case 7:
            return 0;
        case kTab: // to the next tab stop, every 8 columns, writing nothing
            ROW = I16(Clamp((ROW - 1) / 8 * 8 + 9, 1, kCols));
            return 0;
        default:
            return Draw(c);
        }
    }
    const bool escape_state = SQC[1] == 0; // ESC alone so far
    const int len = static_cast<int>(std::strlen(SQC));
    const Final* final = escape_state ? nullptr : FindFinal(c);
    // A byte 0 appended at the terminating zero changes nothing. Parameter
    // bytes beyond the buffer's room are dropped; the final byte always fits.
    if (len < kSqcSize - (final ? 1 : 2)) SQC[len] = static_cast<char>(c);
    if (escape_state) {
        if (c == '[' || c == 0) return 0;
        EndSequence(); // ESC and this byte are not drawn
        return 0;
    }
    if (!final) return 0;
    const int end = static_cast<int>(std::strlen(SQC)) - 1; // index of the final byte
    int r = (this->*final->run)(final->byte, end);
    EndSequence();
    return r;
}

// The one interpreter of the run; each play resets it.
Interpreter ThePlay;

} // namespace

void ResetPlay() {
    ThePlay.Reset();
}

AnsState GetAnsState() {
    return ThePlay.State();
}

void cxyfb(int ch, int x, int y, int attr) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (c == 0 || x < 0 || x >= Screen::W || y < 0 || y >= Screen::H) return;
    TheConsole().scr.at(x, y) = Cell{c, static_cast<uint8_t>(attr)};
}

void blok(int x, int y, const char* text, int attr) {
    for (int i = 0; text[i]; i++)
        cxyfb(static_cast<uint8_t>(text[i]), x + i, y, attr);
}

int Ans(int c) {
    return ThePlay.Feed(c);
}

int Ansi(const char* path) {
    ResetPlay();
    clrscr();
    UniqueFile f(OpenRead(path));
    if (f) {
        unsigned char buf[4096];
        bool done = false;
        while (!done) {
            size_t n = std::fread(buf, 1, sizeof buf, f.get());
            if (n == 0) break;
            for (size_t i = 0; i < n && !done; i++) {
                const int c = buf[i];
                if (c == '\r') continue; // text mode: CR bytes are dropped
                if (c == 0x1A) {         // and Ctrl-Z ends the file
                    done = true;
                    break;
                }
                if (Ans(c) == 1) {
                    done = true;
                    break;
                }
                if (c == '\n' || c == '\r') envoi('\r', 0);
                envoi(c, 0);
            }
        }
    }
    f.reset();
    DeleteLine(25);
    // A picture that scrolled is no backdrop: the caller's screen scrolled
    // at its line 25 and the local one at line 24, so what is left of it
    // differs. Both are cleared the same way before the list is drawn.
    if (ThePlay.State().SCROLLED) {
        chcoul(37, 40, 0);
        cls();
    }
    return 0;
}
