// The door's settings, read once: one table row per environment variable,
// each with the values it understands and what is used instead of any other.
#include "platform/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/notes.h"

extern char** environ;

namespace {

// A whole decimal number in [lo, hi] into `out`; false (out untouched) for
// anything else.
bool Number(const char* v, long lo, long hi, long& out) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(v, &end, 10);
    if (end == v || *end != 0 || errno == ERANGE || n < lo || n > hi) return false;
    out = n;
    return true;
}

// One of `words` into `out`, spelt in any case and with or without '-' or
// '_' (UTF-8, utf-8, UTF8 and utf8 are one word); `out` then holds the word
// as the table spells it. False for anything else.
bool Word(const char* v, std::initializer_list<const char*> words,
          std::optional<std::string>& out) {
    std::string key;
    for (const char* p = v; *p && key.size() < 32; p++)
        if (*p != '-' && *p != '_')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    for (const char* w : words)
        if (key == w) {
            out = w;
            return true;
        }
    return false;
}

// A setting: its variable, how it takes a value (false: not understood, the
// setting keeps its default), and the default as the operator is told it.
struct Row {
    const char* name;
    bool (*take)(Settings& s, const char* value);
    const char* instead;
};

const Row kRows[] = {
    {"RA", [](Settings& s, const char* v) { return s.ra = v, true; }, nullptr},
    {"TERM", [](Settings& s, const char* v) { return s.term = v, true; }, nullptr},
    {"QRIX_CONSOLE", [](Settings& s, const char* v) { return s.console = v, true; }, nullptr},
    {"QRIX_TAGLIST_RECNO_BASE",
     [](Settings& s, const char* v) {
         // Exactly 0 or 1: a list's numbering is no place for guesses.
         if (std::strcmp(v, "0") != 0 && std::strcmp(v, "1") != 0) return false;
         s.taglist_recno_base = v[0] - '0';
         return true;
     },
     "0"},
    {"QRIX_TELNET_WAIT",
     [](Settings& s, const char* v) { return Number(v, 1, 86400, s.telnet_wait_s); }, "300"},
    {"QRIX_IDLE_SECONDS",
     [](Settings& s, const char* v) { return Number(v, 0, 7 * 86400, s.idle_seconds); },
     "0 (no limit)"},
    {"QRIX_CHARSET",
     [](Settings& s, const char* v) {
         return Word(v, {"cp437", "utf8", "auto"}, s.charset);
     },
     "cp437"},
    {"QRIX_OUTPUT",
     [](Settings& s, const char* v) {
         return Word(v, {"exact", "lean", "auto"}, s.output);
     },
     "exact"},
    {"QRIX_START_SCREEN", [](Settings& s, const char* v) { return s.start_screen = v, true; },
     nullptr},
    {"QRIX_KEYS",
     [](Settings& s, const char* v) {
         std::optional<std::string> w;
         if (!Word(v, {"classic", "full"}, w)) return false;
         s.keys = *w == "full" ? KeySet::kFull : KeySet::kClassic;
         return true;
     },
     "classic"},
    {"QRIX_LOG", [](Settings& s, const char* v) { return s.log = v, true; }, nullptr},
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
        const char* value = eq + 1;
        bool known = false;
        for (const Row& r : kRows) {
            if (std::strlen(r.name) != nlen || std::strncmp(r.name, *e, nlen) != 0) continue;
            known = true;
            // An empty value is a setting left unset.
            if (r.instead && !*value) break;
            if (!r.take(s, value) && s.misread.size() < kMaxMisread)
                s.misread.push_back({r.name, std::string(value).substr(0, 64), r.instead});
            break;
        }
        if (!known) TakeFamily(s, *e, nlen, value);
    }
    return s;
}

std::vector<std::string> SettingNames() {
    std::vector<std::string> v;
    for (const Row& r : kRows)
        v.push_back(r.name);
    v.push_back("QRIX_PORT");
    v.push_back("QRIX_DRIVE_");
    return v;
}

void NoteMisreadSettings(const Settings& s) {
    for (const MisreadSetting& m : s.misread)
        OperatorNote("qrix: setting %s=%s not understood: %s is used instead", m.name,
                     m.value.c_str(), m.instead);
}

const Settings& TheSettings() {
    return Current();
}

void SetSettings(const Settings& s) {
    Current() = s;
}
