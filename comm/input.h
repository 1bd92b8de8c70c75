// The door's one source of keys: the operator's keyboard and the caller's
// bytes, turned into one key code each; 255 is quit (and lost carrier).
#pragma once

int Input();
// The remote byte map: kDropped for a byte that is dropped (ESC and "["),
// else the key code of a byte from the caller.
constexpr int kDropped = 0x1000;
int RemoteKey(int byte);
