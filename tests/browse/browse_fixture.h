// The browser's test fixture: a door on port 0 in one terminal mode, the
// caller's scripted line, the storage of the main flow and an empty
// description file.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "platform/console.h"
#include "platform/fossil_driver.h"
#include "tests/browse/screen_script.h"
#include "tests/support/door_env.h"

class BrowseTest : public ::testing::TestWithParam<int> {
  protected:
    DoorEnv env{true, GetParam()};
    CallerLine caller;
    Browse b;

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
    size_t Reads() { return SentPerKey(caller).size() - 1; } // key reads made

    // Text the start screen left on both screens: in the operator's cells,
    // and as ANSI codes fed to the caller's screen before the browser's bytes.
    void PaintBoth(int row, int col, std::string_view text, int attr) {
        Paint(env.scr(), row, col, text, attr);
        start_screen += Codes{false}.cell_row(col, row, text, attr);
    }
    // The operator's screen as key read k began (after what Key(k) drew);
    // past the last read, the screen at the end.
    const Screen& Operator(size_t k) {
        return k < caller.at_read.size() ? caller.at_read[k] : env.scr();
    }
    // The caller's own screen (libvterm for ANSI, the test AVATAR screen)
    // after the start screen and the bytes of Key(0) to Key(k).
    Screen Caller(size_t k) {
        std::string bytes = start_screen;
        auto per = SentPerKey(caller);
        for (size_t i = 0; i <= k && i < per.size(); i++)
            bytes += per[i];
        return CallerScreen(GetParam() != 0, bytes);
    }
    // After key k, the caller sees what the operator sees (outside the cells
    // `skip` names, when it is given).
    ::testing::AssertionResult CallerSees(size_t k,
                                          const std::function<bool(int x1, int y1)>& skip = {}) {
        Screen caller_scr = Caller(k), local = Operator(k);
        if (skip)
            for (int y = 0; y < Screen::H; y++)
                for (int x = 0; x < Screen::W; x++)
                    if (skip(x + 1, y + 1)) caller_scr.at(x, y) = local.at(x, y) = Cell{};
        return SameScreens(caller_scr, local);
    }

    // The file list on `s`: `rows` names from entry `top`, the bar on window
    // row `bar`, each file's mark, and the status fields of the file under
    // the bar (when there is one).
    void ExpectFileWindow(const Screen& s, int top, int rows, int bar) {
        const ListLayout& w = kFileListLayout;
        for (int k = 0; k < rows; k++) {
            const int i = top + k;
            ExpectRow(s, w.line + k, w.col, Padded(i), k == bar ? w.barattr : w.attr);
            ExpectRow(s, w.line + k, w.col - 1, b.files[i].Tagged ? "\xFB" : " ");
        }
        if (rows == 0) return;
        const FileEntry& f = b.files[top + bar];
        char size[32], dl[16];
        std::snprintf(size, sizeof size, "%ld bytes      ", static_cast<long>(f.Size));
        std::snprintf(dl, sizeof dl, "[%04d]", f.Downloads);
        const StatusLayout& st = kStatusFields;
        ExpectRow(s, st.size_line, st.size_col, size, 0x0A);
        ExpectRow(s, st.free_line, st.free_col, f.Free ? "(Free)" : "      ", 0x0A);
        ExpectRow(s, st.downloads_line, st.downloads_col, dl, 0x0A);
    }
    // After key k: the file list as ExpectFileWindow states it, on the
    // operator's screen and, the same, on the caller's.
    void ExpectBrowse(size_t k, int top, int rows, int bar) {
        SCOPED_TRACE("after key " + std::to_string(k));
        EXPECT_TRUE(CallerSees(k));
        ExpectFileWindow(Operator(k), top, rows, bar);
    }

    std::string Padded(int i) {
        std::string s = b.filenames[i];
        s.resize(12, ' ');
        return s;
    }

  private:
    std::string start_screen;
};

inline std::string ModeName(const ::testing::TestParamInfo<int>& p) {
    return p.param ? "Avatar" : "Ansi";
}
