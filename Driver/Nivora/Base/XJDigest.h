// MD5 digests (RFC 1321), kept both as 16 bytes and as 32 lower-case
// hexadecimal digits, and the little-endian word/byte conversions they use.
#pragma once

#include "Platform/XJTypes.h"

struct MD5Context {
    uint32 state[4];   // chaining words A, B, C, D
    uint32 count[2];   // bits fed so far, low word first (modulo 2^64)
    uint8 buffer[64];  // input not yet transformed
    uint8 digest[16];  // valid after MD5Final
    char hex[33];      // digest as hex text, valid after MD5Final; empty after MD5Init
};

// Calling order: MD5Init, any number of MD5Update / MD5UpdateString, MD5Final,
// then read hex or digest. A null context does nothing.
void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const uint8* input, uint32 length);
// The text's bytes without the terminating zero.
void MD5UpdateString(MD5Context* context, const char* text);
// Pads, stores digest and hex and clears the working state.
void MD5Final(MD5Context* context);
// One compression step of a 64-byte block into the state.
void MD5Transform(MD5Context* context, const uint8* block);

// Each word becomes four bytes, least significant first; byte counts that are
// not a multiple of four leave the odd bytes alone. Null pointers do nothing.
void MD5Encode(uint8* output, const uint32* input, uint32 length);
// Each four bytes become one word, the first byte least significant.
void MD5Decode(uint32* output, const uint8* input, uint32 length);
