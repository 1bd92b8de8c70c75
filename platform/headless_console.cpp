// The current console: a headless one until a backend sets another.
#include "platform/headless_console.h"

static HeadlessConsole g_default_console;
static Console* g_console = &g_default_console;

Console& TheConsole() {
    return *g_console;
}
void SetConsole(Console* c) {
    g_console = c ? c : &g_default_console;
}
