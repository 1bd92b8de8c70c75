// The nine FOSSIL operations on the port in PORT. In local mode (PORT -1)
// each returns at once without a driver call.
#pragma once

int Fsl_On();
int Fsl_Off();
int Fsl_Flow();
int FslCD();     // nonzero: carrier lost
int Fsl_kbhit(); // nonzero: a byte is waiting
int Fsl_Byte(int ch);
int Fsl_Recv();
// Bytes sent that have not left for the caller yet; -1 when the line cannot
// say; 0 in local mode.
long Fsl_OutQueued();
void Fsl_Flush_Output();
void Fsl_Flush_Input();
