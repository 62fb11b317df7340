#include "Base/TftpFrames.h"

#include <cstring>

namespace {

const char kTransferMode[] = "octet";

// An append may not reach the end of the buffer.
bool Fits(const TftpPacket& packet, int32 count)
{
    return packet.length >= 0 && count >= 0 && packet.length + count < TFTP_PACKET_BUFFER_SIZE;
}

}  // namespace

void TftpClear(TftpPacket& packet)
{
    std::memset(packet.bytes, 0, sizeof(packet.bytes));
    packet.length = 0;
}

bool TftpAppendBytes(TftpPacket& packet, const void* data, int32 count)
{
    if (!Fits(packet, count) || (count > 0 && !data)) {
        packet.length = -1;
        return false;
    }
    if (count > 0) {
        std::memcpy(packet.bytes + packet.length, data, size_t(count));
        packet.length += count;
    }
    return true;
}

bool TftpAppendByte(TftpPacket& packet, uint8 value)
{
    return TftpAppendBytes(packet, &value, 1);
}

bool TftpAppendWord(TftpPacket& packet, uint16 value)
{
    const uint8 bytes[2] = {uint8(value >> 8), uint8(value)};
    return TftpAppendBytes(packet, bytes, 2);
}

bool TftpAppendText(TftpPacket& packet, const char* text)
{
    return TftpAppendBytes(packet, text, text ? int32(std::strlen(text)) : 0);
}

bool TftpAssign(TftpPacket& packet, const void* data, int32 count)
{
    if (count < 0 || count > TFTP_PACKET_BUFFER_SIZE || (count > 0 && !data)) {
        packet.length = -1;
        return false;
    }
    if (count > 0)
        std::memcpy(packet.bytes, data, size_t(count));
    packet.length = count;
    return true;
}

uint8 TftpGetByte(const TftpPacket& packet, int32 pos)
{
    return pos >= 0 && pos < packet.length ? packet.bytes[pos] : 0;
}

uint16 TftpGetWord(const TftpPacket& packet, int32 pos)
{
    return uint16((TftpGetByte(packet, pos) << 8) | TftpGetByte(packet, pos + 1));
}

bool TftpBuildRequest(TftpPacket& packet, uint16 opcode, const char* fileName)
{
    TftpClear(packet);
    TftpAppendWord(packet, opcode);
    TftpAppendText(packet, fileName);
    TftpAppendByte(packet, 0);
    TftpAppendText(packet, kTransferMode);
    TftpAppendByte(packet, 0);
    return packet.length >= 0 && packet.length <= TFTP_MAX_REQUEST_SIZE;
}

bool TftpBuildData(TftpPacket& packet, uint16 block, const void* data, int32 count)
{
    TftpClear(packet);
    if (count < 0 || count > TFTP_BLOCK_SIZE || (count > 0 && !data)) {
        packet.length = -1;
        return false;
    }
    TftpAppendWord(packet, TFTP_OPCODE_DATA);
    TftpAppendWord(packet, block);
    return TftpAppendBytes(packet, data, count);
}

bool TftpBuildAck(TftpPacket& packet, uint16 block)
{
    TftpClear(packet);
    TftpAppendWord(packet, TFTP_OPCODE_ACK);
    return TftpAppendWord(packet, block);
}

bool TftpBuildError(TftpPacket& packet, uint16 errorNumber, const char* message)
{
    TftpClear(packet);
    TftpAppendWord(packet, TFTP_OPCODE_ERROR);
    TftpAppendWord(packet, errorNumber);
    TftpAppendText(packet, message);
    return TftpAppendByte(packet, 0);
}

bool TftpIsAckOf(const TftpPacket& packet, uint16 block)
{
    return packet.length == TFTP_HEADER_SIZE && TftpGetOpcode(packet) == TFTP_OPCODE_ACK &&
           TftpGetBlock(packet) == block;
}

bool TftpIsError(const TftpPacket& packet)
{
    return packet.length >= TFTP_HEADER_SIZE && TftpGetOpcode(packet) == TFTP_OPCODE_ERROR;
}

XJStringA TftpErrorText(const TftpPacket& packet)
{
    int32 end = TFTP_HEADER_SIZE;
    while (end < packet.length && packet.bytes[end] != 0)
        ++end;
    const int32 count = end > TFTP_HEADER_SIZE ? end - TFTP_HEADER_SIZE : 0;
    const XJStringA message(reinterpret_cast<const char*>(packet.bytes) + TFTP_HEADER_SIZE, count);
    return XJStringA::FormatS("%u:%s", unsigned(TftpGetWord(packet, 2)), message.c_str());
}

bool TftpIsValidData(const TftpPacket& packet)
{
    return packet.length >= TFTP_HEADER_SIZE && packet.length <= TFTP_HEADER_SIZE + TFTP_BLOCK_SIZE &&
           TftpGetOpcode(packet) == TFTP_OPCODE_DATA;
}

const uint8* TftpDataPart(const TftpPacket& packet, int32* count)
{
    const int32 n = packet.length > TFTP_HEADER_SIZE ? packet.length - TFTP_HEADER_SIZE : 0;
    if (count)
        *count = n;
    return packet.bytes + TFTP_HEADER_SIZE;
}
