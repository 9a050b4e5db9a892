// The game-flags dialog's window: an SDL window with its own GL context, drawn with Dear
// ImGui. It shows what the engine's model holds and hands it what the user did; the model
// decides what that means.
#pragma once

struct SysFlagsDialogOps {
    void *ctx;
    int (*lineCount)(void *ctx);
    const char *(*line)(void *ctx, int index);
    int (*selection)(void *ctx);
    void (*select)(void *ctx, int index); // -1: none
    // The three edits, each editSize bytes, edited in place.
    char *(*nameEdit)(void *ctx);
    char *(*valueEdit)(void *ctx);
    char *(*expirationEdit)(void *ctx);
    int editSize;
    void (*nameTyped)(void *ctx);
    void (*valueTyped)(void *ctx);
    bool (*isTrue)(void *ctx);
    bool (*isFalse)(void *ctx);
    void (*clickTrue)(void *ctx);
    void (*clickFalse)(void *ctx);
    bool (*setFlag)(void *ctx); // false: beep
    bool (*deleteFlag)(void *ctx);
};

// Modal: returns when "OK" is pressed or the window is closed; at once in batch mode (as if
// "OK" was pressed) or when no window can be made. The GL context current before is current
// again afterwards.
void Sys_RunFlagsDialog(const SysFlagsDialogOps *ops);
