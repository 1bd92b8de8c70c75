// placeholder: replaced by the list browser
#include "browse/selection.h"
int16_t Selection(NameSlot*, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, int16_t, uint8_t,
                  const char*, FileEntry*, TagEntry*) { return 0; }
