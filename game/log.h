// The log file "Dravikon.log", written directly (not through the file-system library).
#pragma once

enum {
    LOG_PLAIN = 0,
    LOG_WARNING = 1,
    LOG_ERROR = 2,
    LOG_SYS_MESSAGE = 3,
    LOG_SYS_ERROR = 4,
};

void Log_Open();
void Log_Close();
void Log_WriteText(const char *text);
void Log_Printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void Log_PrintfLevel(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
