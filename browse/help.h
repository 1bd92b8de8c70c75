// The help window of the full key set: every key of the list in force, in
// the pane's place, until the caller presses any key; then the pane is
// given back as it was, cell for cell.
#pragma once
#include <span>

// One row of the window: the keys in the key column, what they do in the
// text column. A row is drawn whole or not at all: the frame's right side
// stands at kInfoPane.width - 1, so a text may take the columns from
// kHelpWhatCol up to the one before it, and the keys end before
// kHelpWhatCol with a space to spare.
struct HelpRow {
    const char* keys;
    const char* what;
};
constexpr int kHelpKeyCol = 2, kHelpWhatCol = 15;

// The rows of the file list's keys (`file_list`) or of the tag list's.
std::span<const HelpRow> HelpRows(bool file_list);

// Shows the keys of the file list (`file_list`) or of the tag list, waits
// for one key (which does nothing else) and gives the pane back.
void ShowHelp(bool file_list);
