/*
 * Starts the file system first, aborting if that fails, then variables, commands and keys in turn.
 */
#include "support/engine_services.h"
#include "cmd.h"
#include "cvars.h"
#include "engine.h"
#include "keys.h"
#include "sys_main.h"
#include <cstdlib>

void EngineServices_Start()
{
    gv.argc = 0;
    gv.argv = nullptr;
    if (!Sys_InitFileSystem())
        abort();
    Cvar_Init();
    Cmd_Init();
    Key_Init();
}
