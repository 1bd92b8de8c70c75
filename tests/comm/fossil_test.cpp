// The FOSSIL operations: register blocks sent, answers read.
#include <gtest/gtest.h>

#include "comm/fossil.h"
#include "door/globals.h"
#include "tests/support/door_env.h"

using Call = RecordingFossil::Call;

// The queued byte makes the zeros from Fsl_kbhit and Fsl_Recv telling: input is there, yet local
// mode must not look at it.
TEST(Fossil, LocalModeMakesNoCall) {
    DoorEnv env(false);
    env.line.queue("x");
    EXPECT_EQ(Fsl_On(), 0);
    EXPECT_EQ(Fsl_Off(), 0);
    EXPECT_EQ(Fsl_Flow(), 0);
    EXPECT_EQ(FslCD(), 0);
    EXPECT_EQ(Fsl_kbhit(), 0);
    EXPECT_EQ(Fsl_Byte('A'), 0);
    EXPECT_EQ(Fsl_Recv(), 0);
    Fsl_Flush_Output();
    Fsl_Flush_Input();
    EXPECT_TRUE(env.line.calls.empty());
}

TEST(Fossil, EachOperationIsOneCallWithPortInDx) {
    DoorEnv env(true);
    PORT = 0;
    EXPECT_EQ(Fsl_On(), 0);
    EXPECT_EQ(Fsl_Flow(), 0);
    Fsl_Flush_Output();
    Fsl_Flush_Input();
    EXPECT_EQ(Fsl_Off(), 0);
    std::vector<Call> want = {
        {0x04, 0, 0}, {0x0F, 0x02, 0}, {0x08, 0, 0}, {0x0A, 0, 0}, {0x05, 0, 0}};
    EXPECT_EQ(env.line.calls, want);
    // Changed after the first calls, to show that DX follows PORT at the time of the call.
    PORT = 3;
    FslCD();
    EXPECT_EQ(env.line.calls.back(), (Call{0x03, 0, 3}));
}

TEST(Fossil, InitWithoutSignatureFails) {
    DoorEnv env(true);
    env.line.init_answer = 0x1234;
    EXPECT_EQ(Fsl_On(), 1);
}

TEST(Fossil, CarrierIsBitSevenOfAlOnly) {
    DoorEnv env(true);
    struct Case {
        uint16_t ax;
        int lost;
    };
    // A driver whose status answer is scripted.
    class Status : public RecordingFossil {
      public:
        uint16_t ax = 0;
        uint16_t Int14(uint8_t ah, uint8_t al, uint16_t dx) override {
            // The base class still records the call, but its answer is dropped for the scripted
            // one.
            RecordingFossil::Int14(ah, al, dx);
            return ah == 0x03 ? ax : 0;
        }
    } drv;
    SetFossil(&drv);
    // 0xFF7F has every bit set but bit 7 of AL and counts as lost; 0x0080 has that bit alone and
    // counts as carrier.
    for (Case c :
         {Case{0x0080, 0}, Case{0xFF7F, 1}, Case{0x0000, 1}, Case{0x00FF, 0}, Case{0x8080, 0}}) {
        drv.ax = c.ax;
        EXPECT_EQ(FslCD(), c.lost) << std::hex << c.ax;
    }
}

TEST(Fossil, ZeroByteIsWaitingAndReceivedAsZero) {
    DoorEnv env(true);
    env.line.queue(std::string(1, '\0'));
    EXPECT_NE(Fsl_kbhit(), 0);
    EXPECT_EQ(Fsl_Recv(), 0);
    // A received 0 looks the same as a receive error, so the empty queue is what proves that the
    // byte was taken.
    EXPECT_EQ(Fsl_kbhit(), 0);
}

TEST(Fossil, ReceiveErrorReadsAsZero) {
    DoorEnv env(true);
    EXPECT_EQ(Fsl_Recv(), 0); // the script answers AH=80h with nothing queued
}

TEST(Fossil, RefusedByteIsOfferedAgainUntilTaken) {
    DoorEnv env(true);
    env.line.refuse_next = 3;
    EXPECT_EQ(Fsl_Byte(0x1AB), 0);
    // Three refusals and the accepted offer make four calls; 0x1AB goes out as its low byte 0xAB,
    // and sent holds it once.
    std::vector<Call> want(4, Call{0x0B, 0xAB, 0});
    EXPECT_EQ(env.line.calls, want);
    EXPECT_EQ(env.line.sent, "\xAB");
}
