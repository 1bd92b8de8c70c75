// The door's key codes, named once: what Input() returns and the browser
// acts on, what the operator's console gives for an extended key (after
// kExtended, platform/console.h), and what the caller's sequences decode to.
// An extended key is its PC scan code; a plain character is itself. The two
// share one range, so a plain H (72) reads the same as Up: that is the
// door's key map, not a clash to mend here.
#pragma once

// Quit: lost carrier, the operator's Esc, the caller's Q or q, the idle limit.
constexpr int kKeyQuit = 255;

// Plain characters the door acts on.
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnter = 13;
constexpr int kKeyEsc = 27;
constexpr int kKeySpace = 32;
constexpr int kKeyE = 'E';      // 69
constexpr int kKeyLowerE = 'e'; // 101
constexpr int kKeyQ = 'Q';      // 81, as PgDn when typed by the operator
constexpr int kKeyLowerQ = 'q'; // 113
// QRIX_KEYS=full: the finding keys, and DEL, a Backspace at a prompt.
constexpr int kKeySlash = '/';  // 47: search
constexpr int kKeyN = 'N';      // 78: new files
constexpr int kKeyLowerN = 'n'; // 110
constexpr int kKeyT = 'T';      // 84: sort order
constexpr int kKeyLowerT = 't'; // 116
constexpr int kKeyDel = 127;
// QRIX_KEYS=full: the information keys.
constexpr int kKeyHelp = '?';   // 63: the help window (also the operator's F5)
constexpr int kKeyV = 'V';      // 86: the file's details and contents
constexpr int kKeyLowerV = 'v'; // 118

// Extended keys: their PC scan codes.
constexpr int kKeyBackTab = 15;
constexpr int kKeyF1 = 59; // F1-F10 are 59-68
constexpr int kKeyF10 = 68;
constexpr int kKeyHome = 71;
constexpr int kKeyUp = 72;
constexpr int kKeyPgUp = 73;
constexpr int kKeyLeft = 75;
constexpr int kKeyCentre = 76; // the keypad's 5
constexpr int kKeyRight = 77;
constexpr int kKeyEnd = 79;
constexpr int kKeyDown = 80;
constexpr int kKeyPgDn = 81;
constexpr int kKeyInsert = 82;
constexpr int kKeyDelete = 83;
constexpr int kKeyF11 = 133;
constexpr int kKeyF12 = 134;
