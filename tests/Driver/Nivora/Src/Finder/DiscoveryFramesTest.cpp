// The SSDP, List Identity, XPort and UPnP messages, byte for byte, and the
// browser's parsers of them.
#include "FinderTestUtil.h"

#include "Src/Finder/DCPFrame.h"
#include "Src/Finder/DiscoveryFrames.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using findertest::IntParam;
using findertest::TextParam;

// Four header bytes with the type in the last, then zeroed content. Content byte n is therefore
// packet byte 4 + n, the form the tests below use for their offsets.
std::vector<uint8> XPortAnswer(uint8 type, size_t contentLength)
{
    std::vector<uint8> packet{0x00, 0x01, 0x00, type};
    packet.resize(4 + contentLength, 0);
    return packet;
}

TEST(DiscoveryFrames, RequestsAreTheBytesDevicesExpect)
{
    EXPECT_EQ(Discovery::BuildSSDPSearch("239.255.255.250", 1900),
              "M-SEARCH * HTTP/1.1\r\nHost:239.255.255.250:1900\r\nST:upnp:rootdevice\r\nMan:\"ssdp:discover\"\r\n"
              "MX:1\r\n\r\n");
    const std::vector<uint8> identity = Discovery::BuildListIdentityRequest();
    // A bare 24-byte encapsulation header: command 0x0063 with its low byte first and a data
    // length of 0, as nothing follows it.
    const std::vector<uint8> expected{0x63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(identity, expected);
    EXPECT_EQ(Discovery::BuildXPortQuery(0xF6), (std::vector<uint8>{0x00, 0x01, 0x00, 0xF6}));
}

TEST(DiscoveryFrames, SSDPAnswerHeadersInAnyCase)
{
    const std::string answer =
        "HTTP/1.1 200 OK\r\nusn: uuid:2fac1234-31f8-11b4-a222-08002b34c003::upnp:rootdevice\r\n"
        "Location: http://192.168.0.5:80/desc.xml\r\nMODELNAME: QNW8954\r\nsubnet: 255.255.255.0\r\n"
        "AddressType: dhcp\r\n\r\n";
    const Discovery::SSDPAnswer parsed = Discovery::ParseSSDPAnswer(answer.data(), answer.size());
    ASSERT_TRUE(parsed.HasAll());
    // Both the "uuid:" in front and the "::upnp:rootdevice" behind are cut off.
    EXPECT_EQ(parsed.values.at("SA_UUID"), "2fac1234-31f8-11b4-a222-08002b34c003");
    // Only the host of the Location URL is kept; port 80 and the path are dropped.
    EXPECT_EQ(parsed.values.at("SA_Address"), "192.168.0.5");
    EXPECT_EQ(parsed.values.at("SA_Sensor"), "QNW8954");
    EXPECT_EQ(parsed.values.at("SA_SubnetMask"), "255.255.255.0");
    EXPECT_EQ(parsed.values.at("SA_DHCPEnabled"), "1");
    // The answer has no gateway header, yet HasAll() holds and the key exists with an empty text;
    // at() would throw without it.
    EXPECT_EQ(parsed.values.at("SA_Gateway"), "");

    const std::string noUsn = "LOCATION: http://10.0.0.1:80/x\r\nModelName: A\r\n";
    EXPECT_FALSE(Discovery::ParseSSDPAnswer(noUsn.data(), noUsn.size()).HasAll());
}

TEST(DiscoveryFrames, ListIdentityFirstItemAndMalformedAnswers)
{
    // The zero in the length field agrees with a packet that is just the 24-byte header, so the
    // check passes until the item count is asked for.
    std::vector<uint8> answer(24, 0);
    answer[0] = 0x63;
    EXPECT_EQ(Discovery::CheckEncapsulationHeader(answer.data(), 24, 0x63), Discovery::EncapsulationCheck::Ok);
    // Three bytes: nothing is read past them.
    const std::vector<uint8> cut{0x00, 0x03, 0x2F};
    EXPECT_EQ(Discovery::CheckEncapsulationHeader(cut.data(), 3, 0x63), Discovery::EncapsulationCheck::LengthMismatch);
    Discovery::ListIdentityItem item;
    EXPECT_FALSE(Discovery::ParseListIdentity(answer.data(), 24, item)) << "no item count";

    const std::string name = "KH0366";
    std::vector<uint8> data{1, 0};  // one item
    // 37 fixed bytes, the name and one byte more: 37 + 6 + 1 = 44. Byte 36 holds the name's length
    // and the text starts at byte 37.
    std::vector<uint8> one(37 + name.size() + 1, 0);
    one[10] = 10, one[11] = 0, one[12] = 0, one[13] = 7;             // 10.0.0.7
    // The serial number has its low byte first, unlike the address above it. The value lies beyond
    // int32, so a signed reading would give -2.
    one[32] = 0xFE, one[33] = 0xFF, one[34] = 0xFF, one[35] = 0xFF;  // 4294967294
    one[36] = uint8(name.size());
    std::memcpy(&one[37], name.data(), name.size());
    data.insert(data.end(), one.begin(), one.end());
    answer.insert(answer.end(), data.begin(), data.end());
    // The header's length field has to count what follows the header: 2 bytes of item count and
    // the 44-byte item, 46 in all.
    answer[2] = uint8(data.size());
    ASSERT_TRUE(Discovery::ParseListIdentity(answer.data(), int32(answer.size()), item));
    EXPECT_EQ(item.address, 0x0A000007u);
    EXPECT_EQ(item.serialNumber, 4294967294u);
    EXPECT_EQ(item.productName, name);
    // A product name running past the data.
    answer[24 + 2 + 36] = 200;
    // Byte 62 is the name's length: 24 of header, 2 of item count, 36 into the item. Only 7 bytes
    // follow it, far fewer than 200.
    EXPECT_FALSE(Discovery::ParseListIdentity(answer.data(), int32(answer.size()), item));
}

TEST(DiscoveryFrames, XPortRecordsAndNames)
{
    struct Case {
        uint8 record[4];
        uint8 prefix;
        bool staticAddress, autoIP, dhcp, bootP;
        const char* mask;
    };
    const Case cases[] = {
        {{0, 0, 0x05, 0}, 24, false, false, true, false, "255.255.255.0"},
        {{10, 1, 2, 3}, 0, true, false, false, false, "255.0.0.0"},
        {{172, 16, 0, 9}, 0, true, false, false, false, "255.255.0.0"},
        {{192, 168, 0, 9}, 33, true, false, false, false, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        // ParseXPortConfig is given no length, so the record has to have its full size even though
        // only five of its bytes are filled in.
        uint8 record[Discovery::kXPortConfigSize] = {};
        std::memcpy(record, c.record, 4);
        record[6] = c.prefix;
        const Discovery::XPortIPConfig config = Discovery::ParseXPortConfig(record);
        EXPECT_EQ(config.staticAddress, c.staticAddress);
        EXPECT_EQ(config.autoIP, c.autoIP);
        EXPECT_EQ(config.dhcp, c.dhcp);
        EXPECT_EQ(config.bootP, c.bootP);
        EXPECT_EQ(Discovery::XPortSubnetMask(config.prefixLength, config.address), c.mask);
    }

    struct Name {
        const char* text;
        const char* name;
        const char* serial;
    };
    // Either "_SN" or " SN" divides name and serial number. Without such a mark the name stays
    // empty and the last three characters serve as the serial number: "ABCDEF" gives "DEF".
    const Name names[] = {{"KH0366_SN1234", "KH0366", "1234"}, {"KH0366 SN77", "KH0366", "77"}, {"ABCDEF", "", "DEF"}};
    for (const Name& n : names) {
        // The text starts at content byte 93, and the zeros behind it end it.
        std::vector<uint8> content(126, 0);
        std::memcpy(&content[93], n.text, std::strlen(n.text));
        const Discovery::XPortController controller = Discovery::ParseXPortController(content.data());
        EXPECT_EQ(controller.name, n.name) << n.text;
        EXPECT_EQ(controller.serialNumber, n.serial) << n.text;
    }
}

TEST(DiscoveryFrames, XPortAnswersByTypeAndLength)
{
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange result;
    std::vector<uint8> f7 = XPortAnswer(0xF7, 26);
    for (int i = 0; i < 6; ++i) {
        // The MAC address takes content bytes 20 to 25, the very end of the 26, so one byte less
        // would cut it.
        f7[4 + 20 + i] = uint8(0xA0 + i);
    }
    ASSERT_TRUE(browser.ProcessXPortAnswer(result, f7.data(), int32(f7.size())));
    EXPECT_EQ(TextParam(result, "SA_MacAddress"), "a0-a1-a2-a3-a4-a5");
    f7.pop_back();
    EXPECT_FALSE(browser.ProcessXPortAnswer(result, f7.data(), int32(f7.size()))) << "25 content bytes";
    std::vector<uint8> header = XPortAnswer(0xF7, 26);
    header[1] = 0x00;  // bit 0 of the second byte does not matter
    EXPECT_TRUE(browser.ProcessXPortAnswer(result, header.data(), int32(header.size())));
    EXPECT_FALSE(browser.ProcessXPortAnswer(result, XPortAnswer(0x99, 0).data(), 4)) << "unknown type";

    std::vector<uint8> d0 = XPortAnswer(0xD0, 120);
    // Content bytes 2 and 6 are the mode bits and the prefix length, as in the config records
    // above: 0x05 switches AutoIP and BootP off, 24 gives the mask.
    d0[4 + 2] = 0x05;
    d0[4 + 6] = 24;
    ParamExchange config;
    ASSERT_TRUE(browser.ProcessXPortAnswer(config, d0.data(), int32(d0.size())));
    EXPECT_EQ(IntParam(config, "SA_AutoIPEnabled"), 0);
    EXPECT_EQ(IntParam(config, "SA_DHCPEnabled"), 1);
    EXPECT_EQ(IntParam(config, "SA_BootPEnabled"), 0);
    EXPECT_EQ(TextParam(config, "SA_SubnetMask"), "255.255.255.0");
}

TEST(DiscoveryFrames, UPnPDatagramIsHeaderAndScrambledRecord)
{
    Discovery::UPnPIPConfig config;
    config.uuidText = "2fac1234-31f8-11b4-a222-08002b34c003";
    ASSERT_TRUE(Discovery::UuidFromText(config.uuidText, config.uuid));
    // The first three groups of the text are stored with their low byte first, the rest in reading
    // order: 2fac1234 becomes 34 12 ac 2f, 31f8 becomes f8 31, while a222 stays a2 22.
    EXPECT_EQ(config.uuid[0], 0x34);
    EXPECT_EQ(config.uuid[3], 0x2f);
    EXPECT_EQ(config.uuid[4], 0xf8);
    EXPECT_EQ(config.uuid[8], 0xa2);
    config.address = 0x0A000102;
    const std::vector<uint8> datagram = Discovery::BuildUPnPDatagram(config);
    EXPECT_EQ(datagram.size(), 135u);

    uint8 record[Discovery::kUPnPRecordSize];
    Discovery::BuildUPnPRecord(config, record);
    EXPECT_EQ(std::memcmp(record, "ZKOC", 4), 0);
    EXPECT_EQ(record[48], 0x02) << "least significant byte first";
    uint8 copy[Discovery::kUPnPRecordSize];
    std::memcpy(copy, record, sizeof copy);
    // Scrambling is keyed by the binary UUID and is its own inverse. One pass gives the bytes
    // found after the 51 header bytes of the datagram, a second pass gives the plain record back.
    Discovery::ScrambleUPnPRecord(copy, config.uuid);
    EXPECT_EQ(std::memcmp(copy, datagram.data() + 51, sizeof copy), 0);
    Discovery::ScrambleUPnPRecord(copy, config.uuid);
    EXPECT_EQ(std::memcmp(copy, record, sizeof copy), 0);

    uint8 uuid[16];
    // One digit too few, then an x where the first dash belongs: the text must have the full form
    // exactly.
    EXPECT_FALSE(Discovery::UuidFromText("2fac1234-31f8-11b4-a222-08002b34c00", uuid));
    EXPECT_FALSE(Discovery::UuidFromText("2fac1234x31f8-11b4-a222-08002b34c003", uuid));
}

TEST(DiscoveryFrames, IPChangeParametersAreCheckedBeforeAnythingIsSent)
{
    XJLogFileList logs;
    UDPSensorBrowser browser(logs);
    ParamExchange params;
    params.SetParameter("IP_NewIPAddress", XJStringA("10.0.0.5"), true);
    params.SetParameter("IP_Gateway", XJStringA(""), true);
    // The set bits of a mask must be contiguous; here a zero byte lies between set ones.
    params.SetParameter("IP_SubnetMask", XJStringA("255.255.0.255"), true);
    params.SetParameter("IP_AutoIPEnabled", int32_t(0), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(0), true);
    params.SetParameter("IP_BootPEnabled", int32_t(0), true);
    std::vector<uint8> record(120, 0);
    EXPECT_EQ(browser.ChangeIPConfig1(record, params), ERR_WRONG_PARAMETER);
    EXPECT_NE(browser.m_BrowserErrorMsg.GetText().Find("Parameter IP_SubnetMask is not valid!"), -1);
    // The message is emptied so that the next check does not see the old one.
    browser.m_BrowserErrorMsg.Clear();

    // The address broadcast refuses a group address as its target.
    params.SetParameter("IP_MACAddress", XJStringA("01-00-5e-00-00-01"), true);
    bool staticAddress = false;
    // The lowest bit of the first byte, 01, marks a group address.
    EXPECT_EQ(browser.BuildIPAddressPacket(record, params, staticAddress), ERR_WRONG_PARAMETER);
    browser.m_BrowserErrorMsg.Clear();
    params.SetParameter("IP_MACAddress", XJStringA("00-80-a3-01-02-03"), true);
    params.SetParameter("IP_DHCPEnabled", int32_t(1), true);
    // The bad subnet mask is still among the parameters, and with DHCP on the packet is built all
    // the same.
    ASSERT_EQ(browser.BuildIPAddressPacket(record, params, staticAddress), ERR_NOERROR);
    EXPECT_FALSE(staticAddress);
    EXPECT_EQ(std::memcmp(record.data(), "IP-SETUP", 8), 0);
    // Bytes 10 and 11 carry the last two bytes of the MAC address, 02-03.
    EXPECT_EQ(record[10], 0x02);
    EXPECT_EQ(record[11], 0x03);
    EXPECT_EQ(record[14], 0x05) << "AutoIP and BootP off";
}

}  // namespace

namespace {

// The tests pass this address as the text "02-00-00-00-00-01" too; both must change together, or
// ParseAnswer takes the answers for another adapter's.
const uint8 kLocalMac[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const uint8 kDeviceMac[6] = {0x00, 0x80, 0xa3, 0x11, 0x22, 0x33};

// A DCP answer to the frame's request: header, then the blocks.
std::vector<uint8> DCPAnswer(const DCPFrame& request, const std::vector<uint8>& blocks, bool vlan)
{
    std::vector<uint8> out(kLocalMac, kLocalMac + 6);
    out.insert(out.end(), kDeviceMac, kDeviceMac + 6);
    if (vlan) {
        // The tag sits between the source address and the EtherType and moves everything behind it
        // by four bytes.
        out.insert(out.end(), {0x81, 0x00, 0x00, 0x05});
    }
    out.insert(out.end(),
               {0x88, 0x92, request.expectedFrameId[0], request.expectedFrameId[1], request.expectedServiceId, 0x01});
    // Bytes 18 to 21 are the request's transaction id; an answer without the same id is refused.
    out.insert(out.end(), request.frame + 18, request.frame + 22);
    out.insert(out.end(), {0x00, 0x00, uint8(blocks.size() >> 8), uint8(blocks.size())});
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

std::vector<uint8> IPBlock(uint16 info)
{
    // The length 0x000E counts 2 bytes of block info and three 4-byte addresses: IP, mask and
    // gateway.
    return {0x01, 0x02, 0x00, 0x0E, uint8(info >> 8), uint8(info), 10, 0, 0, 7, 255, 255, 255, 0, 10, 0, 0, 1};
}

TEST(DCPFrame, IdentifyRequestBytes)
{
    DCPFrame frame;
    frame.BuildIdentify(kLocalMac, 0x11223344);
    // The request fills 30 bytes; zeros pad it to 60, the shortest Ethernet frame without its
    // checksum.
    EXPECT_EQ(frame.Length(), 60);
    EXPECT_EQ(frame.DataLength(), 4);
    // The transaction id goes out low byte first, 0x11223344 as 44 33 22 11, while the delay and
    // the data length have their high byte first.
    const uint8 head[] = {0x01, 0x0E, 0xCF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x88, 0x92, 0xFE,
                          0xFE, 0x05, 0x00, 0x44, 0x33, 0x22, 0x11, 0x00, 0x60, 0x00, 0x04, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(frame.frame, head, sizeof head), 0);
    for (int i = sizeof head; i < 60; ++i) {
        ASSERT_EQ(frame.frame[i], 0) << i;
    }
}

TEST(DCPFrame, AnswersWithAndWithoutVLANTagAlike)
{
    DCPFrame frame;
    frame.BuildIdentify(kLocalMac, 7);
    std::vector<uint8> blocks = IPBlock(0x0001);
    // The length 5 counts the two info bytes and "ABC". The zero at the end is padding to an even
    // length and is not counted.
    const std::vector<uint8> vendor{0x02, 0x01, 0x00, 0x05, 0x00, 0x00, 'A', 'B', 'C', 0x00};
    const std::vector<uint8> shortName{0x02, 0x02, 0x00, 0x01, 0x00, 0x00};  // L 1: no text
    blocks.insert(blocks.end(), vendor.begin(), vendor.end());
    blocks.insert(blocks.end(), shortName.begin(), shortName.end());
    for (bool vlan : {false, true}) {
        SCOPED_TRACE(vlan);
        const std::vector<uint8> answer = DCPAnswer(frame, blocks, vlan);
        ParamExchange result;
        ASSERT_TRUE(frame.ParseAnswer(result, answer.data(), int32(answer.size()), "02-00-00-00-00-01"));
        EXPECT_EQ(TextParam(result, "SA_MacAddress"), "00-80-a3-11-22-33");
        EXPECT_EQ(TextParam(result, "IP_RemoteAddr"), "10.0.0.7");
        EXPECT_EQ(TextParam(result, "SA_SubnetMask"), "255.255.255.0");
        EXPECT_EQ(TextParam(result, "SA_Sensor"), "ABC");
        EXPECT_EQ(TextParam(result, "SA_NameOfStation"), "<missing>");
        EXPECT_EQ(IntParam(result, "SA_SensorAccessible"), 1);
        EXPECT_EQ(IntParam(result, "SA_DHCPEnabled"), 0);
    }
    // An address conflict, another adapter, another transaction.
    std::vector<uint8> conflict = DCPAnswer(frame, IPBlock(0x0081), false);
    ParamExchange result;
    ASSERT_TRUE(frame.ParseAnswer(result, conflict.data(), int32(conflict.size()), "02-00-00-00-00-01"));
    // 0x0081 is the earlier info 0x0001 with bit 0x80 added, and that bit alone turns the device
    // from accessible to not accessible.
    EXPECT_EQ(IntParam(result, "SA_SensorAccessible"), 0);
    EXPECT_EQ(IntParam(result, "SA_DHCPEnabled"), 0);
    EXPECT_FALSE(frame.ParseAnswer(result, conflict.data(), int32(conflict.size()), "02-00-00-00-00-02"));
    // In an untagged frame byte 18 is the low byte of the transaction id, so 7 becomes 6.
    conflict[18] ^= 1;
    EXPECT_FALSE(frame.ParseAnswer(result, conflict.data(), int32(conflict.size()), "02-00-00-00-00-01"));
}

TEST(DCPFrame, SetRequestAndItsResponseBlocks)
{
    DCPFrame frame;
    const std::vector<uint8> ip{0x00, 0x00, 10, 0, 0, 9, 255, 255, 255, 0, 0, 0, 0, 0};
    ASSERT_TRUE(frame.AppendBlock(1, 2, ip.data(), uint16(ip.size())));
    frame.SetAddresses(kDeviceMac, kLocalMac);
    frame.FinishSetRequest(99);
    // A 4-byte block header and 14 bytes of content.
    EXPECT_EQ(frame.DataLength(), 18);
    EXPECT_EQ(frame.Length(), 60);
    EXPECT_EQ(frame.frame[14], 0xFE);
    EXPECT_EQ(frame.frame[15], 0xFD);
    EXPECT_EQ(frame.frame[16], 4);

    // Each response block names the option and suboption it answers, then an error code and a
    // padding byte. The first reports 0, the second 3.
    const std::vector<uint8> blocks{0x05, 0x04, 0x00, 0x03, 0x01, 0x02, 0x00, 0x00,
                                    0x05, 0x04, 0x00, 0x03, 0x02, 0x02, 0x03, 0x00};
    const std::vector<uint8> answer = DCPAnswer(frame, blocks, false);
    ParamExchange result;
    ASSERT_TRUE(frame.ParseAnswer(result, answer.data(), int32(answer.size()), "02-00-00-00-00-01"));
    EXPECT_EQ(IntParam(result, "SA_AnswerCnt"), 2);
    // One failed block is enough to deny success; the blocks are numbered from 1, so the error
    // appears under SA_BlockError2.
    EXPECT_EQ(IntParam(result, "SA_Success"), 0);
    EXPECT_EQ(IntParam(result, "SA_BlockError2"), 3);
    EXPECT_EQ(TextParam(result, "SA_Answers"),
              "IP (0x01)/IP_parameter (0x02) -> No_error (0x00)\r\n"
              "Device_properties (0x02)/Name_of_Station (0x02) -> Suboption_not_set (0x03)");

    // A block that does not fit is left out.
    DCPFrame full;
    std::vector<uint8> big(1480, 'x');
    ASSERT_TRUE(full.AppendBlock(2, 2, big.data(), uint16(big.size())));
    // The first block takes 4 + 1480 bytes. A refused block leaves the data length as it was, so
    // the frame keeps only whole blocks.
    EXPECT_FALSE(full.AppendBlock(5, 2, big.data(), 4));
    EXPECT_EQ(full.DataLength(), 1484);
}

}  // namespace
