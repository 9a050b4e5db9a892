// Lines typed on the terminal the program runs in, read without blocking the
// frame.
#include "platform.h"
#include <cstring>
#include <poll.h>
#include <unistd.h>

static char terminalBuffer[4096];
static size_t terminalLength;

bool Sys_ReadTerminalLine(char *line, size_t size)
{
    static int isTerminal = -1;
    if (isTerminal < 0)
        isTerminal = isatty(STDIN_FILENO) ? 1 : 0;
    if (!isTerminal || !size)
        return false;
    for (;;) {
        char *end = (char *)memchr(terminalBuffer, '\n', terminalLength);
        if (end) {
            size_t n = (size_t)(end - terminalBuffer);
            size_t copy = n < size - 1 ? n : size - 1;
            memcpy(line, terminalBuffer, copy);
            line[copy] = 0;
            if (copy && line[copy - 1] == '\r')
                line[copy - 1] = 0;
            terminalLength -= n + 1;
            memmove(terminalBuffer, end + 1, terminalLength);
            return true;
        }
        if (terminalLength == sizeof(terminalBuffer)) {
            // A line longer than the buffer: what came so far is the line.
            terminalBuffer[terminalLength - 1] = '\n';
            continue;
        }
        pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            return false;
        ssize_t got = read(STDIN_FILENO, terminalBuffer + terminalLength, sizeof(terminalBuffer) - terminalLength);
        if (got <= 0) {
            isTerminal = 0; // the terminal went away
            return false;
        }
        terminalLength += (size_t)got;
    }
}
