// Start-up windows (splash, quality choice, crash recovery) and the system
// console: their states, answers, output text, input line and history. The
// windows themselves are the platform layer's; without a display (or in batch
// mode) none is shown, the choices take their defaults and the console is the
// terminal alone.
#pragma once
#include <cstddef>

void Splash_Create();
void Splash_Close();

// Choice window states: 1 open, 2 a choice was made, 0 the person closed the
// window.
void QualityWin_Create();
int QualityWin_Pump();
void QualityWin_Close();
void CrashWin_Create();
int CrashWin_Pump();
void CrashWin_Close();
// What the windows' buttons (identifier i + 1 of choice i) and close messages
// do.
void QualityWin_Button(int id);
void CrashWin_Button(int id);
void QualityWin_CloseMessage();
void CrashWin_CloseMessage();

void SysCon_Create(bool shown);
void SysCon_Destroy();
void SysCon_Show(int level, bool closeEndsProgram);
const char *SysCon_GetCommand();
void SysCon_Print(const char *text);
void SysCon_SetError(const char *text);
// After a fatal error: runs the console window until the person closes it (at
// once when there is no window).
void SysCon_WaitForClose();

enum {
    SYSCON_COMMAND_SIZE = 512,
    SYSCON_HISTORY_SLOTS = 32,
    SYSCON_OUTPUT_MAX = 32767,
    SYSCON_CONVERT_SIZE = 32768,
};
// The window text of a print: the last 16383 characters, line ends as "\r\n",
// colour codes dropped, at most 32767 characters. Returns the length written to
// out (SYSCON_CONVERT_SIZE).
size_t SysCon_ConvertText(const char *text, char *out);
// The output as the window shows it, and the count of characters written since
// it was emptied.
const char *SysCon_GetOutput();
size_t SysCon_GetOutputCount();
int SysCon_GetLevel();
// The input line: Enter, Tab, the arrows (older: up) and the buttons (1 copy, 2
// quit, 3 clear).
void SysCon_EnterLine(const char *line);
bool SysCon_CompleteLine(char *line, int size);
const char *SysCon_HistoryStep(bool older);
void SysCon_Button(int id);
// The window's close message.
void SysCon_CloseMessage();
const char *SysCon_GetError();

// The windows shown now (NULL: none), for a look at what they draw.
struct SysUiWindow;
SysUiWindow *Splash_Window();
SysUiWindow *QualityWin_Window();
SysUiWindow *CrashWin_Window();
SysUiWindow *SysCon_Window();
