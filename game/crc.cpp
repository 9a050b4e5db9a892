// Polynomial 0x1021, initial 0xFFFF, not reflected, no final XOR.
#include "crc.h"
#include "console.h"
#include "filesystem.h"

// Computes a 16-bit CRC one byte at a time through a 256-entry table, which the first update
// builds. Blocks and files use the same init and update pair, so data fed in pieces, in order,
// gives the same value as one block.
static uint16_t crcTable[256];
static bool crcTableReady;

static void Com_CrcMakeTable()
{
    for (int i = 0; i < 256; i++) {
        uint16_t c = (uint16_t)(i << 8);
        for (int b = 0; b < 8; b++)
            c = (c & 0x8000) ? (uint16_t)((c << 1) ^ 0x1021) : (uint16_t)(c << 1);
        crcTable[i] = c;
    }
    crcTableReady = true;
}

void Com_CrcInit(uint16_t *crc)
{
    *crc = 0xFFFF;
}

void Com_CrcUpdate(uint16_t *crc, const uint8_t *data, int length)
{
    if (!crcTableReady)
        Com_CrcMakeTable();
    // The high byte of the running CRC, xored with the data byte, picks the entry; length 0 leaves
    // the CRC as it was.
    for (int i = 0; i < length; i++)
        *crc = (uint16_t)(crcTable[(*crc >> 8) ^ data[i]] ^ (*crc << 8));
}

uint16_t Com_CrcBlock(const void *data, int length)
{
    uint16_t crc;
    Com_CrcInit(&crc);
    Com_CrcUpdate(&crc, (const uint8_t *)data, length);
    return crc;
}

bool Com_CrcFile(const char *name, uint16_t *crc)
{
    int length = 0;
    void *data = FS_LoadFile(name, &length);
    if (!data)
        return false;
    *crc = Com_CrcBlock(data, length);
    Con_Printf("CRC file \"%s\": %u\n", name, *crc);
    FS_FreeFile(data);
    return true;
}
