// The help window: a frame over the description pane's place with one row a
// key. It covers nothing of the start screen beside the door's own places,
// and the key that closes it is spent on closing it.
#include "browse/help.h"

#include <iterator>
#include <span>

#include "browse/overlay.h"
#include "comm/input.h"

namespace {

// The file list's keys: the door's own first, then the full key set's.
constexpr HelpRow kFileListHelp[] = {
    {"Up Down", "move the bar (also 8 2)"},
    {"PgUp PgDn", "a page up or down (also 4 6)"},
    {"Home End", "first or last file"},
    {"Space Enter", "tag or untag the file"},
    {"E", "the tag list"},
    {"Q", "leave"},
    {"V", "details and archive contents"},
    {"  PgUp PgDn", "scroll the contents"},
    {"  V Esc", "back to the description"},
    {"/", "type to search (Enter, Esc)"},
    {"N", "new files since last call"},
    {"T", "the next sort order"},
    {"?", "this help"},
};
// Inside the frame: 15 rows.
static_assert(std::size(kFileListHelp) <= 15);

constexpr HelpRow kTagListHelp[] = {
    {"Up Down", "move the bar (also 8 2)"}, {"PgUp PgDn", "a page up or down (also 4 6)"},
    {"Home End", "first or last tag"},      {"Space Enter", "remove the tag"},
    {"Q", "back to the file list"},         {"?", "this help"},
};

// The frame's PC line characters.
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kLine = 0xC4, kSide = 0xB3;

void Frame(int row, uint8_t left, uint8_t right, const char* title) {
    PaneRow r(kInfoLabel);
    r.Put(left, kInfoLabel);
    for (int c = 1; c < kInfoPane.width - 1; c++)
        r.Put(kLine, kInfoLabel);
    r.Put(right, kInfoLabel);
    if (title) r.At(2).Text(" ").Text(title, kInfoKey).Text(" ");
    r.Draw(row);
}

void Body(int row, const HelpRow* h) {
    PaneRow r(kInfoValue);
    r.Put(kSide, kInfoLabel);
    if (h) r.At(kHelpKeyCol).Text(h->keys, kInfoKey).At(kHelpWhatCol).Text(h->what, kInfoValue);
    r.At(kInfoPane.width - 1).Put(kSide, kInfoLabel);
    r.Draw(row);
}

} // namespace

std::span<const HelpRow> HelpRows(bool file_list) {
    if (file_list) return kFileListHelp;
    return kTagListHelp;
}

void ShowHelp(bool file_list) {
    PaneCells saved;
    SavePane(&saved);
    const std::span<const HelpRow> rows = HelpRows(file_list);
    const int n = static_cast<int>(rows.size());
    Frame(0, kTopLeft, kTopRight, file_list ? "Keys of the file list" : "Keys of the tag list");
    const int inside = kInfoPane.rows - 2;
    for (int i = 0; i < inside; i++)
        Body(1 + i, i < n ? &rows[static_cast<size_t>(i)] : nullptr);
    Frame(kInfoPane.rows - 1, kBottomLeft, kBottomRight, "any key closes");
    Input();
    RestorePane(saved);
}
