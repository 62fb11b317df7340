// The byte formats of the Ethernet interface QJ4618 and the controllers on
// it, as pure functions: the 32-byte measurement-packet header of the data
// socket, and the firmware file with its "START:"/"ZKBUS:" packages and the
// "%WFL"/"%WME" write blocks built from them.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

#include <cstddef>
#include <vector>

namespace QJ4618Codec {

constexpr int32 kHeaderBytes = 32;
// "SAEM" read as a little-endian word; the device's logs call it 'MEAS'.
constexpr uint32 kPacketMagic = 0x4D454153u;
constexpr int32 kChannels = 32;

struct PacketHeader {
    bool magic = false;
    // Data type code (0..3) of channels 0..31.
    uint8 types[kChannels] = {};
    uint32 stateWord = 0;
    uint16 bytesPerFrame = 0;
    uint16 frames = 0;
    uint32 counter = 0;

    // Bytes of frames behind the header (in 64 bits: 65535 x 65535 fits).
    uint64 PayloadBytes() const { return uint64(bytesPerFrame) * uint64(frames); }
};

uint32 ReadLE32(const uint8* p);
// The header at data; at least kHeaderBytes bytes must be readable.
PacketHeader ReadHeader(const uint8* data);
// The offset of the first "SAEM" at or behind from; -1 when there is none.
int64 FindMagic(const uint8* data, size_t length, size_t from);

// One package of a firmware file.
struct FirmwarePackage {
    uint32 dataLength = 0;
    uint32 startAddress = 0;
    uint16 maxBlockLength = 0;
    XJBinaryBuffer data;
    bool largeAddress = false;  // "ZKBUS:": 4-byte addresses, "%WME"
};

struct FirmwareFile {
    bool hasWebPages = false;
    bool hasFirmware = false;
    XJStringA articleFW;
    std::vector<FirmwarePackage> packages;
};

// Splits a firmware file; false with the reason in errorText.
bool SplitFirmwareFile(const uint8* data, size_t length, FirmwareFile& file, XJStringA& errorText);
// Whether the controller's article number is one of the entries of
// articleFW (split at blanks, commas and semicolons). An empty article
// matches nothing.
bool ArticleMatches(const XJStringA& articleFW, const XJStringA& controllerArticle);
// The next write block of a package from index on; index moves on by the
// block's data length.
void GenWriteBlock(const FirmwarePackage& package, uint32& index, XJBinaryBuffer& block);

}  // namespace QJ4618Codec
