// Ctrl-C and Ctrl-Break made harmless, keyboard repeat, screen fonts.
#include "door/prep.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/dosfile.h"

void traitement(int) {}

void install(void (*handler)(int)) {
    // Signals stay blocked while the handlers are changed, so none arrives
    // half-way.
    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void nobreak() {
    install(traitement);
}

void keyrepeat() {
    TheBios().SetKeyRepeat(0x00, 0x00);
}

int Font(const char* path) {
    UniqueFile f(OpenRead(path));
    if (!f) return 1;
    uint8_t buf[4096];
    size_t got = std::fread(buf, 1, sizeof buf, f.get());
    f.reset();
    // A short or empty file is no font: loaded, it would blank the glyphs
    // it lacks.
    if (got < sizeof buf) return 1;
    TheBios().LoadFont(buf, 255, 0, 0, 16);
    return 0;
}
