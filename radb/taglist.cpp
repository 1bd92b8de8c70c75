// placeholder: replaced by the tag list reader and writer
#include "radb/taglist.h"
int ReadTagList(TagEntry*) { return 1; }
int CompileTagList(const char*, const TagEntry*) { return 1; }
