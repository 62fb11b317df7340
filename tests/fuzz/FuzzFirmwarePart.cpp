// The transfer blocks cut from one firmware part: the first byte picks the
// part type, the next eight give its start and end address (little-endian),
// the rest is its data (S-records, system-parameter lines, raw images).
#include "Firmware/FirmwarePart.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9) {
        return 0;
    }
    const int32 type = int32(data[0] % 31);
    uint32 start = 0, end = 0;
    std::memcpy(&start, data + 1, 4);
    std::memcpy(&end, data + 5, 4);
    ParamExchange p;
    p.SetParameter("FP_Data", XJStringA(reinterpret_cast<const char*>(data + 9), int(size - 9)), true);
    p.SetParameter("FP_StartAddress", int32_t(start), true);
    p.SetParameter("FP_EndAddress", int32_t(end), true);
    // Block steps read the start address only by name; its low bits give the block length.
    p.SetParameter("FP_BlockLength", int32_t(start & 0x3FF), true);
    p.SetParameter("FP_StartAddressName", XJStringA("0x100"), true);
    FirmwarePart part(data[0] & 0x80 ? 52 : 38, FirmwarePart::Type(type), p);
    XJStringA message;
    if (part.PrepareBlocks(message)) {
        part.GetExpectedDuration();
        part.Serialize();
    }
    return 0;
}
