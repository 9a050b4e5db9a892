// Not built yet: the tables are not read; texts pass through untranslated.
#include "local.h"

void LOCAL_Init() {}
void LOCAL_Shutdown() {}

const char *LOCAL_Translate(const char *text)
{
    return text ? text : "";
}
