// The door's settings, read once: one table row per environment variable.
#include "platform/settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

// A whole decimal number in [lo, hi], or `fallback`.
long Number(const char* v, long lo, long hi, long fallback) {
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end == v || *end != 0 || n < lo || n > hi) return fallback;
    return n;
}

struct Row {
    const char* name;
    void (*take)(Settings& s, const char* value);
};

const Row kRows[] = {
    {"RA", [](Settings& s, const char* v) { s.ra = v; }},
    {"TERM", [](Settings& s, const char* v) { s.term = v; }},
    {"QRIX_CONSOLE", [](Settings& s, const char* v) { s.console = v; }},
    {"QRIX_TAGLIST_RECNO_BASE",
     [](Settings& s, const char* v) { s.taglist_recno_base = std::strcmp(v, "1") == 0 ? 1 : 0; }},
    {"QRIX_TELNET_WAIT",
     [](Settings& s, const char* v) { s.telnet_wait_s = Number(v, 1, 86400, 0); }},
    {"QRIX_IDLE_SECONDS",
     [](Settings& s, const char* v) { s.idle_seconds = Number(v, 0, 7 * 86400, 0); }},
    {"QRIX_CHARSET", [](Settings& s, const char* v) { s.charset = v; }},
    {"QRIX_OUTPUT", [](Settings& s, const char* v) { s.output = v; }},
    {"QRIX_KEYS",
     [](Settings& s, const char* v) {
         s.keys = std::strcmp(v, "full") == 0 ? KeySet::kFull : KeySet::kClassic;
     }},
};

// The variables whose names carry a number or a letter.
void TakeFamily(Settings& s, const char* name, size_t nlen, const char* value) {
    constexpr const char kPort[] = "QRIX_PORT";
    constexpr const char kDrive[] = "QRIX_DRIVE_";
    if (nlen > sizeof kPort - 1 && std::strncmp(name, kPort, sizeof kPort - 1) == 0) {
        long n = 0;
        for (size_t i = sizeof kPort - 1; i < nlen; i++) {
            if (name[i] < '0' || name[i] > '9' || n > 1000000) return;
            n = n * 10 + (name[i] - '0');
        }
        s.ports[n] = value;
    } else if (nlen == sizeof kDrive && std::strncmp(name, kDrive, sizeof kDrive - 1) == 0) {
        const unsigned char c = static_cast<unsigned char>(name[nlen - 1]);
        if (!std::isalpha(c)) return;
        auto& slot = s.drives[std::toupper(c) - 'A'];
        // QRIX_DRIVE_C wins over QRIX_DRIVE_c, whichever comes first.
        if (std::isupper(c) || !slot) slot = value;
    }
}

Settings& Current() {
    static Settings s = ReadSettings(0, nullptr);
    return s;
}

} // namespace

const char* Settings::PortSpec(long n) const {
    auto it = ports.find(n);
    return it == ports.end() ? nullptr : it->second.c_str();
}

const char* Settings::DriveRoot(char letter) const {
    const unsigned char c = static_cast<unsigned char>(letter);
    if (!std::isalpha(c)) return nullptr;
    const auto& d = drives[std::toupper(c) - 'A'];
    return d ? d->c_str() : nullptr;
}

int16_t ParsePort(const char* s) {
    while (*s == ' ' || *s == '\t')
        s++;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    uint32_t v = 0;
    while (*s >= '0' && *s <= '9')
        v = v * 10 + static_cast<uint32_t>(*s++ - '0');
    if (neg) v = 0u - v;
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

Settings ReadSettings(int argc, const char* const* argv) {
    Settings s;
    if (argc > 1 && argv && argv[1]) {
        s.arg = argv[1];
        s.port = ParsePort(argv[1]);
    }
    for (char** e = environ; e && *e; e++) {
        const char* eq = std::strchr(*e, '=');
        if (!eq) continue;
        const size_t nlen = static_cast<size_t>(eq - *e);
        bool known = false;
        for (const Row& r : kRows) {
            if (std::strlen(r.name) == nlen && std::strncmp(r.name, *e, nlen) == 0) {
                r.take(s, eq + 1);
                known = true;
                break;
            }
        }
        if (!known) TakeFamily(s, *e, nlen, eq + 1);
    }
    return s;
}

const Settings& TheSettings() {
    return Current();
}

void SetSettings(const Settings& s) {
    Current() = s;
}
