#include "Src/Finder/GVCPFrames.h"

#include <cstring>

namespace GVCP {

namespace {

// Offsets in a discovery acknowledge (header included).
constexpr int32 kAckMacOffset = 18;
constexpr int32 kAckIPConfigOptionsOffset = 24;
constexpr int32 kAckIPConfigCurrentOffset = 28;
constexpr int32 kAckAddressOffset = 44;
constexpr int32 kAckSubnetMaskOffset = 60;
constexpr int32 kAckGatewayOffset = 76;
constexpr int32 kAckManufacturerOffset = 80;
constexpr int32 kAckModelOffset = 112;
constexpr int32 kAckDeviceVersionOffset = 144;
constexpr int32 kAckSerialNumberOffset = 224;
constexpr int32 kAckNameSize = 32;
constexpr int32 kAckSerialNumberSize = 16;

// Offsets in a FORCEIP command.
constexpr int32 kForceIPMacOffset = 10;
constexpr int32 kForceIPAddressOffset = 28;
constexpr int32 kForceIPSubnetMaskOffset = 44;
constexpr int32 kForceIPGatewayOffset = 60;

std::string FieldText(const uint8* field, int32 size)
{
    const void* zero = std::memchr(field, 0, size_t(size));
    const size_t length = zero ? size_t(static_cast<const uint8*>(zero) - field) : size_t(size);
    return std::string(reinterpret_cast<const char*>(field), length);
}

}  // namespace

uint16 ReadBE16(const uint8* p)
{
    return uint16((uint16(p[0]) << 8) | p[1]);
}

uint32 ReadBE32(const uint8* p)
{
    return (uint32(p[0]) << 24) | (uint32(p[1]) << 16) | (uint32(p[2]) << 8) | uint32(p[3]);
}

void WriteBE16(uint8* p, uint16 value)
{
    p[0] = uint8(value >> 8);
    p[1] = uint8(value);
}

void WriteBE32(uint8* p, uint32 value)
{
    p[0] = uint8(value >> 24);
    p[1] = uint8(value >> 16);
    p[2] = uint8(value >> 8);
    p[3] = uint8(value);
}

void BuildCommandHeader(uint8* out, uint8 flags, uint16 command, uint16 payloadLength, uint16 requestId)
{
    out[0] = kKey;
    out[1] = flags;
    WriteBE16(out + 2, command);
    WriteBE16(out + 4, payloadLength);
    WriteBE16(out + 6, requestId);
}

void BuildDiscoveryCommand(uint8 (&out)[kDiscoveryCmdSize], uint16 requestId)
{
    BuildCommandHeader(out, kFlagsAckBroadcast, kDiscoveryCmd, 0, requestId);
}

void BuildWriteRegisterCommand(uint8 (&out)[kWriteRegCmdSize], uint16 requestId, uint32 registerAddress, uint32 value)
{
    BuildCommandHeader(out, kFlagsAck, kWriteRegCmd, uint16(kWriteRegCmdSize - kHeaderSize), requestId);
    WriteBE32(out + 8, registerAddress);
    WriteBE32(out + 12, value);
}

void BuildForceIPCommand(uint8 (&out)[kForceIPCmdSize], uint16 requestId, const uint8 (&mac)[6], uint32 address,
                         uint32 subnetMask, uint32 gateway)
{
    std::memset(out, 0, sizeof out);
    BuildCommandHeader(out, kFlagsAckBroadcast, kForceIPCmd, uint16(kForceIPCmdSize - kHeaderSize), requestId);
    std::memcpy(out + kForceIPMacOffset, mac, sizeof mac);
    WriteBE32(out + kForceIPAddressOffset, address);
    WriteBE32(out + kForceIPSubnetMaskOffset, subnetMask);
    WriteBE32(out + kForceIPGatewayOffset, gateway);
}

bool ReadAckHeader(const uint8* packet, int32 length, AckHeader& header)
{
    if (!packet || length < kHeaderSize) {
        return false;
    }
    header.status = ReadBE16(packet);
    header.answerCode = ReadBE16(packet + 2);
    header.payloadLength = ReadBE16(packet + 4);
    header.ackId = ReadBE16(packet + 6);
    return true;
}

HeaderCheck CheckAckHeader(const AckHeader& header, int32 packetLength, uint16 status, uint16 answerCode,
                           uint16 payloadLength, uint16 ackId)
{
    if (packetLength != int32(header.payloadLength) + kHeaderSize) {
        return HeaderCheck::LengthMismatch;
    }
    if (header.status != status) {
        return HeaderCheck::Status;
    }
    if (header.answerCode != answerCode) {
        return HeaderCheck::AnswerCode;
    }
    if (header.payloadLength != payloadLength) {
        return HeaderCheck::PayloadLength;
    }
    if (header.ackId != ackId) {
        return HeaderCheck::AckId;
    }
    return HeaderCheck::Ok;
}

void ParseDiscoveryAck(const uint8* packet, DiscoveryInfo& info)
{
    std::memcpy(info.mac, packet + kAckMacOffset, sizeof info.mac);
    info.ipConfigOptions = ReadBE32(packet + kAckIPConfigOptionsOffset);
    info.ipConfigCurrent = ReadBE32(packet + kAckIPConfigCurrentOffset);
    info.address = ReadBE32(packet + kAckAddressOffset);
    info.subnetMask = ReadBE32(packet + kAckSubnetMaskOffset);
    info.gateway = ReadBE32(packet + kAckGatewayOffset);
    info.manufacturer = FieldText(packet + kAckManufacturerOffset, kAckNameSize);
    info.model = FieldText(packet + kAckModelOffset, kAckNameSize);
    info.deviceVersion = FieldText(packet + kAckDeviceVersionOffset, kAckNameSize);
    info.serialNumber = FieldText(packet + kAckSerialNumberOffset, kAckSerialNumberSize);
}

}  // namespace GVCP
