// What the full key set draws in the description pane's place (columns
// 33-77, rows 2-18): whole rows of cells, each drawn in one run, and the
// pane's cells saved and given back exactly, on both screens.
#pragma once
#include <cstdint>
#include <string_view>

#include "browse/layout.h"

constexpr PaneLayout kInfoPane = kDescPane;
constexpr uint8_t kInfoLabel = kInfoPalette.label;
constexpr uint8_t kInfoValue = kInfoPalette.value;
constexpr uint8_t kInfoKey = kInfoPalette.key;
static_assert(kInfoPane.width == 45 && kInfoPane.rows == 17, "the cell buffers below");

// One row of the pane: spaces first, then texts written from a column on,
// cut at the row's end; every byte goes through SafeByte.
class PaneRow {
  public:
    explicit PaneRow(uint8_t attr = kInfoValue);
    PaneRow& At(int col);
    PaneRow& Text(std::string_view s, uint8_t attr = kInfoValue);
    PaneRow& Put(uint8_t ch, uint8_t attr); // one PC character as it is (frames)
    // Sends the row at pane row `row` (0 is screen row 2).
    void Draw(int row) const;

  private:
    uint8_t cells_[2 * 45 + 2] = {};
    int at_ = 0;
};

// The pane's cells as the operator's screen holds them.
struct PaneCells {
    uint8_t cells[17][2 * 45 + 2];
};
void SavePane(PaneCells* out);
// Sends them back: both screens show the pane as it was saved.
void RestorePane(const PaneCells& saved);
