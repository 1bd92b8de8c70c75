// The FOSSIL operations: one driver call each (Fsl_Byte a loop of them).
#include "comm/fossil.h"

#include "comm/line_state.h"
#include "platform/fossil_driver.h"

// A PORT of -1 would become 65535 in the cast, so each caller tests for local mode first.
static uint16_t Call(uint8_t ah, uint8_t al = 0) {
    return TheFossil().Int14(ah, al, static_cast<uint16_t>(PORT));
}

// 0 is success; 1 means the driver did not answer with its signature.
int Fsl_On() {
    if (PORT == -1) return 0;
    return Call(fossil::kInit) == fossil::kSignature ? 0 : 1;
}

int Fsl_Off() {
    if (PORT == -1) return 0;
    Call(fossil::kDeinit);
    return 0;
}

int Fsl_Flow() {
    if (PORT == -1) return 0;
    Call(fossil::kFlowControl, 0x02);
    return 0;
}

// Local mode counts as carrier present, so Input does not quit there.
int FslCD() {
    if (PORT == -1) return 0;
    return (Call(fossil::kStatus) & fossil::kStatusCarrier) ? 0 : 1;
}

int Fsl_kbhit() {
    if (PORT == -1) return 0;
    return Call(fossil::kPeek) == 0xFFFF ? 0 : 1;
}

// Offers the same byte until the driver answers nonzero, and blocks until then.
int Fsl_Byte(int ch) {
    if (PORT == -1) return 0;
    const uint8_t b = static_cast<uint8_t>(ch);
    while (Call(fossil::kTransmitNoWait, b) == 0) {
    }
    return 0;
}

// A nonzero high byte gives 0, just as a received NUL does: 0x0041 gives 65, 0xFFFF gives 0.
// Fsl_kbhit beforehand tells them apart.
int Fsl_Recv() {
    if (PORT == -1) return 0;
    uint16_t ax = Call(fossil::kReceive);
    return (ax >> 8) == 0 ? (ax & 0xFF) : 0;
}

void Fsl_Flush_Output() {
    if (PORT == -1) return;
    Call(fossil::kFlushOutput);
}

void Fsl_Flush_Input() {
    if (PORT == -1) return;
    Call(fossil::kPurgeInput);
}

long Fsl_OutQueued() {
    if (PORT == -1) return 0;
    return TheFossil().OutputQueued();
}
