// The description pane: the start of the long description of the file under
// the bar, in the pane's place and size (kDescPane), read afresh from the
// area's description file every time the bar is shown.
#include "browse/showdesc.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "browse/layout.h"
#include "comm/conio.h"
#include "comm/fossil.h"
#include "comm/line_state.h"
#include "comm/output.h"
#include "platform/console.h"
#include "platform/dosfile.h"
#include "radb/fdb.h"

namespace {

constexpr int kTextBuf = 750; // at least 30 zero bytes always follow the text
constexpr int kTextMax = 720;

} // namespace

void BlankPane() {
    if (AVT_MODE) {
        // AVATAR clear area: the pane's attribute, rows and columns from the
        // cursor; the local screen is blanked directly, in the attribute the
        // code gives the caller's, whatever colour is in force.
        position(kDescPane.col, kDescPane.top);
        clrarea(kPalette.pane, kDescPane.rows, kDescPane.width);
        Screen& scr = TheConsole().scr;
        const uint8_t in_force = scr.attr;
        scr.attr = kPalette.pane;
        for (int row = kDescPane.top; row < kDescPane.top + kDescPane.rows; row++) {
            gotoxy(kDescPane.col, row);
            for (int i = 0; i < kDescPane.width; i++)
                putch(' ');
        }
        scr.attr = in_force;
    } else {
        for (int row = kDescPane.top; row < kDescPane.top + kDescPane.rows; row++) {
            position(kDescPane.col, row);
            for (int i = 0; i < kDescPane.width; i++)
                envoi(' ', 1);
        }
    }
}

namespace {

bool IsLineEnd(uint8_t b) {
    return b == 13 || b == 10;
}

} // namespace

void WritePaneText(const uint8_t* buf, int rows, const uint8_t* mark, void (*colour)(bool)) {
    if (rows > kDescPane.rows) rows = kDescPane.rows;
    int pos = 0;
    bool marked = false;
    for (int row = kDescPane.top; row < kDescPane.top + rows; row++) {
        position(kDescPane.col, row);
        for (int n = 0; n < kDescPane.width; n++) {
            // The buffer ends in zeros, so the text always stops inside it.
            if (pos >= kTextBuf - 2) return;
            uint8_t b = buf[pos];
            if (b == 0) return;
            if (IsLineEnd(b)) {
                pos += 2;
                break;
            }
            if (mark && (mark[pos] != 0) != marked) {
                marked = !marked;
                colour(marked);
            }
            envoi(SafeByte(b), 1);
            pos++;
            // A line break right after a full row ends that row, not the next.
            if (n == kDescPane.width - 1 && IsLineEnd(buf[pos])) pos += 2;
        }
    }
}

uint8_t SafeByte(uint8_t b) {
    return b < 0x20 || b == 0x7F ? ' ' : b;
}

void SafeName(char* out, const char* name) {
    int n = 0;
    for (; n < 12 && name[n]; n++) {
        out[n] = static_cast<char>(SafeByte(static_cast<uint8_t>(name[n])));
    }
    out[n] = 0;
}

int ShowDesc(int index, const FileEntry* files, int count, const char* basepath) {
    char path[kAreaPathBuf];
    if (!AreaPath(path, sizeof path, basepath, Area, FdbFile::kDescriptions))
        return 1; // no such path fits
    UniqueFile f(OpenRead(path));
    if (!f) return 1;

    BlankPane();
    // The blanking has to reach the caller before the text does.
    Fsl_Flush_Output();

    if (count > MAX_FILES) count = MAX_FILES;
    if (count <= 0 || index < 0 || index >= count) return 0;
    const int32_t own = files[index].DescPtr;
    if (own < 0) return 0;

    uint8_t buf[kTextBuf];
    std::memset(buf, 0, sizeof buf);

    int32_t end = 0;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        long size = std::ftell(f.get());
        if (size > INT32_MAX) size = INT32_MAX;
        if (size > 0) end = static_cast<int32_t>(size);
    }
    // The description runs up to the next larger pointer of a listed entry.
    for (int r = 0; r < count; r++) {
        int32_t p = files[r].DescPtr;
        if (p < end && p > own) end = p;
    }
    int32_t length = end - own; // both non-negative: no overflow
    if (length > 0 && std::fseek(f.get(), own, SEEK_SET) == 0) {
        size_t want = static_cast<size_t>(length < kTextMax ? length : kTextMax);
        size_t got = std::fread(buf, 1, want, f.get());
        (void)got; // a short read leaves zeros, which end the text
    }
    WritePaneText(buf, kDescPane.rows, nullptr, nullptr);
    return 0;
}
