// GigE Vision control protocol (GVCP) frames as the network browser uses
// them: the discovery, WRITEREG and FORCEIP commands, the acknowledge header
// check and the fields of a discovery acknowledge. Pure functions over bytes;
// every multi-byte field is big-endian. IPv4 addresses are passed as 32-bit
// numbers whose top byte is the first octet.
#pragma once

#include "Platform/XJTypes.h"

#include <string>

namespace GVCP {

constexpr uint16 kPort = 3956;

constexpr uint8 kKey = 0x42;
// Acknowledge requested, broadcast acknowledge allowed.
constexpr uint8 kFlagsAckBroadcast = 0x11;
// Acknowledge requested.
constexpr uint8 kFlagsAck = 0x01;

constexpr uint16 kDiscoveryCmd = 0x0002;
constexpr uint16 kDiscoveryAck = 0x0003;
constexpr uint16 kForceIPCmd = 0x0004;
constexpr uint16 kForceIPAck = 0x0005;
constexpr uint16 kWriteRegCmd = 0x0082;
constexpr uint16 kWriteRegAck = 0x0083;

constexpr int32 kHeaderSize = 8;
constexpr int32 kDiscoveryCmdSize = 8;
constexpr int32 kDiscoveryAckPayload = 248;
constexpr int32 kDiscoveryAckSize = kHeaderSize + kDiscoveryAckPayload;
constexpr int32 kForceIPCmdSize = 64;
constexpr int32 kForceIPAckSize = 8;
constexpr int32 kWriteRegCmdSize = 16;
constexpr int32 kWriteRegAckPayload = 4;
constexpr int32 kWriteRegAckSize = kHeaderSize + kWriteRegAckPayload;

// Bootstrap registers written for a persistent IP configuration.
constexpr uint32 kRegControlChannelPrivilege = 0x0A00;
constexpr uint32 kRegHeartbeatTimeout = 0x0938;
constexpr uint32 kRegPersistentIPAddress = 0x064C;
constexpr uint32 kRegPersistentSubnetMask = 0x065C;
constexpr uint32 kRegPersistentGateway = 0x066C;
constexpr uint32 kRegNetworkInterfaceConfig = 0x0014;

uint16 ReadBE16(const uint8* p);
uint32 ReadBE32(const uint8* p);
void WriteBE16(uint8* p, uint16 value);
void WriteBE32(uint8* p, uint32 value);

// The 8-byte command header that opens every GVCP command.
void BuildCommandHeader(uint8* out, uint8 flags, uint16 command, uint16 payloadLength, uint16 requestId);
void BuildDiscoveryCommand(uint8 (&out)[kDiscoveryCmdSize], uint16 requestId);
void BuildWriteRegisterCommand(uint8 (&out)[kWriteRegCmdSize], uint16 requestId, uint32 registerAddress, uint32 value);
void BuildForceIPCommand(uint8 (&out)[kForceIPCmdSize], uint16 requestId, const uint8 (&mac)[6], uint32 address,
                         uint32 subnetMask, uint32 gateway);

struct AckHeader {
    uint16 status = 0;
    uint16 answerCode = 0;
    uint16 payloadLength = 0;
    uint16 ackId = 0;
};

// False for fewer than 8 bytes.
bool ReadAckHeader(const uint8* packet, int32 length, AckHeader& header);

// Why an acknowledge does not answer the command it is checked against, in
// the order the checks run.
enum class HeaderCheck : int32 {
    Ok = 0,
    LengthMismatch,  // packet length is not payload length + 8
    Status,
    AnswerCode,
    PayloadLength,
    AckId,
};

HeaderCheck CheckAckHeader(const AckHeader& header, int32 packetLength, uint16 status, uint16 answerCode,
                           uint16 payloadLength, uint16 ackId);

// The fields of a discovery acknowledge the browser reads.
struct DiscoveryInfo {
    uint8 mac[6] = {};
    uint32 ipConfigOptions = 0;
    uint32 ipConfigCurrent = 0;
    uint32 address = 0;
    uint32 subnetMask = 0;
    uint32 gateway = 0;
    std::string manufacturer;
    std::string model;
    std::string deviceVersion;
    std::string serialNumber;
};

// packet holds kDiscoveryAckSize bytes. A text field without a zero byte
// ends at the field's end.
void ParseDiscoveryAck(const uint8* packet, DiscoveryInfo& info);

}  // namespace GVCP
