// placeholder: replaced by the header reader
#include "radb/fdb.h"
int16_t ReadFdb(const char*, FileEntry*) { return -1; }
