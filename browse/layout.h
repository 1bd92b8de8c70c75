// The browser's screen: where its two windows, the tag column, the status
// fields and the description pane sit, the colours it draws in, and what a
// browse ends with. Every place, size and colour the browser draws at is
// named here once.
#pragma once
#include <cstdint>

// A list window: its first name at column `col`, line `line` (1-based), the
// bar `width` cells wide, `height` names shown; names in PC attribute
// `attr`, the bar in `barattr`; `mode` 0 is the file list, 1 the tag list.
struct ListLayout {
    int16_t width, col, line, height, attr, barattr;
    uint8_t mode;
};

constexpr ListLayout kFileListLayout{12, 17, 3, 18, 3, 31, 0}; // cyan; bright white on blue
constexpr ListLayout kTagListLayout{12, 2, 3, 17, 7, 23, 1};   // light grey; light grey on blue

// The file list's tag column: the first tags' names, 0-based column `x0`
// from line `y0`, at most `rows` of them, each padded to `width`.
struct TagColumnLayout {
    int x0, y0, rows, width;
};
constexpr TagColumnLayout kTagColumn{1, 2, 17, 12};

// The status fields under the file list (1-based column, line).
struct StatusLayout {
    int size_col, size_line, free_col, free_line, downloads_col, downloads_line;
};
constexpr StatusLayout kStatusFields{32, 20, 66, 20, 32, 21};

// The description pane right of the file list: `rows` rows of `width`
// characters from column `col`, line `top` (1-based).
struct PaneLayout {
    int col, top, rows, width;
};
constexpr PaneLayout kDescPane{33, 2, 17, 45};

// The full key set's screens in the pane's place (help, details, the tag
// list's totals), PC attributes on black.
struct InfoPalette {
    uint8_t label; // cyan, as the file list's names
    uint8_t value; // bright green, as the status fields and the pane's text
    uint8_t key;   // bright yellow, as the tag mark
};
constexpr InfoPalette kInfoPalette{3, 10, 14};

// A colour as chcoul takes it: ANSI foreground 30-37, background 40-47,
// bright 0 or 1.
struct AnsiColour {
    int fg, bg, bright;
};

// The file list's other colours. The pane's text is drawn in the status
// colour, which is what the pane's AVATAR clear fills it with.
struct BrowserPalette {
    AnsiColour tag_mark; // the check mark beside a tagged file
    AnsiColour status;   // size, "(Free)", download count
    uint8_t tag_column;  // PC attribute of the tag column (and its blanks)
    uint8_t pane;        // PC attribute of the pane's AVATAR clear
};

constexpr BrowserPalette kPalette{
    {33, 40, 1}, // bright yellow on black
    {32, 40, 1}, // bright green on black
    7,           // light grey on black
    10,          // bright green on black
};

// How a browse ended.
enum class SelectionEnd : int16_t {
    Done = 0,       // the caller left (or the tag list emptied)
    NoDescFile = 1, // the area's description file could not be opened
    EditTags = 2,   // E in the file list: the tag list next
};

// The file list's views (search, new files, sort orders; QRIX_KEYS=full):
// while one is on, the pane's last three rows say what it shows, from
// column `col`, `width` cells each: the search text (and its prompt), the
// view (new files, the order), the number of files or a note. The
// description keeps the rows above them.
struct ViewLinesLayout {
    int col, text_rows, find_line, view_line, count_line, width;
};
constexpr ViewLinesLayout kViewLines{33, 14, 16, 17, 18, 45};

struct ViewPalette {
    AnsiColour lines; // the three lines
    AnsiColour match; // the searched text where the pane shows it
};
constexpr ViewPalette kViewPalette{
    {36, 40, 1}, // bright cyan on black
    {30, 42, 0}, // black on green
};
