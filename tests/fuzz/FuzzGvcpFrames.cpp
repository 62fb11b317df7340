// A datagram read as the GigE Vision browser reads an acknowledge.
#include "Finder/GVCPFrames.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GVCP::AckHeader header;
    if (!GVCP::ReadAckHeader(data, int32(size), header)) {
        return 0;
    }
    GVCP::CheckAckHeader(header, int32(size), 0, GVCP::kDiscoveryAck, GVCP::kDiscoveryAckPayload, header.ackId);
    if (size >= size_t(GVCP::kDiscoveryAckSize)) {
        GVCP::DiscoveryInfo info;
        GVCP::ParseDiscoveryAck(data, info);
    }
    return 0;
}
