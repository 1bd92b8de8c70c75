// Script-style helpers for the browser's screen tests: a caller's line that
// hangs up once its script is used up, the browser's storage as the main flow
// keeps it, the bytes of the terminal codes, the bytes sent per key, and row
// assertions with readable failure output.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "browse/selection.h"
#include "door/door_main.h"
#include "door/globals.h"
#include "platform/console.h"
#include "tests/support/recording_fossil.h"
#include "platform/screen.h"

// The caller's side: bytes queued in `rx` arrive as keys; once they are all
// taken, carrier drops, which the key loop reads as quit. No script can leave
// the browser waiting.
// It also keeps the operator's screen as each key read begins (each starts
// with one status call): at_read[k] is the screen after what Key(k) drew.
class CallerLine : public RecordingFossil {
  public:
    bool hang_up_when_done = true;
    std::vector<Screen> at_read;
    uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
        if (ah == fossil::kStatus) {
            at_read.push_back(TheConsole().scr);
            if (hang_up_when_done && rx.empty()) carrier = false;
        }
        return RecordingFossil::Int14(ah, al, dx);
    }
};

// How a browse ended, as a failing test prints it.
inline void PrintTo(SelectionEnd e, std::ostream* os) {
    switch (e) {
    case SelectionEnd::Done:
        *os << "Done";
        return;
    case SelectionEnd::NoDescFile:
        *os << "NoDescFile";
        return;
    case SelectionEnd::EditTags:
        *os << "EditTags";
        return;
    }
    *os << static_cast<int>(e);
}

// The browser's storage, the main flow's own lists, and the file database's
// directory.
struct Browse : VisitLists {
    std::string basepath;

    Browse() : VisitLists{} {}

    // n files "FILE0000.ZIP"... with RecNo 2 i + 1, Size 1000 + i, Downloads i
    // and no description; their names copied into the file name list.
    void MakeFiles(int count);
    void SetName(int i, std::string_view name); // file entry and file name list
    void AddTag(std::string_view name, int16_t area, int16_t recno); // tags.NbTag follows
    // The description file of the current area.
    void WriteDesc(std::string_view bytes) const;

    // The main flow's steps on these lists.
    SelectionEnd FileList() { return ::FileList(*this, basepath.c_str()); }
    SelectionEnd TagList() { return ::TagList(*this, basepath.c_str()); }
    SelectionEnd Browsing() { return ::Browsing(*this, basepath.c_str()); }
};

// The bytes of the terminal codes in one terminal mode, for painting what a
// start screen would have left on the caller's screen.
struct Codes {
    bool avatar;
    std::string pos(int x, int y) const;
    std::string colour(int fg, int bg, int bright) const;
    std::string attr(int pcattr) const; // colour from a PC attribute
    std::string cell_row(int x, int y, std::string_view text, int pcattr) const; // OutText
};

// Bytes the caller received, split at each key read: [0] before the first
// key was asked for, [k] after the k-th request (each key read starts with
// one carrier test).
std::vector<std::string> SentPerKey(const RecordingFossil& line);
// Bytes sent between the k-th and the k+1-th key read, ("" past the end).
std::string SentForKey(const RecordingFossil& line, size_t k);

// Bytes as text for failure messages: printable ASCII as it is, others <hh>.
std::string Visible(std::string_view bytes);

// Whether the cells of `row` from column `col` (both 1-based) read `text`
// and, unless attr is -1, all carry `attr`; on failure the message shows the
// row's text and attributes.
::testing::AssertionResult RowIs(const Screen& scr, int row, int col, std::string_view text,
                                 int attr = -1);
#define ExpectRow(...) EXPECT_TRUE(RowIs(__VA_ARGS__))
// The caller's own screen after `bytes`: libvterm for ANSI, the test AVATAR
// screen for AVATAR, read back as cells.
Screen CallerScreen(bool avatar, std::string_view bytes);
// Whether the caller's screen shows the operator's characters in the same
// attributes, cell for cell; on failure the message shows each row that
// differs on both. A row holding one of the PC's glyphs for 01h-1Fh or 7Fh
// is not compared: a PC terminal draws those bytes, libvterm neither draws
// them nor moves on, so the rest of its row stands elsewhere.
::testing::AssertionResult SameScreens(const Screen& caller, const Screen& local);
// Puts text straight into the local screen's cells, as the start screen
// leaves it (nothing is sent).
void Paint(Screen& scr, int row, int col, std::string_view text, int attr);
// The characters of `width` cells of a row.
std::string Cells(const Screen& scr, int row, int col, int width);
