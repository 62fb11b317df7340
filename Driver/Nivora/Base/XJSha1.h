// SHA-1 digests (FIPS 180-4). Only for protocol checks that prescribe it,
// such as the WebSocket accept value; never for anything that must resist
// collisions.
#pragma once

#include "Platform/XJTypes.h"

#include <cstddef>

constexpr int SHA1_DIGEST_SIZE = 20;

struct SHA1Context {
    uint32 state[5];                 // H0..H4
    uint64 count;                    // bytes fed so far
    uint8 buffer[64];                // input not yet transformed
    uint8 digest[SHA1_DIGEST_SIZE];  // valid after SHA1Final
};

// Calling order: SHA1Init, any number of SHA1Update, SHA1Final, then read
// digest. A null context does nothing.
void SHA1Init(SHA1Context* context);
void SHA1Update(SHA1Context* context, const void* input, size_t length);
// Pads, stores the digest (big-endian words) and clears the working state.
void SHA1Final(SHA1Context* context);

// The digest of one block of bytes.
void SHA1Digest(const void* data, size_t length, uint8 digest[SHA1_DIGEST_SIZE]);
