// The description pane beside the file list.
#pragma once
#include "door/globals.h"

// Shows the long description of entry `index`. Returns 0, or 1 when the
// area's description file cannot be opened (nothing is drawn then).
int ShowDesc(int index, const FileEntry* files, int count, const char* basepath);
