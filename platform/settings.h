// The door's settings: every QRIX_* variable, RA and TERM, read once from
// the environment when the door starts, and the port named on the command
// line, parsed once. The rest of the door reads them from here and never
// from the environment.
//
// A new setting is one field below and one row in the table of
// settings.cpp, which says the values it understands and what is used
// instead of any other (the operator is told), and one entry in the manual
// page (a test holds the page to the table).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A value a setting did not understand, and what the door uses instead.
struct MisreadSetting {
    const char* name;
    std::string value; // cut to 64 characters
    const char* instead;
};
constexpr size_t kMaxMisread = 16;

// QRIX_KEYS: which keys the browser acts on. Classic is the door's own
// keys and nothing else; full adds the keys that find files (search, new
// files, sort) and show more about them.
enum class KeySet : uint8_t { kClassic, kFull };

struct Settings {
    // Command line: the first argument, and the port it names (counted from
    // 1, as C's atoi reads it, kept to 16 bits); 0 without an argument.
    std::optional<std::string> arg;
    int16_t port = 0;

    std::optional<std::string> ra;         // RA: the BBS's home directory
    std::optional<std::string> term;       // TERM
    std::optional<std::string> console;    // QRIX_CONSOLE: the operator's terminal device
    std::map<long, std::string> ports;     // QRIX_PORT<n>, by n
    std::optional<std::string> drives[26]; // QRIX_DRIVE_<letter>, A to Z (upper case wins)
    int taglist_recno_base = 0;            // QRIX_TAGLIST_RECNO_BASE: 0 or 1
    long telnet_wait_s = 0;                // QRIX_TELNET_WAIT: 0 for the default
    long idle_seconds = 0;                 // QRIX_IDLE_SECONDS: 0 for never
    KeySet keys = KeySet::kClassic;        // QRIX_KEYS: classic or full
    std::optional<std::string> log;        // QRIX_LOG: file the operator's notes are added to
    // The line modes' texts, read as they are (comm/linemode says what
    // they mean).
    std::optional<std::string> charset; // QRIX_CHARSET
    std::optional<std::string> output;  // QRIX_OUTPUT
    // QRIX_START_SCREEN: the start screen's file (unset: tag.ans in the
    // door's directory).
    std::optional<std::string> start_screen;
    // The values the settings did not understand, in the environment's
    // order.
    std::vector<MisreadSetting> misread;

    // The finding and information keys are on (QRIX_KEYS=full).
    bool FullKeys() const { return keys == KeySet::kFull; }

    // QRIX_PORT<n>, or nullptr when it is not set.
    const char* PortSpec(long n) const;
    // The root QRIX_DRIVE_<letter> maps a drive onto, or nullptr.
    const char* DriveRoot(char letter) const;
};

// The port argument as C's atoi reads it (blanks, one sign, digits), kept to
// 16 bits.
int16_t ParsePort(const char* s);

// Reads the command line (argv[0] is not read; argc may be 0) and the
// process's environment.
Settings ReadSettings(int argc, const char* const* argv);

// Every variable of the table, and the prefixes of the families
// (QRIX_PORT<n>, QRIX_DRIVE_<letter>).
std::vector<std::string> SettingNames();
// One operator's note per value a setting did not understand: the setting,
// the value, and what is used instead.
void NoteMisreadSettings(const Settings& s);

// The settings in force. Until SetSettings is called, the environment as it
// was at the first call.
const Settings& TheSettings();
void SetSettings(const Settings& s);
