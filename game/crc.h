// CRC-16/CCITT-FALSE over blocks and files.
#pragma once
#include <cstdint>

void Com_CrcInit(uint16_t *crc);
void Com_CrcUpdate(uint16_t *crc, const uint8_t *data, int length);
uint16_t Com_CrcBlock(const void *data, int length);
// False, without a message, when the file cannot be loaded; else prints the CRC and stores it.
bool Com_CrcFile(const char *name, uint16_t *crc);
