// Start-up windows (splash, quality choice, crash recovery) and the system console.
#pragma once

void Splash_Create();
void Splash_Close();

// Window states returned by the pumps: 0 closed, 1 still open, other values are the answer.
void QualityWin_Create();
int QualityWin_Pump();
void QualityWin_Close();
void CrashWin_Create();
int CrashWin_Pump();
void CrashWin_Close();

void SysCon_Create(bool shown);
void SysCon_Destroy();
void SysCon_Show(int level, bool closeEndsProgram);
const char *SysCon_GetCommand();
void SysCon_Print(const char *text);
void SysCon_SetError(const char *text);
// Runs the system console's messages until the person closes it (returns at once in batch mode).
void SysCon_WaitForClose();
