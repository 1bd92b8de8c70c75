// SIGHUP and SIGTERM: the BBS hanging up or stopping the door. From the first
// one on, the line counts as lost: carrier reads as gone, output stops
// waiting, and the door winds down through its normal ending.
#pragma once

void InstallStopSignals();
bool StopRequested();
void RequestStop(); // as if a stop signal had come (tests, hang-ups)
void ClearStop();   // tests only
// A descriptor that turns readable when a stop signal arrives, for waits.
int StopFd();
