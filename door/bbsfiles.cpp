// placeholder: replaced by the drop file and configuration reader
#include "door/bbsfiles.h"
#include "door/globals.h"
int ExitInfo(char*, char*, uint16_t*) { PORT = -1; Area = 1; return 1; }
int ReadConfig(char*, char* cfgpath, char*) { cfgpath[0] = 0; return 1; }
