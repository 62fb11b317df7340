#include "Src/Firmware/FirmwarePart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// One S-record line with a correct checksum.
std::string SRec(int kind, uint32 address, const std::string& bytes)
{
    const int addressBytes = kind + 1;
    const int count = addressBytes + static_cast<int>(bytes.size()) + 1;
    std::string line = "S" + std::to_string(kind);
    char buf[8];
    unsigned sum = static_cast<unsigned>(count);
    std::snprintf(buf, sizeof buf, "%02X", count);
    line += buf;
    for (int i = addressBytes - 1; i >= 0; --i) {
        unsigned b = (address >> (8 * i)) & 0xFF;
        sum += b;
        std::snprintf(buf, sizeof buf, "%02X", b);
        line += buf;
    }
    for (unsigned char c : bytes) {
        sum += c;
        std::snprintf(buf, sizeof buf, "%02X", c);
        line += buf;
    }
    std::snprintf(buf, sizeof buf, "%02X", ~sum & 0xFF);
    return line + buf;
}

std::string FF(int bytes)
{
    return std::string(2 * bytes, 'F');
}

FirmwarePart MakePart(FirmwarePart::Type type, const std::string& data, int32 start, int32 end, int32 sensorType = 38)
{
    ParamExchange p;
    p.SetParameter("FP_Data", XJStringA(data.data(), static_cast<int>(data.size())), true);
    p.SetParameter("FP_StartAddress", int32_t(start), true);
    p.SetParameter("FP_EndAddress", int32_t(end), true);
    return FirmwarePart(sensorType, type, p);
}

int32 IntParam(const FirmwarePart& part, const char* name)
{
    const ParamExchange::Entry* e = part.Parameters().FindParameter(name);
    return e ? e->GetInt() : -12345;
}

double DblParam(const FirmwarePart& part, const char* name)
{
    const ParamExchange::Entry* e = part.Parameters().FindParameter(name);
    return e ? e->GetDouble() : -1.0;
}

TEST(Crc16Xmodem, CheckValue)
{
    const char* text = "123456789";
    EXPECT_EQ(0x31C3, Crc16Xmodem(reinterpret_cast<const uint8*>(text), 9));
}

TEST(FirmwarePartTypes, NamesAndDescriptions)
{
    EXPECT_EQ(FirmwarePart::MOT_INI, FirmwarePart::TypeFromName("MOT_INI"));
    EXPECT_EQ(FirmwarePart::Capa_Eth_Command, FirmwarePart::TypeFromName("Capa_Eth_Command"));
    EXPECT_EQ(FirmwarePart::NONE, FirmwarePart::TypeFromName("mot_fw"));
    EXPECT_EQ(FirmwarePart::NONE, FirmwarePart::TypeFromName(""));
    ParamExchange none;
    EXPECT_STREQ("Sensor binary Ini files", FirmwarePart(38, FirmwarePart::MOT_INI, none).GetTypeDescription());
    EXPECT_STREQ("NONE", FirmwarePart(38, FirmwarePart::GUI_PROMPT, none).GetTypeName());
    EXPECT_STREQ("XMODEM", FirmwarePart(38, FirmwarePart::XMODEM, none).GetTypeName());
}

TEST(FirmwarePartDurations, DefaultsReplaceGivenValuesAndSumUp)
{
    ParamExchange p;
    p.SetParameter("FP_BlockDuration", 1.0, true);
    p.SetParameter("FP_SleepTime", 50.0, true);
    FirmwarePart adapter(52, FirmwarePart::MOT_FW, p);
    EXPECT_DOUBLE_EQ(6.82, adapter.GetBlockDuration());
    EXPECT_DOUBLE_EQ(1130.0 + 340.0 + 1100.0 + 50.0, adapter.GetExpectedDuration());
    FirmwarePart other(38, FirmwarePart::MOT_FW, p);
    EXPECT_DOUBLE_EQ(780.0 + 50.0, other.GetExpectedDuration());

    // A retried step does not count its pause; negative durations count 0.
    p.SetParameter("FP_RetryCount", int32_t(3), true);
    p.SetParameter("FP_WriteDuration", -5.0, true);
    FirmwarePart retried(38, FirmwarePart::GUI_PROMPT, p);
    EXPECT_DOUBLE_EQ(0.0, retried.GetExpectedDuration());
}

struct SRecCase {
    const char* name;
    std::string text;
    const char* error;  // nullptr: accepted
};

TEST(FirmwarePartSRecords, RefusedLines)
{
    const std::string good = SRec(3, 0x1000, "ABCD");
    std::string badSum = good;
    badSum[badSum.size() - 1] = badSum.back() == '0' ? '1' : '0';
    const SRecCase cases[] = {
        {"no S", "X" + good.substr(1), "Firmware line does not start with 'S'"},
        {"S4", "S4" + good.substr(2), "Unknown datatype of Firmware line"},
        {"S6", "S6" + good.substr(2), "Unknown datatype of Firmware line"},
        {"count not hex", "S3G1", "Invalid length in Firmware line"},
        {"count below address", "S30300001000", "Invalid length in Firmware line"},
        {"fewer pairs than count", good.substr(0, good.size() - 2), "Firmware line has invalid length"},
        {"one character more", good + "0", "Firmware line has invalid length"},
        {"checksum", badSum, "Checksum is incorrect in Firmware line"},
        {"S1 and S3 in one block", SRec(1, 0x1000, "AB") + "\n" + SRec(3, 0x1010, "CD"),
         "Datatype of two Firmware lines does not match"},
        {"descending in a block", SRec(3, 0x1010, "ABCD") + "\n" + SRec(3, 0x1000, "CD"),
         "Addresses of Firmware lines are not ascending"},
        {"descending across blocks", SRec(3, 0x1200, "AB") + "\n" + SRec(3, 0x1000, "CD"),
         "Addresses of Firmware lines are not ascending"},
        {"beyond the end", SRec(3, 0x1F00, "AB"), "Address of Firmware lines is not in valid range"},
        {"below the start", SRec(3, 0x0F00, "AB"), "Address of Firmware lines is not in valid range"},
    };
    for (const SRecCase& c : cases) {
        FirmwarePart part = MakePart(FirmwarePart::MOT_FW, c.text, 0x1000, 0x1EFF);
        XJStringA message;
        EXPECT_FALSE(part.PrepareBlocks(message)) << c.name;
        EXPECT_STREQ(c.error, message) << c.name;
    }
}

TEST(FirmwarePartSRecords, ObjcopyImageAtUnalignedAddress)
{
    // objcopy -I binary -O srec --srec-forceS3 --change-addresses 0x1005
    const std::string text = "S00B00006632302E7372656351\r\n"
                             "S315000010054142434445464748494A4B4C4D4E4F504D\r\n"
                             "S309000010155152535487\r\n"
                             "S70500001005E5\r\n";
    FirmwarePart part = MakePart(FirmwarePart::MOT_FW, text, 0x1000, 0x1FFF);
    XJStringA message;
    ASSERT_TRUE(part.PrepareBlocks(message)) << message.c_str();
    ASSERT_EQ(1, part.GetLineCount());
    EXPECT_EQ(0x1000u, part.GetLineAddress(0));
    EXPECT_EQ(256u, part.GetLineLength(0));
    EXPECT_EQ(3, part.Blocks()[0].kind);
    EXPECT_EQ(FF(5) + "4142434445464748494A4B4C4D4E4F5051525354" + FF(256 - 25), part.GetLineData(0));
    // Byte sum of the image 1000h..1FFFh with FF where nothing is given.
    uint32 expected = (0x1000 - 20) * 255u;
    for (char c = 'A'; c <= 'T'; ++c)
        expected += static_cast<uint8>(c);
    EXPECT_EQ(static_cast<int32>(expected), IntParam(part, "FP_Checksum"));
}

TEST(FirmwarePartSRecords, GapsBoundariesAndBlockChanges)
{
    // Lower-case hex is kept as written; a line across 1100h is split.
    const std::string text = "S11310F83031323334353637383961626364656682\n" + SRec(1, 0x1120, std::string(16, '\x11')) +
                             "\n\n" + SRec(1, 0x1400, "\x22") + "\n" + SRec(3, 0x1500, "\x33");
    FirmwarePart part = MakePart(FirmwarePart::MOT_BL, text, 0x1000, 0x15FF);
    XJStringA message;
    ASSERT_TRUE(part.PrepareBlocks(message)) << message.c_str();
    ASSERT_EQ(4, part.GetLineCount());
    EXPECT_EQ(0x1000u, part.GetLineAddress(0));
    EXPECT_EQ(FF(0xF8) + "3031323334353637", part.GetLineData(0));
    EXPECT_EQ(0x1100u, part.GetLineAddress(1));
    EXPECT_EQ("3839616263646566" + FF(24) + std::string(32, '1') + FF(256 - 48), part.GetLineData(1));
    EXPECT_EQ(0x1400u, part.GetLineAddress(2));
    EXPECT_EQ("22" + FF(255), part.GetLineData(2));
    // Record types may change between blocks.
    EXPECT_EQ(3, part.Blocks()[3].kind);
}

TEST(FirmwarePartSRecords, EmptyTextGivesFullRangeChecksum)
{
    FirmwarePart part = MakePart(FirmwarePart::MOT_FW, "", 0x1000, 0x10FF);
    XJStringA message;
    ASSERT_TRUE(part.PrepareBlocks(message));
    EXPECT_EQ(0, part.GetLineCount());
    EXPECT_EQ(256 * 255, IntParam(part, "FP_Checksum"));
}

TEST(FirmwarePartSystemParameters, LinesAndErrors)
{
    FirmwarePart part =
        MakePart(FirmwarePart::PAR_SYS, "S065 0x1234 ; gain\r\nS001\t-1\nS002 0xFFFFFFFF\n", 0x2000, 0x21FF);
    XJStringA message;
    ASSERT_TRUE(part.PrepareBlocks(message)) << message.c_str();
    ASSERT_EQ(2, part.GetLineCount());
    EXPECT_EQ(FF(4) + "FFFFFFFF" + "FFFFFF7F" + FF(256 - 12), part.GetLineData(0));
    EXPECT_EQ(FF(4) + "34120000" + FF(256 - 8), part.GetLineData(1));

    const SRecCase cases[] = {
        {"empty line", "S001 1\n\nS002 2", "Firmware line does not start with 'S'"},
        {"two digits", "S12 5", "Invalid address in Firmware line"},
        {"512", "S512 5", "Address too large in Firmware line"},
        {"no block", "S128 5", "Address too large in Firmware line"},
        {"trailing text", "S001 5 x", "Firmware line does not end with data or comment"},
    };
    for (const SRecCase& c : cases) {
        FirmwarePart p = MakePart(FirmwarePart::PAR_SYS, c.text, 0x2000, 0x21FF);
        XJStringA m;
        EXPECT_FALSE(p.PrepareBlocks(m)) << c.name;
        EXPECT_STREQ(c.error, m) << c.name;
    }
}

TEST(FirmwarePartImages, IniFpgaAndWebPages)
{
    FirmwarePart ini = MakePart(FirmwarePart::PAR_INI, std::string(300, '\x01'), 0x3000, 0x33FF);
    XJStringA message;
    ASSERT_TRUE(ini.PrepareBlocks(message));
    ASSERT_EQ(4, ini.GetLineCount());
    EXPECT_EQ(0x3300u, ini.GetLineAddress(3));
    std::string ones;
    for (int i = 0; i < 44; ++i)
        ones += "01";
    EXPECT_EQ(ones + FF(256 - 44), ini.GetLineData(1));
    EXPECT_EQ(FF(256), ini.GetLineData(2));
    EXPECT_EQ(0x400 * 255 - 300 * 254, IntParam(ini, "FP_Checksum"));

    // Web pages of the Ethernet adapter start at 0 and end where the data does.
    FirmwarePart bin = MakePart(FirmwarePart::BIN, std::string(3000, '\x02'), 0x5000, 0x6000, 52);
    ASSERT_TRUE(bin.PrepareBlocks(message));
    EXPECT_EQ(12, bin.GetLineCount());
    EXPECT_EQ(2999, bin.GetEndAddress());
    EXPECT_EQ(6000, IntParam(bin, "FP_Checksum"));
    EXPECT_EQ("0202" + FF(256 - 184), bin.GetLineData(11).substr(2 * (3000 - 11 * 256 - 2)));
}

// Parts filled with FF blocks up to their end address: a range wider than
// the boxes' parameter flash is refused before a block is made, and a range
// at the top of the address space does not wrap to address 0.
TEST(FirmwarePartImages, FilledRangesAreBoundedAndDoNotWrap)
{
    const struct {
        const char* name;
        FirmwarePart::Type type;
        int32 start, end;
    } refused[] = {
        {"system parameters over 4 GiB", FirmwarePart::PAR_SYS, 0, int32(0xFFFFFFFF)},
        {"ini file over 4 GiB", FirmwarePart::PAR_INI, 0, int32(0xFFFFFFFF)},
        {"one block beyond the bound", FirmwarePart::PAR_INI, 0x101000, 0x109000},
        {"end before start", FirmwarePart::PAR_SYS, 0x2000, 0x1FFF},
    };
    for (const auto& c : refused) {
        FirmwarePart p = MakePart(c.type, "", c.start, c.end);
        XJStringA m;
        EXPECT_FALSE(p.PrepareBlocks(m)) << c.name;
        EXPECT_STREQ("Address of Firmware lines is not in valid range", m) << c.name;
        EXPECT_EQ(0, p.GetLineCount()) << c.name;
    }

    FirmwarePart top = MakePart(FirmwarePart::PAR_INI, "\x01", int32(0xFFFFFF00), int32(0xFFFFFFFF));
    XJStringA message;
    ASSERT_TRUE(top.PrepareBlocks(message)) << message;
    ASSERT_EQ(1, top.GetLineCount());
    EXPECT_EQ(0xFFFFFF00u, top.GetLineAddress(0));
    EXPECT_EQ("01" + FF(255), top.GetLineData(0));
    EXPECT_EQ(256 * 255 - 254, IntParam(top, "FP_Checksum"));

    FirmwarePart sys = MakePart(FirmwarePart::PAR_SYS, "S000 7\n", int32(0xFFFFFE00), int32(0xFFFFFFFF));
    ASSERT_TRUE(sys.PrepareBlocks(message)) << message;
    EXPECT_EQ(2, sys.GetLineCount());
    FirmwarePart whole = MakePart(FirmwarePart::PAR_INI, "", 0x101000, 0x108FFF);
    ASSERT_TRUE(whole.PrepareBlocks(message)) << message;
    EXPECT_EQ(128, whole.GetLineCount());
}

TEST(FirmwarePartXmodem, BlocksWithCrc)
{
    std::string data;
    for (int i = 0; i < 1500; ++i)
        data += static_cast<char>((i * 7 + 3) & 0xFF);
    FirmwarePart part = MakePart(FirmwarePart::XMODEM, data, XMODEM_1K, 0);
    XJStringA message;
    ASSERT_TRUE(part.PrepareBlocks(message));
    ASSERT_EQ(2, part.GetLineCount());
    const std::string& second = part.GetLineData(1);
    ASSERT_EQ(1026u, second.size());
    EXPECT_EQ(1026u, part.GetLineLength(1));
    EXPECT_EQ(data.substr(1024), second.substr(0, 476));
    EXPECT_EQ(std::string(548, '\xFF'), second.substr(476, 548));
    // binascii.crc_hqx(block, 0)
    EXPECT_EQ("\x7B\xE2", part.GetLineData(0).substr(1024));
    EXPECT_EQ("\x46\x61", second.substr(1024));

    FirmwarePart old = MakePart(FirmwarePart::XMODEM, data, 128, 0);
    EXPECT_FALSE(old.PrepareBlocks(message));
    EXPECT_STREQ("Only XMODEM-1K protocol allowed", message);
}

TEST(FirmwarePartBus, CodeBurnBlocks)
{
    ParamExchange p;
    p.SetParameter("FP_Data", XJStringA(std::string(500, 'x').c_str()), true);
    p.SetParameter("FP_BlockLength", int32_t(242), true);
    p.SetParameter("FP_SleepAfterBlock", 10.0, true);
    FirmwarePart burn(38, FirmwarePart::ZKBUS_CODE_BURN, p);
    XJStringA message;
    ASSERT_TRUE(burn.PrepareBlocks(message));
    ASSERT_EQ(3, burn.GetLineCount());
    EXPECT_EQ(std::string("\xE4\x01\x00\x00", 4) + std::string(16, 'x'), burn.GetLineData(2));
    EXPECT_EQ(20u, burn.GetLineLength(2));
    EXPECT_DOUBLE_EQ(30.0, DblParam(burn, "FP_WriteDuration"));

    // A run-time reference has no blocks and, without a count, no duration.
    p.SetParameter("FP_Data", XJStringA("${serial}"), true);
    FirmwarePart ref(38, FirmwarePart::ZKBUS_CODE_BURN, p);
    ASSERT_TRUE(ref.PrepareBlocks(message));
    EXPECT_EQ(0, ref.GetLineCount());
    EXPECT_EQ(nullptr, ref.Parameters().FindParameter("FP_WriteDuration"));

    // A telegram holds 242 data bytes beside the offset.
    for (int32 length : {0, 243, 255}) {
        p.SetParameter("FP_BlockLength", length, true);
        FirmwarePart bad(38, FirmwarePart::ZKBUS_CODE_BURN, p);
        EXPECT_FALSE(bad.PrepareBlocks(message)) << length;
        EXPECT_STREQ("Update failed (invalid block length at CodeBurn)", message);
        EXPECT_EQ(0, bad.GetLineCount());
    }
}

TEST(FirmwarePartBus, ReadAndDescriptionDurations)
{
    ParamExchange p;
    p.SetParameter("FP_BlockLength", int32_t(200), true);
    p.SetParameter("FP_ReadLength", int32_t(500), true);
    p.SetParameter("FP_BlockDuration", 4.0, true);
    FirmwarePart read(38, FirmwarePart::ZKBUS_CODE_READ, p);
    XJStringA message;
    ASSERT_TRUE(read.PrepareBlocks(message));
    EXPECT_DOUBLE_EQ(10.0, DblParam(read, "FP_WriteDuration"));
    p.SetParameter("FP_BlockCount", int32_t(7), true);
    FirmwarePart desc(38, FirmwarePart::ZKBUS_WRITE_CONFIG_DESCRIPTION, p);
    ASSERT_TRUE(desc.PrepareBlocks(message));
    EXPECT_DOUBLE_EQ(28.0, DblParam(desc, "FP_WriteDuration"));
}

TEST(FirmwarePartCapaEth, FlashCommands)
{
    struct Case {
        int32 large;
        std::string header;
    } cases[] = {
        {0, std::string("%WFL\x02\x00\x01\x23\x45", 9)},
        {1, std::string("%WME\x02\x00\x00\x01\x23\x45", 10)},
    };
    for (const Case& c : cases) {
        ParamExchange p;
        p.SetParameter("FP_Data", XJStringA(std::string(1000, 'd').c_str()), true);
        p.SetParameter("FP_StartAddressName", XJStringA("0x12345"), true);
        p.SetParameter("FP_BlockLength", int32_t(512), true);
        p.SetParameter("FP_LargeAddress", c.large, true);
        FirmwarePart part(61, FirmwarePart::Capa_Eth_SW, p);
        XJStringA message;
        ASSERT_TRUE(part.PrepareBlocks(message));
        ASSERT_EQ(2, part.GetLineCount());
        EXPECT_EQ(c.header + std::string(512, 'd'), part.GetLineData(0));
        EXPECT_EQ(c.header.size() + 512, part.GetLineLength(0));
        // Second piece: 488 bytes at 12345h + 512.
        EXPECT_EQ(c.header.size() + 488, part.GetLineData(1).size());
        EXPECT_EQ("\x01\xE8", part.GetLineData(1).substr(4, 2));
        EXPECT_EQ("\x25\x45", part.GetLineData(1).substr(c.header.size() - 2, 2));
    }
    ParamExchange p;
    p.SetParameter("FP_StartAddressName", XJStringA("4096"), true);
    p.SetParameter("FP_BlockLength", int32_t(513), true);
    FirmwarePart bad(61, FirmwarePart::Capa_Eth_FW, p);
    XJStringA message;
    EXPECT_FALSE(bad.PrepareBlocks(message));
    EXPECT_STREQ("Update failed (invalid block length at UpdateCapaEth)", message);
}

TEST(FirmwarePartTypes, UnknownTypeIsRefused)
{
    ParamExchange p;
    XJStringA message;
    EXPECT_TRUE(FirmwarePart(38, FirmwarePart::GUI_PROMPT, p).PrepareBlocks(message));
    EXPECT_FALSE(FirmwarePart(38, FirmwarePart::NONE, p).PrepareBlocks(message));
    EXPECT_STREQ("Cannot interpret unknown firmware type 0", message);
    EXPECT_FALSE(FirmwarePart(38, static_cast<FirmwarePart::Type>(30), p).PrepareBlocks(message));
    EXPECT_STREQ("Cannot interpret unknown firmware type 30", message);
}

}  // namespace
