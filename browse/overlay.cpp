// Pane rows as cell runs: the same form the bar is painted in, so that what
// is drawn, read back and sent again is the operator's screen cell for cell.
#include "browse/overlay.h"

#include <cstring>

#include "browse/showdesc.h"
#include "comm/conio.h"
#include "comm/output.h"

PaneRow::PaneRow(uint8_t attr) {
    for (int c = 0; c < kInfoPane.width; c++) {
        cells_[2 * c] = ' ';
        cells_[2 * c + 1] = attr;
    }
}

PaneRow& PaneRow::At(int col) {
    at_ = col < 0 ? 0 : col > kInfoPane.width ? kInfoPane.width : col;
    return *this;
}

PaneRow& PaneRow::Text(std::string_view s, uint8_t attr) {
    for (const char c : s) {
        if (at_ >= kInfoPane.width) break;
        Put(SafeByte(static_cast<uint8_t>(c)), attr);
    }
    return *this;
}

PaneRow& PaneRow::Put(uint8_t ch, uint8_t attr) {
    if (at_ >= kInfoPane.width) return *this;
    // A zero would end the run early: it is drawn as the blank it shows.
    cells_[2 * at_] = ch == 0 ? ' ' : ch;
    cells_[2 * at_ + 1] = attr;
    at_++;
    return *this;
}

void PaneRow::Draw(int row) const {
    OutText(kInfoPane.col, kInfoPane.top + row, cells_);
}

void SavePane(PaneCells* out) {
    std::memset(out, 0, sizeof *out);
    for (int r = 0; r < kInfoPane.rows; r++)
        gettext(kInfoPane.col, kInfoPane.top + r, kInfoPane.col + kInfoPane.width - 1,
                kInfoPane.top + r, out->cells[r]);
}

void RestorePane(const PaneCells& saved) {
    for (int r = 0; r < kInfoPane.rows; r++) {
        uint8_t row[2 * 45 + 2];
        std::memcpy(row, saved.cells[r], sizeof row);
        row[2 * kInfoPane.width] = 0;
        for (int c = 0; c < kInfoPane.width; c++)
            if (row[2 * c] == 0) row[2 * c] = ' ';
        OutText(kInfoPane.col, kInfoPane.top + r, row);
    }
}
