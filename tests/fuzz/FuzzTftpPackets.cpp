// A received datagram read as the TFTP client reads it.
#include "Base/TftpFrames.h"

#include <cstdint>

// Results are dropped, so a wrong answer goes unnoticed; a crash or sanitizer report shows.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TftpPacket packet;
    TftpClear(packet);
    if (!TftpAssign(packet, data, int32(size))) {
        return 0;
    }
    TftpGetOpcode(packet);
    // Asked with the packet's own block number, so no input reaches a differing block here.
    TftpIsAckOf(packet, TftpGetBlock(packet));
    if (TftpIsError(packet)) {
        TftpErrorText(packet);
    }
    if (TftpIsValidData(packet)) {
        int32 count = 0;
        const uint8* part = TftpDataPart(packet, &count);
        TftpPacket copy;
        TftpClear(copy);
        // Built into a second packet, since part may point into the first.
        TftpBuildData(copy, TftpGetBlock(packet), part, count);
    }
    return 0;
}
