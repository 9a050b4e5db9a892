// The publishing library: hands the player's results on. This stand-in records each
// published result as one line of "published.txt" in the game directory.
#pragma once
#include <cstdint>

struct GameImports;

struct PublishRecord {
    const char *game;
    int32_t a;
    const char *level;
    int32_t b;
    int32_t c;
    uint16_t gameinfoCrc;
    uint16_t pure0Checksum;
    uint16_t pure1Checksum;
};

// The table is kept, not copied: the library sees every later filling of it.
void INET_Startup(GameImports *imports);
void INET_Publish(const PublishRecord *record);
void INET_Shutdown();
