/*
 * Sets up a browser test's lists and files on one side and checks its result on the other. The
 * set-up half fills the file, name and tag lists and writes the description file that the browse
 * then reads. The checking half cuts the recorded driver calls into the bytes sent per key,
 * replays bytes through a terminal emulator into a Screen, and compares cells with expected text
 * or with the operator's screen. Rows and columns given by tests count from 1, while Screen cells
 * count from 0, so the helpers subtract 1 on the way in.
 */
#include "tests/browse/screen_script.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "browse/selection.h"
#include "tests/support/avatar_screen.h"
#include "tests/support/vterm_screen.h"

void Browse::MakeFiles(int count) {
    n = static_cast<int16_t>(count);
    for (int i = 0; i < count; i++) {
        FileEntry& f = files[i];
        // The modulo holds the number to four digits, so a name is 12 characters and its end byte,
        // exactly the 13 bytes copied below; i = 17 gives FILE0017.ZIP.
        std::snprintf(f.Name, sizeof f.Name, "FILE%04u.ZIP", static_cast<unsigned>(i) % 10000u);
        f.RecNo = static_cast<int16_t>(2 * i + 1);
        f.Size = 1000 + i;
        f.Downloads = static_cast<int16_t>(i);
        f.DescPtr = -1;
        std::memcpy(filenames[i], f.Name, 13);
    }
}

void Browse::SetName(int i, std::string_view name) {
    // Clearing all 13 bytes first leaves a short name padded with zeros, and a name cut at 12
    // still ends in one.
    std::memset(files[i].Name, 0, 13);
    std::memcpy(files[i].Name, name.data(), name.size() < 12 ? name.size() : 12);
    std::memcpy(filenames[i], files[i].Name, 13);
}

void Browse::AddTag(std::string_view name, int16_t area, int16_t recno) {
    // The new tag goes into the slot NbTag points at, so the count rises only after the slot is
    // filled. The file's own Tagged mark is left alone.
    TagEntry& t = tags[tags.NbTag];
    std::memset(t.Name, 0, 13);
    std::memcpy(t.Name, name.data(), name.size() < 12 ? name.size() : 12);
    t.Area = area;
    t.RecNo = recno;
    tags.NbTag++;
}

void Browse::WriteDesc(std::string_view bytes) const {
    std::string dir = basepath + "/txt";
    // The result is ignored because the directory may exist from an earlier call; a real failure
    // shows up when the file is opened. Area is read at this moment, so a test sets it first.
    mkdir(dir.c_str(), 0755);
    std::string p = dir + "/fdb" + std::to_string(Area) + ".txt";
    FILE* f = std::fopen(p.c_str(), "wb");
    ASSERT_NE(f, nullptr) << p;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The PC numbers blue 1 and red 4, ANSI the other way round, so 1 becomes 34 and 4 becomes 31.
static const int kPcToAnsi[8] = {30, 34, 32, 36, 31, 35, 33, 37};

std::string Codes::pos(int x, int y) const {
    // Both forms put the row before the column; AVATAR takes them as raw bytes, ANSI as decimal
    // text.
    if (avatar) return std::string{0x16, 0x08, static_cast<char>(y), static_cast<char>(x)};
    return "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}

std::string Codes::colour(int fg, int bg, int bright) const {
    if (avatar) {
        static const int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        // Foreground 33 on background 44, bright, gives 16 * 1 + 6 + 8 = 1Eh.
        int a = 16 * kAnsiToPc[bg - 40] + kAnsiToPc[fg - 30] + (bright ? 8 : 0);
        return std::string{0x16, 0x01, static_cast<char>(a)};
    }
    // The brightness goes first because a 0 there resets every attribute, which would undo colours
    // set before it.
    return "\x1b[" + std::to_string(bright) + ";" + std::to_string(fg) + ";" + std::to_string(bg) +
           "m";
}

std::string Codes::attr(int a) const {
    // Attribute 4Eh becomes 1;33;41: yellow 6 maps to 33, red 4 to 31 + 10, and bit 3 sets bright.
    // Bit 7 is dropped.
    return colour(kPcToAnsi[a & 7], kPcToAnsi[(a >> 4) & 7] + 10, (a & 8) ? 1 : 0);
}

std::string Codes::cell_row(int x, int y, std::string_view text, int a) const {
    return pos(x, y) + attr(a) + std::string(text);
}

std::vector<std::string> SentPerKey(const RecordingFossil& line) {
    // One entry exists before any status call, so k key reads give k + 1 entries and the set-up
    // drawing lands in [0].
    std::vector<std::string> out(1);
    for (const auto& c : line.calls) {
        if (c.ah == fossil::kStatus) out.emplace_back();
        // Accepted bytes only: the recorder takes each 0Bh call unless told
        // to refuse, and tests here never refuse.
        if (c.ah == fossil::kTransmitNoWait) out.back() += static_cast<char>(c.al);
    }
    return out;
}

std::string SentForKey(const RecordingFossil& line, size_t k) {
    auto v = SentPerKey(line);
    return k < v.size() ? v[k] : std::string();
}

std::string Visible(std::string_view bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        // The '<' is escaped too, as <3C>, so a literal one can't be mistaken for the start of a
        // hex code.
        if (c >= 0x20 && c < 0x7F && c != '<') {
            s += static_cast<char>(c);
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "<%02X>", c);
            s += b;
        }
    }
    return s;
}

void Paint(Screen& scr, int row, int col, std::string_view text, int attr) {
    for (size_t i = 0; i < text.size(); i++)
        scr.at(col - 1 + static_cast<int>(i), row - 1) =
            Cell{static_cast<uint8_t>(text[i]), static_cast<uint8_t>(attr)};
}

std::string Cells(const Screen& scr, int row, int col, int width) {
    std::string s;
    for (int i = 0; i < width; i++)
        s += static_cast<char>(scr.at(col - 1 + i, row - 1).ch);
    return s;
}

::testing::AssertionResult RowIs(const Screen& scr, int row, int col, std::string_view text,
                                 int attr) {
    // Only as many cells as the text is long are compared; to check that the rest of a field is
    // blank, pad the text with spaces.
    std::string got = Cells(scr, row, col, static_cast<int>(text.size()));
    bool ok = got == text;
    int bad = -1;
    if (attr >= 0)
        for (size_t i = 0; i < text.size() && bad < 0; i++)
            if (scr.at(col - 1 + static_cast<int>(i), row - 1).attr != attr)
                bad = static_cast<int>(i);
    if (ok && bad < 0) return ::testing::AssertionSuccess();
    std::string attrs;
    for (size_t i = 0; i < text.size(); i++) {
        char b[8];
        std::snprintf(b, sizeof b, "%02X ", scr.at(col - 1 + static_cast<int>(i), row - 1).attr);
        attrs += b;
    }
    char want[16] = "any";
    if (attr >= 0) std::snprintf(want, sizeof want, "%02X", static_cast<unsigned>(attr) & 0xFFu);
    return ::testing::AssertionFailure()
           << "row " << row << " from column " << col << "\n  expected: \"" << Visible(text)
           << "\" in attribute " << want << "\n  actual:   \"" << Visible(got) << "\""
           << (bad >= 0 ? " (attribute differs at offset " + std::to_string(bad) + ")" : "")
           << "\n  attributes: " << attrs << "\n  whole row: \"" << Visible(scr.row_text(row))
           << "\"";
}

Screen CallerScreen(bool avatar, std::string_view bytes) {
    Screen s;
    // The emulator starts blank, so the bytes must include everything sent since the start for the
    // result to be the full screen.
    if (avatar) {
        AvatarScreen av;
        av.feed(bytes);
        for (int y = 0; y < Screen::H; y++)
            for (int x = 0; x < Screen::W; x++)
                s.at(x, y) = av.cell(x, y);
    } else {
        VtermScreen vt;
        vt.feed(bytes);
        for (int y = 0; y < Screen::H; y++)
            for (int x = 0; x < Screen::W; x++)
                s.at(x, y) = vt.cell(x, y);
    }
    return s;
}

::testing::AssertionResult SameScreens(const Screen& caller, const Screen& local) {
    std::string diff;
    for (int y = 0; y < Screen::H; y++) {
        bool glyph = false;
        for (int x = 0; x < Screen::W; x++) {
            // The local screen is asked because it keeps the raw byte that was drawn. A zero byte
            // doesn't count as a glyph, so its row is still compared.
            const uint8_t ch = local.at(x, y).ch;
            glyph = glyph || (ch >= 0x01 && ch < 0x20) || ch == 0x7F;
        }
        if (glyph) continue;
        int first = -1;
        // Stops at the row's first unequal cell, in character or attribute; later rows are still
        // checked, so one failure lists them all.
        for (int x = 0; x < Screen::W && first < 0; x++)
            if (!(caller.at(x, y) == local.at(x, y))) first = x;
        if (first < 0) continue;
        char b[64];
        std::snprintf(b, sizeof b, "row %d differs from column %d (attributes %02X and %02X)\n",
                      y + 1, first + 1, caller.at(first, y).attr, local.at(first, y).attr);
        diff += b;
        diff += "  caller:   \"" + Visible(caller.row_text(y + 1)) + "\"\n";
        diff += "  operator: \"" + Visible(local.row_text(y + 1)) + "\"\n";
    }
    if (diff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the caller's screen is not the operator's:\n" << diff;
}
