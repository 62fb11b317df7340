// The GVCP commands as bytes, the acknowledge header check and the fields
// of a discovery acknowledge.
#include "Src/Finder/GVCPFrames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<uint8> Bytes(const uint8* data, size_t length)
{
    return std::vector<uint8>(data, data + length);
}

TEST(GVCPFrames, CommandsAsBytes)
{
    struct Case {
        const char* name;
        std::vector<uint8> built;
        std::vector<uint8> expected;
    };
    uint8 discovery1[8];
    GVCP::BuildDiscoveryCommand(discovery1, 1);
    uint8 discoveryHigh[8];
    GVCP::BuildDiscoveryCommand(discoveryHigh, 0xBEEF);
    uint8 write[16];
    GVCP::BuildWriteRegisterCommand(write, 5, 0x064C, 0x0A0B0C0D);
    uint8 writeHigh[16];
    GVCP::BuildWriteRegisterCommand(writeHigh, 0x0102, 0xF0F00618, 0x80000000);
    const Case cases[] = {
        {"discovery id 1", Bytes(discovery1, 8), {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01}},
        {"discovery id 0xBEEF", Bytes(discoveryHigh, 8), {0x42, 0x11, 0x00, 0x02, 0x00, 0x00, 0xBE, 0xEF}},
        {"writereg persistent IP",
         Bytes(write, 16),
         {0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x00, 0x05, 0x00, 0x00, 0x06, 0x4C, 0x0A, 0x0B, 0x0C, 0x0D}},
        {"writereg device register",
         Bytes(writeHigh, 16),
         {0x42, 0x01, 0x00, 0x82, 0x00, 0x08, 0x01, 0x02, 0xF0, 0xF0, 0x06, 0x18, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
}

TEST(GVCPFrames, ForceIPCarriesMacAndAddressesAtTheirOffsets)
{
    uint8 packet[64];
    std::memset(packet, 0xAA, sizeof packet);
    const uint8 mac[6] = {0x00, 0x0c, 0x12, 0x34, 0x56, 0x78};
    GVCP::BuildForceIPCommand(packet, 7, mac, 0x0AD50903, 0xFFFFFF00, 0x0AD509FE);
    std::vector<uint8> expected(64, 0);
    const uint8 header[8] = {0x42, 0x11, 0x00, 0x04, 0x00, 0x38, 0x00, 0x07};
    std::memcpy(expected.data(), header, 8);
    std::memcpy(expected.data() + 10, mac, 6);
    const uint8 address[4] = {10, 213, 9, 3};
    const uint8 mask[4] = {255, 255, 255, 0};
    const uint8 gateway[4] = {10, 213, 9, 254};
    std::memcpy(expected.data() + 28, address, 4);
    std::memcpy(expected.data() + 44, mask, 4);
    std::memcpy(expected.data() + 60, gateway, 4);
    EXPECT_EQ(Bytes(packet, 64), expected);
}

TEST(GVCPFrames, AcknowledgeHeaderCheck)
{
    // A discovery acknowledge header: status 0, answer 0x0003, payload 248, id 2.
    const GVCP::AckHeader good{0, 0x0003, 248, 2};
    struct Case {
        const char* name;
        GVCP::AckHeader header;
        int32 length;
        uint16 latestId;
        GVCP::HeaderCheck expected;
    };
    const Case cases[] = {
        {"answer to the latest request", good, 256, 2, GVCP::HeaderCheck::Ok},
        {"255 bytes", good, 255, 2, GVCP::HeaderCheck::LengthMismatch},
        {"257 bytes", good, 257, 2, GVCP::HeaderCheck::LengthMismatch},
        {"answer to an earlier request", good, 256, 3, GVCP::HeaderCheck::AckId},
        {"device reports an error status", {0x8001, 0x0003, 248, 2}, 256, 2, GVCP::HeaderCheck::Status},
        {"answer to another command", {0, 0x0083, 248, 2}, 256, 2, GVCP::HeaderCheck::AnswerCode},
        {"other payload, length consistent", {0, 0x0003, 4, 2}, 12, 2, GVCP::HeaderCheck::PayloadLength},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GVCP::CheckAckHeader(c.header, c.length, 0, 0x0003, 248, c.latestId), c.expected) << c.name;
    }
    uint8 raw[8] = {0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x12, 0x34};
    GVCP::AckHeader header;
    ASSERT_TRUE(GVCP::ReadAckHeader(raw, 8, header));
    EXPECT_EQ(header.answerCode, 0x0005);
    EXPECT_EQ(header.ackId, 0x1234);
    EXPECT_FALSE(GVCP::ReadAckHeader(raw, 7, header));
}

TEST(GVCPFrames, DiscoveryAcknowledgeFields)
{
    uint8 packet[256] = {};
    const uint8 mac[6] = {0x00, 0x0c, 0xAB, 0xcd, 0x01, 0xFF};
    std::memcpy(packet + 18, mac, 6);
    GVCP::WriteBE32(packet + 24, 3);
    GVCP::WriteBE32(packet + 28, 2);
    GVCP::WriteBE32(packet + 44, 0xC0A80005);
    GVCP::WriteBE32(packet + 60, 0xFFFF0000);
    GVCP::WriteBE32(packet + 76, 0xC0A80001);
    std::memcpy(packet + 80, "Maker", 5);
    // 32 characters without a zero byte: cut at the field's end.
    std::memcpy(packet + 112, "sweepCHECK 8500-123456789ABCDEFG", 32);
    std::memcpy(packet + 144, "2.1", 3);
    std::memcpy(packet + 224, "0123456789ABCDEF", 16);
    GVCP::DiscoveryInfo info;
    GVCP::ParseDiscoveryAck(packet, info);
    EXPECT_EQ(std::memcmp(info.mac, mac, 6), 0);
    EXPECT_EQ(info.ipConfigOptions, 3u);
    EXPECT_EQ(info.ipConfigCurrent, 2u);
    EXPECT_EQ(info.address, 0xC0A80005u);
    EXPECT_EQ(info.subnetMask, 0xFFFF0000u);
    EXPECT_EQ(info.gateway, 0xC0A80001u);
    EXPECT_EQ(info.manufacturer, "Maker");
    EXPECT_EQ(info.model, "sweepCHECK 8500-123456789ABCDEFG");
    EXPECT_EQ(info.deviceVersion, "2.1");
    EXPECT_EQ(info.serialNumber, "0123456789ABCDEF");
}

}  // namespace
