// A reply to the network browser's discovery: the first byte picks the
// protocol (SSDP answer, EtherNet/IP List Identity, XPort answer, PROFINET
// DCP answer to an Identify), the rest is the datagram or frame.
#include "Finder/DCPFrame.h"
#include "Finder/DiscoveryFrames.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Discovery;

namespace {

// As the browser takes an answer: its content exactly as long as its type says.
void XPortReply(const uint8* p, int32 length)
{
    const int32 type = XPortAnswerType(p, length);
    if (type < 0 || length - kXPortHeaderSize != XPortContentLength(type)) {
        return;
    }
    const uint8* content = p + kXPortHeaderSize;
    if (type == 0xD2) {
        ParseXPortController(content);
        FieldText(content + 93, 33);
    } else if (type == 0xD0) {
        uint8 record[kXPortConfigSize];
        std::memcpy(record, content, sizeof record);
        const XPortIPConfig config = ParseXPortConfig(record);
        XPortSubnetMask(config.prefixLength, config.address);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    // Exactly the bytes, so that a sanitizer sees a read past them.
    const std::vector<uint8> bytes(data + 1, data + size);
    const uint8* p = bytes.data();
    const int32 length = int32(bytes.size());
    switch (data[0] & 3) {
    case 0:
        ParseSSDPAnswer(reinterpret_cast<const char*>(p), bytes.size()).HasAll();
        break;
    case 1: {
        if (CheckEncapsulationHeader(p, length, kListIdentityCommand) == EncapsulationCheck::Ok) {
            ListIdentityItem item;
            ParseListIdentity(p, length, item);
        }
        break;
    }
    case 2:
        XPortReply(p, length);
        break;
    default: {
        static DCPFrame* request = nullptr;
        if (!request) {
            request = new DCPFrame();
            const uint8 source[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
            request->BuildIdentify(source, 0x1234);
        }
        ParamExchange result;
        request->ParseAnswer(result, p, length, "02-00-00-00-00-01");
        break;
    }
    }
    return 0;
}
