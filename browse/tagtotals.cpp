// The totals are summed again from the header records on every drawing, so
// that they follow each removal whatever its area.
#include "browse/tagtotals.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "browse/overlay.h"
#include "comm/line_state.h"
#include "radb/fileinfo.h"

namespace {

// Turns the tag table into labelled rows of figures. DrawTagTotals sums the tags once, then hands
// each figure to Row, the size by way of Grouped and the transfer time by way of DownloadSeconds.
// Values start at this column so that they line up.
constexpr int kValueCol = 10;

// A comma goes in where the digits left are a multiple of three: 1048576 has seven, so commas fall
// before the second and the fifth, giving 1,048,576. A negative count becomes 0.
std::string Grouped(int64_t n) {
    std::string digits = std::to_string(n < 0 ? 0 : n), out;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

void Row(int row, const char* label, const std::string& value) {
    PaneRow r;
    r.Text(label, kInfoLabel).At(kValueCol).Text(value);
    r.Draw(row);
}

} // namespace

int64_t DownloadSeconds(int64_t bytes, uint32_t baud) {
    if (baud == 0 || bytes <= 0) return 0;
    // bytes / (baud / 10) * (100 + overhead) / 100, in whole numbers.
    const int64_t num = bytes * 10 * (100 + kProtocolOverheadPercent);
    const int64_t den = static_cast<int64_t>(baud) * 100;
    // Adding den - 1 rounds up: 1,000,000 bytes at 9600 make 1,100,000,000 / 960,000, so 1146
    // seconds, shown as 0:19:06.
    return (num + den - 1) / den;
}

void DrawTagTotals(const char* basepath, const TagTable& tags, bool whole) {
    const TagTotals t = SumTags(basepath, tags);
    if (whole) {
        PaneRow title;
        title.Text("Tagged files", kInfoKey);
        title.Draw(0);
        PaneRow().Draw(1);
    }
    Row(2, "Tags", std::to_string(t.count));
    Row(3, "Size", Grouped(t.bytes) + (t.bytes == 1 ? " byte" : " bytes"));
    Row(4, "Free", std::to_string(t.free));
    const bool local = PORT == -1 || BAUD == 0;
    if (local) {
        if (whole) PaneRow().Draw(5);
    } else {
        const int64_t s = DownloadSeconds(t.bytes, BAUD);
        char time[48];
        std::snprintf(time, sizeof time, "%" PRId64 ":%02d:%02d at %u bps", s / 3600,
                      static_cast<int>(s / 60 % 60), static_cast<int>(s % 60),
                      static_cast<unsigned>(BAUD));
        Row(5, "Time", time);
    }
    // After a removal the title, the note and the blank rows still stand, so only the figures are
    // redrawn.
    if (!whole) return;
    PaneRow note;
    if (!local) {
        char text[48];
        std::snprintf(text, sizeof text, "(with %d%% for the protocol)", kProtocolOverheadPercent);
        note.At(kValueCol).Text(text, kInfoLabel);
    }
    note.Draw(6);
    for (int row = 7; row < kInfoPane.rows; row++)
        PaneRow().Draw(row);
}
