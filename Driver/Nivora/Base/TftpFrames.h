// TFTP packets (transfer mode "octet"): building requests, data,
// acknowledgements and errors into the client's packet buffer, and reading
// received packets. All numbers are big-endian 16 bit.
#pragma once

#include "Base/XJString.h"
#include "Platform/XJTypes.h"

constexpr int32 TFTP_PACKET_BUFFER_SIZE = 1024;
// Data bytes of a full DATA block; a shorter block ends a transfer.
constexpr int32 TFTP_BLOCK_SIZE = 512;
constexpr int32 TFTP_HEADER_SIZE = 4;
// A request longer than this is refused before it is sent.
constexpr int32 TFTP_MAX_REQUEST_SIZE = 512;

constexpr uint16 TFTP_OPCODE_RRQ = 1;
constexpr uint16 TFTP_OPCODE_WRQ = 2;
constexpr uint16 TFTP_OPCODE_DATA = 3;
constexpr uint16 TFTP_OPCODE_ACK = 4;
constexpr uint16 TFTP_OPCODE_ERROR = 5;

// Error numbers of ERROR packets.
constexpr uint16 TFTP_ERROR_NOT_DEFINED = 0;
constexpr uint16 TFTP_ERROR_ILLEGAL_OPERATION = 4;
constexpr uint16 TFTP_ERROR_UNKNOWN_TID = 5;

// The packet being built or the packet last received.
struct TftpPacket {
    uint8 bytes[TFTP_PACKET_BUFFER_SIZE];
    // Bytes used; -1 after an append that did not fit (every further
    // append then fails too).
    int32 length;
};

void TftpClear(TftpPacket& packet);
// Each append fails and marks the packet -1 when it would reach the end of
// the buffer.
bool TftpAppendByte(TftpPacket& packet, uint8 value);
bool TftpAppendWord(TftpPacket& packet, uint16 value);
bool TftpAppendBytes(TftpPacket& packet, const void* data, int32 count);
// The characters without the terminating zero; null appends nothing.
bool TftpAppendText(TftpPacket& packet, const char* text);
// Copies a received datagram; false (and length -1) when it does not fit.
bool TftpAssign(TftpPacket& packet, const void* data, int32 count);

// 0 outside the packet.
uint8 TftpGetByte(const TftpPacket& packet, int32 pos);
uint16 TftpGetWord(const TftpPacket& packet, int32 pos);
inline uint16 TftpGetOpcode(const TftpPacket& packet)
{
    return TftpGetWord(packet, 0);
}
inline uint16 TftpGetBlock(const TftpPacket& packet)
{
    return TftpGetWord(packet, 2);
}

// RRQ or WRQ: opcode, name, zero, "octet", zero. False when the packet
// would be longer than TFTP_MAX_REQUEST_SIZE (or did not fit at all).
bool TftpBuildRequest(TftpPacket& packet, uint16 opcode, const char* fileName);
// False for more than TFTP_BLOCK_SIZE bytes or a null pointer with bytes.
bool TftpBuildData(TftpPacket& packet, uint16 block, const void* data, int32 count);
bool TftpBuildAck(TftpPacket& packet, uint16 block);
bool TftpBuildError(TftpPacket& packet, uint16 errorNumber, const char* message);

// Exactly four bytes, opcode ACK and the given block.
bool TftpIsAckOf(const TftpPacket& packet, uint16 block);
// Opcode ERROR with at least its error number.
bool TftpIsError(const TftpPacket& packet);
// "%u:%s": error number and message (up to its zero or the packet's end).
XJStringA TftpErrorText(const TftpPacket& packet);
// Opcode DATA with its four-byte head and at most TFTP_BLOCK_SIZE data
// bytes behind it.
bool TftpIsValidData(const TftpPacket& packet);
// The bytes behind the head; count 0 when there are none.
const uint8* TftpDataPart(const TftpPacket& packet, int32* count);
