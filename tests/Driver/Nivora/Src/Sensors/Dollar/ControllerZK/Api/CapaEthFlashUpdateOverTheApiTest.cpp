// A capacitive controller's flash written by a JSON firmware file through
// libNivora.so ("Prepare_UpdateFirmware", "Start_UpdateFirmware", polls),
// against the simulated KH0866, whose flash keeps what the blocks wrote.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build puts other test files beside this one.
namespace capaethtest {

using NivoraSim::AsciiSensorSim;

constexpr int32_t kKH0866 = 33;

// The result ends at the first zero byte, so only the message is returned and not the whole
// buffer.
std::string ErrorText(int32_t handle)
{
    std::vector<char> text(65536);
    GetError(handle, text.data(), int32_t(text.size()));
    return text.data();
}

// Three bytes form a 24-bit number that is written as four digits of six bits. Missing bytes count
// as zero and their digits become '='. The single byte 05 gives 0x050000, so the digits are 1 and
// 16, and the text is "BQ==".
std::string Base64(const std::string& data)
{
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        // The cast to uint8_t comes first, because a char above 0x7F may be negative and would
        // otherwise fill the upper bits of the number.
        const uint32_t n = (uint32_t(uint8_t(data[i])) << 16) |
                           (i + 1 < data.size() ? uint32_t(uint8_t(data[i + 1])) << 8 : 0) |
                           (i + 2 < data.size() ? uint32_t(uint8_t(data[i + 2])) : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[n & 63] : '=';
    }
    return out;
}

// The pattern is the same in every run but does not repeat from block to block. Byte 0 is 05 and
// byte 256 is 15h, so blocks written to each other's place would show up in the comparison.
std::string Firmware(size_t n)
{
    std::string d;
    for (size_t i = 0; i < n; ++i)
        d += char((i * 13 + 5) ^ (i >> 4));
    return d;
}

// Erase, then the firmware at 12345h in blocks of 256 bytes.
std::string JsonFile(const std::string& firmware, bool large)
{
    // The order of the content entries matters, since the erase has to run before the blocks. The
    // large_address entry selects the block command, %WME for 1 and %WFL for 0.
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"kh.json\", "
           "\"sensor_match\": [], \"content\": ["
           "{\"type\": \"Capa_Eth_EraseFlash\", \"encoding\": \"ascii\", \"data\": \"\"}, "
           "{\"type\": \"Capa_Eth_FW\", \"encoding\": \"base64\", \"data\": \"" +
           Base64(firmware) +
           "\", \"start_address\": \"0x12345\", \"block_length\": 256, \"large_address\": " + (large ? "1" : "0") +
           ", \"block_duration\": 1.0}]}";
}

class CapaEthFlashUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("KH0866", &error)) << error;
        m_Sim.SetStreaming(false);
        // The simulator must be running before its port is read, and the port must be set before
        // the open that uses it.
        ASSERT_TRUE(m_Sim.StartTcp());
        m_Handle = CreateSensorInstance(kKH0866);
        ASSERT_GT(m_Handle, 0);
        SetParameterInt(m_Handle, "IP_RemotePort", int32_t(m_Sim.TcpPort()));
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(0, OpenSensorTCPIP(m_Handle, "127.0.0.1")) << ErrorText(m_Handle);
    }
    void TearDown() override
    {
        // SetUp may have stopped before there was a handle, and TearDown still runs then. The
        // sensor is released while the simulator is still there to talk to.
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Sim.Stop();
    }

    int32_t Command(const char* command)
    {
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }

    // Prepares, starts and polls to the end: the ending poll's result, the lines posted.
    int32_t Update(const std::string& file, std::vector<std::string>& lines)
    {
        // Parameters left from an earlier update must not go into this one, as a test may call
        // Update more than once on the same sensor.
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        // The start is sent only if the preparation succeeded. The marker -12345 is a result that
        // no test expects.
        if (Command("Prepare_UpdateFirmware") != 0 || Command("Start_UpdateFirmware") != 0) {
            ADD_FAILURE() << ErrorText(m_Handle);
            return -12345;
        }
        // 3000 polls with 20 ms between them give the update at least a minute before it counts as
        // stuck.
        for (int i = 0; i < 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ClearAllParameters(m_Handle);
            const int32_t result = Command("Get_UpdateFirmwareProgress");
            std::vector<char> text(1 << 16);
            uint32_t length = uint32_t(text.size());
            // The description is read before the result is looked at, so the lines of the last
            // poll are kept even when that poll reports the failure.
            if (GetParameterBinary(m_Handle, "CA_Description", text.data(), &length) == 0 && length > 0) {
                const std::string d(text.data(), length);
                size_t pos = 0;
                for (;;) {
                    const size_t end = d.find("\r\n", pos);
                    // The text is split at each CRLF. Without one it is a single line, and a CRLF
                    // at its very end would add an empty line.
                    lines.push_back(d.substr(pos, end == std::string::npos ? end : end - pos));
                    if (end == std::string::npos)
                        break;
                    pos = end + 2;
                }
            }
            int32_t finished = 0;
            double progress = 0.0;
            GetParameterInt(m_Handle, "CA_Finished", &finished);
            GetParameterDouble(m_Handle, "CA_Progress", &progress);
            // An error ends the polling at once. Success needs both the finished flag and a
            // progress of exactly 1.0.
            if (result != 0 || (finished == 1 && progress == 1.0))
                return result;
        }
        std::string all;
        for (const std::string& l : lines)
            all += l + " | ";
        ADD_FAILURE() << "the update did not end: " << all;
        return -12345;
    }

    // Keeps the erase and both kinds of block in the order sent and drops all other traffic, so
    // tests can count what reached the flash.
    std::vector<std::string> FlashCommands() const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_Sim.Commands())
            if (line.compare(0, 4, "%WFL") == 0 || line.compare(0, 4, "%WME") == 0 || line.compare(0, 4, "%EFL") == 0)
                out.push_back(line);
        return out;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(CapaEthFlashUpdate, TheFlashHoldsTheFirmwareAfterEraseAndBlocks)
{
    // Both forms run on the same sensor and simulator, so the command list of the second pass
    // still holds the commands of the first.
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "%WME" : "%WFL");
        const std::string firmware = Firmware(1000);
        std::vector<std::string> lines;
        EXPECT_EQ(0, Update(JsonFile(firmware, large), lines)) << ErrorText(m_Handle);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ("Update successfully finished", lines.back());
        for (const char* line : {"Erasing flash", "Finish erasing flash", "Writing firmware", "Finish uploading part"})
            EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
        EXPECT_EQ(firmware, m_Sim.BootLoaderMemory("F", 0x12345, firmware.size()));
        // The byte just before the start address must still read as erased, which shows that no
        // block began too early.
        EXPECT_EQ(std::string(1, '\xFF'), m_Sim.BootLoaderMemory("F", 0x12344, 1));
        const std::vector<std::string> sent = FlashCommands();
        // One erase and four blocks: 1000 bytes are three blocks of 256 and one of 232. Counting
        // four back from the end finds the first block of the current pass.
        ASSERT_GE(sent.size(), 5u);
        const std::string& first = sent[sent.size() - 4];
        // The lengths are given because the heads contain zero bytes. 01 00 is the block length
        // 256, followed by the address in four bytes for %WME and in three for %WFL.
        const std::string head =
            large ? std::string("%WME\x01\x00\x00\x01\x23\x45", 10) : std::string("%WFL\x01\x00\x01\x23\x45", 9);
        EXPECT_EQ(head, first.substr(0, head.size()));
        EXPECT_EQ(head.size() + 256, first.size());
    }
}

TEST_F(CapaEthFlashUpdate, AnEraseAnswerWithoutItsLineEndFailsBeforeAnyBlock)
{
    // The line end arrives as LF CR instead of CR LF, so the text the driver waits for never
    // appears although ERRAOK itself does.
    m_Sim.SetEntry("flash", "erase", "ERRAOK\n\r");
    std::vector<std::string> lines;
    EXPECT_EQ(-16, Update(JsonFile(Firmware(300), false), lines));
    EXPECT_NE(std::string::npos, ErrorText(m_Handle).find("Waiting for 'ERRAOK<CRLF> after %EFL'"))
        << ErrorText(m_Handle);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Update failed (sensor returned error)", lines.back());
    // The erase is the only flash command, so nothing was written after it failed.
    EXPECT_EQ(std::vector<std::string>{"%EFL"}, FlashCommands());
}

TEST_F(CapaEthFlashUpdate, ARefusedBlockNamesTheDevicesAnswer)
{
    // 300 bytes would need two blocks of 256 and 44. The refusal of the first must stop the
    // second, which leaves the erase and one block.
    m_Sim.SetEntry("error", "%WFL", "WRONG ADDRESS");
    std::vector<std::string> lines;
    EXPECT_EQ(-16, Update(JsonFile(Firmware(300), false), lines));
    EXPECT_NE(std::string::npos,
              ErrorText(m_Handle).find("Sensor command %WFL or %WME failed at sensor: WRONG ADDRESS"))
        << ErrorText(m_Handle);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Update failed (sensor returned error)", lines.back());
    // The first refused block ends the part.
    EXPECT_EQ(2u, FlashCommands().size());
}

}  // namespace capaethtest
