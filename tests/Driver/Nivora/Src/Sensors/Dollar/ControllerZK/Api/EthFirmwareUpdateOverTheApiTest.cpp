// The firmware update of the Ethernet interface through libNivora.so: the
// file is checked before anything is sent, the packages go out as flash
// blocks, and the controller is closed for its restart.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "FirmwareFileGen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// Builds n reproducible bytes: 7, 38, 69 and so on. As 31 is odd, a run of 256 holds each byte
// value once, zero included, and then the pattern repeats. Full 256-byte blocks therefore carry
// equal data, and the address in the block head is what tells them apart.
std::string Bytes(size_t n)
{
    std::string d;
    for (size_t i = 0; i < n; ++i) {
        d += char((i * 31 + 7) & 0xFF);
    }
    return d;
}

// Each test gets its own simulator and an open driver instance connected to it over TCP.
class EthFirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("QJ4618", &error)) << error;
        m_Sim.SetStreaming(false);
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Handle = CreateSensorInstance(34);
        ASSERT_GT(m_Handle, 0);
        // The open call takes only the host, so the port the simulator listens on has to be set
        // before it, and StartTcp has to come first.
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(0, OpenSensorTCPIP(m_Handle, "127.0.0.1")) << ApiError(m_Handle);
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT in SetUp fails, so the handle can still be 0 here.
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Hands over the file image with its explicit size, since it may contain zero bytes, and
    // returns the result code of the command.
    int32_t Update(const std::string& file)
    {
        SetParameterBinary(m_Handle, "SP_FirmwareFile", file.data(), int32_t(file.size()));
        return ExecSCmd(m_Handle, "Update_Firmware");
    }

    // Filters the simulator's command log down to flash writes and erases, keeping their order.
    // Commands shorter than four characters simply don't match.
    std::vector<std::string> FlashBlocks() const
    {
        std::vector<std::string> blocks;
        for (const std::string& line : m_Sim.Commands()) {
            if (line.compare(0, 4, "%WFL") == 0 || line.compare(0, 4, "%WME") == 0 || line.compare(0, 4, "%EFL") == 0) {
                blocks.push_back(line);
            }
        }
        return blocks;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

const std::vector<std::string> kFirmwareHeader = {"CONTENT: Firmware", "ARTICLENUMBER_Firmware: 4711 4712"};

TEST_F(EthFirmwareUpdate, PackagesAreWrittenInBlocksAndTheControllerIsClosedForItsRestart)
{
    NivoraSim::QJ4618Package p;
    p.address = 0x10000;
    p.maxBlockLength = 256;
    p.data = Bytes(1000);
    // A completed update returns -26, not 0, because the connection is closed afterwards;
    // SA_Result still has to read 1.
    EXPECT_EQ(-26, Update(NivoraSim::QJ4618FirmwareFile(kFirmwareHeader, {p})));
    EXPECT_NE(ApiError(m_Handle).find("Sensor is rebooted after Update_Firmware, connection is closed."),
              std::string::npos)
        << ApiError(m_Handle);
    int32_t result = -1;
    GetParameterInt(m_Handle, "SA_Result", &result);
    EXPECT_EQ(1, result);

    const std::vector<std::string> blocks = FlashBlocks();
    ASSERT_EQ(4u, blocks.size());
    // 1000 bytes at no more than 256 per block give three full blocks and a rest of 232.
    const size_t lengths[] = {256, 256, 256, 232};
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t address = 0x10000u + uint32_t(256 * i);
        // The head is 9 bytes: the command, a 2-byte length and a 3-byte address, high byte first.
        // The last block has length 00 E8 and address 01 03 00.
        std::string head("%WFL");
        head += char(lengths[i] >> 8);
        head += char(lengths[i] & 0xFF);
        head += char(address >> 16);
        head += char((address >> 8) & 0xFF);
        head += char(address & 0xFF);
        EXPECT_EQ(head, blocks[i].substr(0, 9)) << i;
        EXPECT_EQ(p.data.substr(256 * i, lengths[i]), blocks[i].substr(9)) << i;
    }
    // The close was the driver's own: no lost connection is reported.
    int32_t avail = 0;
    EXPECT_NE(-7, DataAvail(m_Handle, &avail));
    EXPECT_NE(-7, ExecSCmd(m_Handle, "Get_Version"));
}

TEST_F(EthFirmwareUpdate, FilesThatDoNotFitAreRefusedBeforeAnythingIsSent)
{
    NivoraSim::QJ4618Package p;
    p.data = Bytes(300);
    std::string flipped = NivoraSim::QJ4618FirmwareFile(kFirmwareHeader, {p});
    flipped[flipped.size() - 40] ^= 0x01;
    // The number 471 is the beginning of both 4711 and 4712, so this case also shows that a
    // partial match is not accepted.
    const struct {
        std::string file;
        const char* error;
    } cases[] = {
        {flipped, "Firmware checksum does not match at SP_FirmwareFile"},
        {NivoraSim::QJ4618FirmwareFile({"CONTENT: Firmware", "ARTICLENUMBER_Firmware: 471"}, {p}),
         "ARTICLENUMBER_Firmware in SP_FirmwareFile does not match controller article number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(-18, Update(c.file)) << c.error;
        EXPECT_NE(ApiError(m_Handle).find(c.error), std::string::npos) << ApiError(m_Handle);
        // The log covers the whole test, so it must still be empty after the second file too.
        EXPECT_TRUE(FlashBlocks().empty());
    }
    // Still open and answering.
    EXPECT_EQ(0, ExecSCmd(m_Handle, "Get_Version")) << ApiError(m_Handle);
}

TEST_F(EthFirmwareUpdate, WebPagesEraseTheFlashFirstAndADeviceRefusalFailsTheBlock)
{
    NivoraSim::QJ4618Package p;
    p.large = true;
    p.address = 0x01000000;
    p.maxBlockLength = 100;
    p.data = Bytes(150);
    // The refusals must be in place before the update starts.
    m_Sim.SetEntry("error", "%WFL", "WRONG ADDRESS");
    m_Sim.SetEntry("error", "%WME", "WRONG ADDRESS");
    EXPECT_EQ(-16, Update(NivoraSim::QJ4618FirmwareFile({"CONTENT: Webpages"}, {p})));
    EXPECT_NE(ApiError(m_Handle).find("Sensor command %WFL or %WME failed at sensor!"), std::string::npos)
        << ApiError(m_Handle);
    char text[256] = {};
    uint32_t length = sizeof text;
    GetParameterString(m_Handle, "SA_ErrorText", text, &length);
    EXPECT_STREQ("WRONG ADDRESS", text);
    const std::vector<std::string> blocks = FlashBlocks();
    // 150 bytes would need two writes of at most 100, but only the erase and the first write
    // appear: the update stops at the refused block.
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ("%EFL", blocks[0]);
    // This head is 10 bytes because %WME carries a 4-byte address; 00 64 is the length 100. The
    // explicit size keeps the zero bytes in the string.
    EXPECT_EQ(std::string("%WME\x00\x64\x01\x00\x00\x00", 10), blocks[1].substr(0, 10));
}

}  // namespace
