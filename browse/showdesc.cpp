// placeholder: replaced by the description pane
#include "browse/showdesc.h"
int ShowDesc(int, const FileEntry*, int, const char*) { return 0; }
