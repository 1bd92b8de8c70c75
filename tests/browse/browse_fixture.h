// The browser's test fixture: a door on port 0 in one terminal mode, the
// caller's scripted line, the storage of the main flow and an empty
// description file.
#pragma once
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "tests/browse/screen_script.h"
#include "tests/support/door_env.h"

class BrowseTest : public ::testing::TestWithParam<int> {
  protected:
    DoorEnv env{true, GetParam()};
    CallerLine caller;
    Browse b;
    Codes codes{GetParam() != 0};

    void SetUp() override {
        SetFossil(&caller);
        b.basepath = env.dir;
        b.WriteDesc("");
        CallerKeys();
    }
    // Keys come as the caller's bytes; carrier drops when they run out.
    void CallerKeys() {
        env.con.esc_when_empty = false;
        caller.hang_up_when_done = true;
    }
    // Keys come from the operator's keyboard; Esc when they run out.
    void OperatorKeys() {
        env.con.esc_when_empty = true;
        caller.hang_up_when_done = false;
    }
    void Send(std::string_view bytes) { caller.queue(bytes); }
    void Press(int key) { env.con.push(key); }
    const Screen& scr() { return env.scr(); }
    std::string Key(size_t k) { return SentForKey(caller, k); }
    size_t Reads() { return SentPerKey(caller).size() - 1; }  // key reads made

    // What showing the bar on entry i at window row r costs in file-list
    // mode (no description): the bar row, the status fields, the blank pane.
    std::string ShowBarBytes(int i, int r) {
        const FileEntry& f = b.files[i];
        char size[32], dl[16];
        std::snprintf(size, sizeof size, "%ld bytes      ", static_cast<long>(f.Size));
        std::snprintf(dl, sizeof dl, "[%04d]", f.Downloads);
        const ListLayout& w = kFileListLayout;
        const StatusLayout& st = kStatusFields;
        const AnsiColour& c = kPalette.status;
        return codes.cell_row(w.col, w.line + r, Padded(i), w.barattr) +
               codes.colour(c.fg, c.bg, c.bright) + codes.pos(st.size_col, st.size_line) + size +
               codes.pos(st.free_col, st.free_line) + (f.Free ? "(Free)" : "      ") +
               codes.pos(st.downloads_col, st.downloads_line) + dl + codes.pane_blank();
    }
    // A file-list window drawn from entry `top` (names of 12 characters).
    std::string WindowBytes(int top, int rows) {
        std::string s;
        for (int k = 0; k < rows; k++) {
            int i = top + k;
            const ListLayout& w = kFileListLayout;
            const AnsiColour& c = kPalette.tag_mark;
            s += codes.blk(w.col - 1, w.line - 1 + k, b.filenames[i], w.attr) +
                 codes.pos(w.col - 1, w.line + k);
            s += b.files[i].Tagged ? codes.colour(c.fg, c.bg, c.bright) + "\xFB" : std::string(" ");
        }
        return s;
    }
    // The bar taken off entry i at window row r: the row as the screen shows it.
    std::string Unbar(int i, int r) {
        const ListLayout& w = kFileListLayout;
        return codes.cell_row(w.col, w.line + r, Padded(i), w.attr);
    }
    std::string Padded(int i) {
        std::string s = b.filenames[i];
        s.resize(12, ' ');
        return s;
    }
};

inline std::string ModeName(const ::testing::TestParamInfo<int>& p) {
    return p.param ? "Avatar" : "Ansi";
}
