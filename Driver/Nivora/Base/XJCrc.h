// CRC-32 of IEEE 802.3 (zlib, ZIP): polynomial 0x04C11DB7 reflected, start
// value 0xFFFFFFFF, final inversion. Tables are 256 entries owned by the
// caller; the data forms also work without one.
#pragma once

#include "Platform/XJTypes.h"

constexpr uint32 kCrc32Polynomial = 0x04C11DB7u;
constexpr int kCrc32TableSize = 256;

// Zero-fills the table, then fills it by BuildCrc32Table; returns it.
uint32* InitCrc32Table(uint32* table);
// Entry i: the reflected CRC-32 of the byte i.
void BuildCrc32Table(uint32* table);

// 0 for null data; length 0 gives 0 as well. A null table means the
// standard one.
uint32 CalcCrc32(const uint32* table, const uint8* data, uint32 length);
// Over the text's bytes up to its terminating zero; 0 for a null text.
uint32 CalcCrc32String(const uint32* table, const char* text);

uint32 Crc32OfData(const uint8* data, uint32 length);
uint32 Crc32OfString(const char* text);

// How long inputs with the standard table are folded: the fastest way the
// processor has (checked at run time), carry-less multiplication VEX-encoded
// where it has AVX, legacy SSE where it has only that, the slicing tables
// otherwise. Shorter inputs and callers' own tables always go byte by byte.
enum class Crc32Path { Best, Table, Clmul, ClmulAvx };
// Tests force a path to check it against the others. False (and the choice
// unchanged) when this processor lacks it; Best goes back to the default.
bool SelectCrc32Path(Crc32Path path);
// The path now taken (Best resolved).
Crc32Path Crc32PathInUse();

// The low count bits of value in reverse order (bit 0 becomes bit count - 1);
// bits that would land above bit 31 are dropped.
uint32 ReflectBits(uint32 value, uint8 count);
