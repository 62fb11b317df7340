#include "Base/TftpFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8> Bytes(const TftpPacket& packet)
{
    return packet.length < 0 ? std::vector<uint8>() : std::vector<uint8>(packet.bytes, packet.bytes + packet.length);
}

std::vector<uint8> B(const std::string& text)
{
    return std::vector<uint8>(text.begin(), text.end());
}

TftpPacket Received(const std::string& bytes)
{
    TftpPacket packet;
    TftpClear(packet);
    EXPECT_TRUE(TftpAssign(packet, bytes.data(), int32(bytes.size())));
    return packet;
}

TEST(TftpFrames, BuildsEveryPacketKind)
{
    TftpPacket packet;
    ASSERT_TRUE(TftpBuildRequest(packet, TFTP_OPCODE_WRQ, "WEB1"));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\2WEB1\0octet\0", 13)));
    ASSERT_TRUE(TftpBuildRequest(packet, TFTP_OPCODE_RRQ, "a/b.bin"));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\1a/b.bin\0octet\0", 16)));
    ASSERT_TRUE(TftpBuildData(packet, 0x1234, "xyz", 3));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\3\x12\x34xyz", 7)));
    ASSERT_TRUE(TftpBuildData(packet, 7, nullptr, 0));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\3\0\7", 4)));
    ASSERT_TRUE(TftpBuildAck(packet, 65535));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\4\xff\xff", 4)));
    ASSERT_TRUE(TftpBuildError(packet, TFTP_ERROR_UNKNOWN_TID, "Unknown transfer ID"));
    EXPECT_EQ(Bytes(packet), B(std::string("\0\5\0\5Unknown transfer ID\0", 24)));
}

TEST(TftpFrames, RequestLimitsAndDataLimits)
{
    TftpPacket packet;
    // 2 + name + 1 + 5 + 1: a 503-character name gives exactly 512 bytes.
    EXPECT_TRUE(TftpBuildRequest(packet, TFTP_OPCODE_WRQ, std::string(503, 'n').c_str()));
    EXPECT_EQ(packet.length, 512);
    EXPECT_FALSE(TftpBuildRequest(packet, TFTP_OPCODE_WRQ, std::string(504, 'n').c_str()));
    EXPECT_FALSE(TftpBuildRequest(packet, TFTP_OPCODE_WRQ, std::string(600, 'n').c_str()));
    // Longer than the buffer: the append fails and marks the packet.
    EXPECT_FALSE(TftpBuildRequest(packet, TFTP_OPCODE_WRQ, std::string(2000, 'n').c_str()));
    EXPECT_EQ(packet.length, -1);

    const std::string block(513, 'd');
    EXPECT_TRUE(TftpBuildData(packet, 1, block.data(), 512));
    EXPECT_EQ(packet.length, 516);
    EXPECT_FALSE(TftpBuildData(packet, 1, block.data(), 513));
    EXPECT_FALSE(TftpBuildData(packet, 1, nullptr, 5));
}

TEST(TftpFrames, AppendsFailOnceTheBufferWouldBeReached)
{
    TftpPacket packet;
    TftpClear(packet);
    const std::string filler(TFTP_PACKET_BUFFER_SIZE - 2, 'f');
    ASSERT_TRUE(TftpAppendBytes(packet, filler.data(), int32(filler.size())));
    EXPECT_TRUE(TftpAppendByte(packet, 1));
    EXPECT_FALSE(TftpAppendByte(packet, 2));
    EXPECT_EQ(packet.length, -1);
    // Once marked, nothing more is taken.
    EXPECT_FALSE(TftpAppendText(packet, ""));
    EXPECT_FALSE(TftpAppendWord(packet, 1));
    EXPECT_EQ(packet.length, -1);
}

TEST(TftpFrames, ReadsReceivedPackets)
{
    const struct {
        std::string bytes;
        uint16 ackOf;  // block tested with TftpIsAckOf
        bool isAck;
        bool isError;
        bool isData;
        int32 dataCount;
    } cases[] = {
        {std::string("\0\4\0\1", 4), 1, true, false, false, 0},
        {std::string("\0\4\0\1", 4), 2, false, false, false, 0},
        {std::string("\0\4\0\1\0", 5), 1, false, false, false, 1},  // ACK must be exactly 4 bytes
        {std::string("\0\4\0", 3), 0, false, false, false, 0},
        {std::string("\0\5\0\2denied\0", 11), 0, false, true, false, 7},
        {std::string("\0\3\0\1", 4), 0, false, false, true, 0},
        {std::string("\0\3\0\1abc", 7), 0, false, false, true, 3},
        {std::string("\0\3\0\1", 4) + std::string(512, 'x'), 0, false, false, true, 512},
        {std::string("\0\3\0\1", 4) + std::string(513, 'x'), 0, false, false, false, 513},
        {std::string("\0\3\0", 3), 0, false, false, false, 0},
    };
    for (const auto& c : cases) {
        const TftpPacket packet = Received(c.bytes);
        SCOPED_TRACE(testing::Message() << "packet of " << c.bytes.size() << " bytes");
        EXPECT_EQ(TftpIsAckOf(packet, c.ackOf), c.isAck);
        EXPECT_EQ(TftpIsError(packet), c.isError);
        EXPECT_EQ(TftpIsValidData(packet), c.isData);
        int32 count = -1;
        TftpDataPart(packet, &count);
        EXPECT_EQ(count, c.dataCount);
    }
}

TEST(TftpFrames, ErrorTextAndOutOfRangeReads)
{
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {std::string("\0\5\0\1File not found\0", 19), "1:File not found"},
        {std::string("\0\5\0\2no terminator", 17), "2:no terminator"},
        {std::string("\0\5\1\0\0", 5), "256:"},
        {std::string("\0\5\0\5", 4), "5:"},
        {std::string("\0\5\0\7x\0trailing", 13), "7:x"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TftpErrorText(Received(c.bytes)).c_str(), c.text);

    const TftpPacket packet = Received(std::string("\0\4\xab", 3));
    EXPECT_EQ(TftpGetByte(packet, 2), 0xab);
    EXPECT_EQ(TftpGetByte(packet, 3), 0);
    EXPECT_EQ(TftpGetByte(packet, -1), 0);
    EXPECT_EQ(TftpGetWord(packet, 2), 0xab00);

    TftpPacket big;
    const std::string oversized(TFTP_PACKET_BUFFER_SIZE + 1, 'o');
    EXPECT_FALSE(TftpAssign(big, oversized.data(), int32(oversized.size())));
    EXPECT_EQ(big.length, -1);
}

}  // namespace
