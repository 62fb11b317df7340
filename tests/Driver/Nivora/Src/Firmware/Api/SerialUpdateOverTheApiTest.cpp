// libNivora.so from outside, updating the simulated PRK8836 and PRK1266 on a
// pseudo-terminal: the boot loader, the XMODEM-1K transfer (into lrzsz's rx
// or the simulator's own receiver with its faults), the restart, and the
// files refused before anything is written. Only the public header is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace serial_update_api {

using NivoraSim::AsciiSensorSim;
using NivoraSim::XmodemTransferRecord;

std::string Base64(const std::string& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                           uint32_t(uint8_t(bytes[i + 2]));
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size())
            v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// md5sum of bytes, as 32 lower-case digits.
std::string Md5(const std::string& bytes)
{
    char path[] = "/tmp/nivora-fwser-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    close(fd);
    std::string out;
    if (FILE* pipe = popen((std::string("md5sum ") + path).c_str(), "r")) {
        char buffer[128];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    unlink(path);
    return out.substr(0, 32);
}

// Firmware bytes that show a shifted or repeated block.
std::string Image(size_t size)
{
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 1024 * 13 + 3) & 0xFF);
    return data;
}

std::string Padded(const std::string& data)
{
    std::string padded = data;
    padded.resize((data.size() + 1023) / 1024 * 1024, char(0xFF));
    return padded;
}

std::string JsonFile(const std::string& data, const std::string& match = "[]", const std::string& md5 = "")
{
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"prk.json\", "
           "\"sensor_match\": " +
           match + ", \"content\": [{\"type\": \"XMODEM\", \"encoding\": \"base64\", \"data\": \"" + Base64(data) +
           "\", \"md5_hash\": \"" + (md5.empty() ? Md5(data) : md5) +
           "\", \"address\": {\"start\": \"400\", \"end\": \"0\"}}]}";
}

// The packet of block number n (from 1) of padded data.
std::string Packet(const std::string& padded, size_t n)
{
    std::string packet;
    packet += char(0x02);
    packet += char(n & 0xFF);
    packet += char(0xFF - (n & 0xFF));
    packet += padded.substr((n - 1) * 1024, 1024);
    uint16_t crc = 0;
    for (size_t i = 3; i < packet.size(); ++i) {
        crc = uint16_t(crc ^ (uint8_t(packet[i]) << 8));
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    packet += char(crc >> 8);
    packet += char(crc & 0xFF);
    return packet;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

class SerialUpdateOverTheApi : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Sim.Stop();
    }

    // type 60 or 72; prepare changes the script before the start.
    void Open(int32_t type, const std::function<void(AsciiSensorSim&)>& prepare = {})
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(type == 60 ? "PRK8836" : "PRK1266", &error)) << error;
        if (prepare)
            prepare(m_Sim);
        ASSERT_TRUE(m_Sim.StartPty());
        m_Handle = CreateSensorInstance(type);
        ASSERT_GT(m_Handle, 0);
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 600.0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << Error();
    }

    std::string Error()
    {
        std::vector<char> text(65536);
        GetError(m_Handle, text.data(), int32_t(text.size()));
        return text.data();
    }
    std::string String(const char* name)
    {
        std::vector<char> text(1 << 20);
        uint32_t length = uint32_t(text.size());
        if (GetParameterBinary(m_Handle, name, text.data(), &length) != 0)
            return std::string();
        return std::string(text.data(), length);
    }
    int32_t Command(const char* command)
    {
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }
    int32_t PrepareJson(const std::string& file)
    {
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        return Command("Prepare_UpdateFirmware");
    }

    struct Poll {
        int32_t result = 0;
        double progress = -1.0;
        std::string description;
        int32_t finished = -2;
        int32_t ok = -2;
        std::string error;
    };
    // Polls every 50 ms until the poll that ends the update (bounded).
    std::vector<Poll> RunToEnd()
    {
        std::vector<Poll> polls;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ClearAllParameters(m_Handle);
            Poll p;
            p.result = Command("Get_UpdateFirmwareProgress");
            double progress = -1.0;
            GetParameterDouble(m_Handle, "CA_Progress", &progress);
            p.progress = progress;
            p.description = String("CA_Description");
            GetParameterInt(m_Handle, "CA_Finished", &p.finished);
            GetParameterInt(m_Handle, "CA_Result", &p.ok);
            if (p.result != 0)
                p.error = Error();
            polls.push_back(p);
            if (p.result != 0 || (p.finished == 1 && p.progress >= 1.0))
                break;
        }
        return polls;
    }
    static std::vector<std::string> Lines(const std::vector<Poll>& polls)
    {
        std::vector<std::string> lines;
        for (const Poll& p : polls)
            for (const std::string& l : SplitLines(p.description))
                lines.push_back(l);
        return lines;
    }
    size_t CountSent(const std::string& line) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return size_t(std::count(all.begin(), all.end(), line));
    }
    std::string GetInfoName()
    {
        ClearAllParameters(m_Handle);
        if (Command("Get_Info") != 0)
            return "Get_Info failed: " + Error();
        std::vector<char> text(256);
        uint32_t length = uint32_t(text.size());
        GetParameterString(m_Handle, "SA_Sensor", text.data(), &length);
        return text.data();
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(SerialUpdateOverTheApi, PRK8836TakesTheImageThroughItsBootLoaderIntoRx)
{
    Open(60);
    const std::string data = Image(100000);
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    const std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    const Poll& last = polls.back();
    EXPECT_EQ(last.result, 0) << last.error;
    EXPECT_EQ(last.finished, 1);
    EXPECT_EQ(last.ok, 1);
    EXPECT_DOUBLE_EQ(last.progress, 1.0);

    const XmodemTransferRecord record = m_Sim.XmodemTransfer();
    EXPECT_EQ(record.transfers, 1);
    EXPECT_TRUE(record.finished);
    EXPECT_EQ(record.file.size(), 100352u);
    EXPECT_TRUE(record.file == Padded(data)) << "rx's file differs from the padded image";

    const std::vector<std::string> lines = Lines(polls);
    const std::vector<std::string> steps = {"Starting Update",    "Activating Bootloader", "Programming Firmware",
                                            "Finish programming Firmware", "Restarting sensor",
                                            "Update successfully finished"};
    auto at = lines.begin();
    for (const std::string& step : steps) {
        at = std::find(at, lines.end(), step);
        ASSERT_NE(at, lines.end()) << "missing or out of order: " << step;
    }
    EXPECT_EQ(lines.back(), "Update successfully finished");
    // The bar never moves back and stays below 1 until the final line.
    for (size_t i = 1; i < polls.size(); ++i) {
        EXPECT_GE(polls[i].progress, polls[i - 1].progress) << "poll " << i;
        if (i + 1 < polls.size())
            EXPECT_LE(polls[i].progress, 0.99) << "poll " << i;
    }

    EXPECT_EQ(CountSent("BAUDRATE 115200\r\n"), 1u);
    EXPECT_EQ(CountSent("BASICSETTINGS STORE\r\n"), 1u);
    EXPECT_EQ(CountSent("UPDATE\r\n"), 1u);
    EXPECT_EQ(CountSent("FLASH\r\n"), 1u);
    EXPECT_EQ(CountSent("BOOT\r\n"), 1u);
    ASSERT_EQ(record.packets.size(), 99u);
    for (size_t n = 1; n <= 98; ++n)
        ASSERT_TRUE(record.packets[n - 1] == Packet(Padded(data), n)) << "packet " << n;
    EXPECT_EQ(record.packets.back(), std::string(1, char(0x04)));
    EXPECT_EQ(GetInfoName(), "PRK8836");
}

}  // namespace serial_update_api
