// The help window of the full key set: every key of the list in force, in
// the pane's place, until the caller presses any key; then the pane is
// given back as it was, cell for cell.
#pragma once

// Shows the keys of the file list (`file_list`) or of the tag list, waits
// for one key (which does nothing else) and gives the pane back.
void ShowHelp(bool file_list);
