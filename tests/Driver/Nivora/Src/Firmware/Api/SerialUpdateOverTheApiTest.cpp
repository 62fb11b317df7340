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
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace serial_update_api {

using NivoraSim::AsciiSensorSim;
using NivoraSim::XmodemTransferRecord;

// Encodes in groups of three bytes to four characters; a tail of one or two bytes is filled up
// with '='. The single byte "M" (4Dh) gives v = 4D0000h, indices 19 and 16, and so "TQ==". Empty
// input gives an empty string.
std::string Base64(const std::string& bytes)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size() because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The step through uint8_t matters where char is signed: a byte of 80h or more would
        // otherwise be sign-extended, and v >> 18 would index far beyond the 64 characters.
        const uint32_t v =
            uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint32_t(uint8_t(bytes[i + 2]));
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
        // A tail of two bytes still carries bits for a third character, a tail of one does not.
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// md5sum of bytes, as 32 lower-case digits.
std::string Md5(const std::string& bytes)
{
    // mkstemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char path[] = "/tmp/nivora-fwser-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    // The stream is a temporary that ends with this statement, which flushes and closes the file
    // before md5sum opens it.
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
    // md5sum prints the digest first and the file name after it. If the pipe could not be opened,
    // out is empty and so is the result.
    return out.substr(0, 32);
}

// Firmware bytes that show a shifted or repeated block.
std::string Image(size_t size)
{
    std::string data(size, '\0');
    // 7 * 1024 is a multiple of 256, so without the i / 1024 * 13 term all blocks would be equal
    // and a repeated one would go unnoticed. With it block 0 starts with 3, block 1 with 16, and
    // the pattern repeats only after 256 blocks.
    for (size_t i = 0; i < size; ++i)
        data[i] = char((i * 7 + i / 1024 * 13 + 3) & 0xFF);
    return data;
}

// Rounds up to whole 1024-byte blocks and fills with FFh: 100000 bytes become 98 blocks or 100352
// bytes. Data that already ends on a block boundary stays as it is.
std::string Padded(const std::string& data)
{
    std::string padded = data;
    padded.resize((data.size() + 1023) / 1024 * 1024, char(0xFF));
    return padded;
}

// match is inserted as raw JSON and must be a valid array. The digest covers the decoded bytes,
// not their base64 text; a caller that passes its own md5 can make digest and data disagree.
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
    // The number is kept modulo 256 and followed by its complement, so block 255 is sent as FF 00
    // and block 256 as 00 FF.
    packet += char(n & 0xFF);
    packet += char(0xFF - (n & 0xFF));
    // n must be at least 1 and within the padded data. Only padded data gives the full 1024 bytes
    // here, which makes a packet of 3 + 1024 + 2 = 1029 bytes.
    packet += padded.substr((n - 1) * 1024, 1024);
    uint16_t crc = 0;
    // The CRC starts at 0, uses the polynomial 1021h and covers the data only; index 3 skips the
    // start byte and the two number bytes.
    for (size_t i = 3; i < packet.size(); ++i) {
        crc = uint16_t(crc ^ (uint8_t(packet[i]) << 8));
        for (int b = 0; b < 8; ++b)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    // The high byte of the CRC goes first.
    packet += char(crc >> 8);
    packet += char(crc & 0xFF);
    return packet;
}

// Splits at CR LF only. A closing CR LF adds no empty line, since the loop ends at the end of the
// text, but an empty line between two others is kept.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        // For a last line without CR LF this goes past the end of the text, which ends the loop.
        pos = end + 2;
    }
    return lines;
}

// Runs one simulated sensor and one driver instance at a time. A test calls Open, then
// PrepareJson, Start_UpdateFirmware and RunToEnd, and compares what the driver reported in its
// polls with what the simulator recorded. Open may be called again in the same test once the
// instance is released and the simulator stopped.
class SerialUpdateOverTheApi : public ::testing::Test {
protected:
    // The instance goes before the simulator, so that the driver still has its port while it shuts
    // down. A test that releases the instance itself must set m_Handle to 0, or it would be
    // released twice.
    void TearDown() override
    {
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Sim.Stop();
    }

    // The relayed transfers need lrzsz (tools/install-deps.sh).
    static bool HaveRx() { return std::system("command -v rx >/dev/null 2>&1") == 0; }

    // type 60, 61 or 72; prepare changes the script before the start.
    void Open(int32_t type, const std::function<void(AsciiSensorSim&)>& prepare = {})
    {
        // The ASSERT macros return without a value, so Open has to be void; what a test needs from
        // it is left in the members.
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel(type == 60 ? "PRK8836" : type == 61 ? "BKT" : "PRK1266", &error)) << error;
        if (prepare)
            prepare(m_Sim);
        ASSERT_TRUE(m_Sim.StartPty());
        // Taken before the driver connects, so the commands it sends while opening belong to
        // Sent() as well.
        m_Mark = m_Sim.Commands().size();
        m_Handle = CreateSensorInstance(type);
        ASSERT_GT(m_Handle, 0);
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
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
        // length goes in as the size of the buffer and comes back as the number of bytes. An error
        // reads as an empty text, so a poll without a description simply adds no lines.
        std::vector<char> text(1 << 20);
        uint32_t length = uint32_t(text.size());
        if (GetParameterBinary(m_Handle, name, text.data(), &length) != 0)
            return std::string();
        return std::string(text.data(), length);
    }
    int32_t Command(const char* command)
    {
        // The command runs with whatever parameters are set at this moment. Callers therefore
        // clear the old ones first, then set their own, and call this last.
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }
    int32_t PrepareJson(const std::string& file)
    {
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        return Command("Prepare_UpdateFirmware");
    }

    // What one poll returned. The starting values of progress, finished and ok lie outside what
    // the tests expect, so a value that was never filled in is not taken for a 0 or 1 from the
    // driver.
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
        // A run that reaches the deadline still returns its polls, possibly with result 0. Callers
        // therefore check the last line or the finished flag too, not the result alone.
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Without this, values left from the poll before could be read as this poll's answer.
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
            // A failed update ends the loop by its error code, not by ok == 0, so several polls
            // with ok == 0 may come before the last one. The ending poll is already stored, which
            // makes polls.back() the outcome.
            if (p.result != 0 || (p.finished == 1 && p.progress >= 1.0))
                break;
        }
        return polls;
    }
    // Joins the descriptions of all polls in order and removes no duplicates. A count of 1 in a
    // test thus also shows that the driver did not report the same line in two polls.
    static std::vector<std::string> Lines(const std::vector<Poll>& polls)
    {
        std::vector<std::string> lines;
        for (const Poll& p : polls)
            for (const std::string& l : SplitLines(p.description))
                lines.push_back(l);
        return lines;
    }
    // The commands since the latest Open.
    std::vector<std::string> Sent() const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        // min keeps the start inside the list if the simulator holds fewer commands than at the
        // mark.
        return std::vector<std::string>(all.begin() + std::min(m_Mark, all.size()), all.end());
    }
    // Compares whole commands, so line must include its CR LF.
    size_t CountSent(const std::string& line) const
    {
        const std::vector<std::string> sent = Sent();
        return size_t(std::count(sent.begin(), sent.end(), line));
    }
    // Shows which program the sensor is running: the boot loader answers with a name ending in
    // "-BL". An error comes back as text, so it appears in the failed comparison.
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

    // Naming the struct here declares it in the namespace; a reference does not need the full
    // definition, which follows further down.
    void RunFaultCase(const struct FaultCase& c);

    AsciiSensorSim m_Sim;
    // 0 means that there is no instance to release.
    int32_t m_Handle = 0;
    size_t m_Mark = 0;
};

TEST_F(SerialUpdateOverTheApi, PRK8836TakesTheImageThroughItsBootLoaderIntoRx)
{
    ASSERT_TRUE(HaveRx()) << "lrzsz's rx is not installed (tools/install-deps.sh)";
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
    // 100000 bytes take 98 blocks, the last one filled up: 98 * 1024 = 100352.
    EXPECT_EQ(record.file.size(), 100352u);
    EXPECT_TRUE(record.file == Padded(data)) << "rx's file differs from the padded image";

    const std::vector<std::string> lines = Lines(polls);
    const std::vector<std::string> steps = {"Starting Update",      "Activating Bootloader",
                                            "Programming Firmware", "Finish programming Firmware",
                                            "Restarting sensor",    "Update successfully finished"};
    // Each search starts where the one before stopped, so the steps must come in this order, while
    // other lines may stand between them.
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
    // 98 data blocks and the closing EOT, which the simulator records as a packet of its own.
    ASSERT_EQ(record.packets.size(), 99u);
    for (size_t n = 1; n <= 98; ++n)
        ASSERT_TRUE(record.packets[n - 1] == Packet(Padded(data), n)) << "packet " << n;
    EXPECT_EQ(record.packets.back(), std::string(1, char(0x04)));
    // The plain name shows that the sensor has left its boot loader after BOOT.
    EXPECT_EQ(GetInfoName(), "PRK8836");
}

TEST_F(SerialUpdateOverTheApi, BKTTakesItsImageAsThePRK8836Does)
{
    ASSERT_TRUE(HaveRx()) << "lrzsz's rx is not installed (tools/install-deps.sh)";
    Open(61);
    const std::string data = Image(5000);
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    const std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().result, 0) << polls.back().error;
    const std::vector<std::string> lines = Lines(polls);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Activating Bootloader"), 1);
    EXPECT_EQ(lines.back(), "Update successfully finished");
    EXPECT_TRUE(m_Sim.XmodemTransfer().file == Padded(data)) << "rx's file differs from the padded image";
    const std::vector<std::string> sent = Sent();
    const auto update = std::find(sent.begin(), sent.end(), "UPDATE\r\n");
    const auto flash = std::find(sent.begin(), sent.end(), "FLASH\r\n");
    const auto boot = std::find(sent.begin(), sent.end(), "BOOT\r\n");
    // find returns end() for a missing command, so the rising chain together with the last
    // comparison proves that all three were sent, and in this order.
    EXPECT_TRUE(update < flash && flash < boot && boot != sent.end());
    EXPECT_EQ(GetInfoName(), "BKT");
}

// A text firmware file with one XMODEM part, its digest over the lines
// from the third on.
std::string TextFile(const std::string& data)
{
    // The data stands here as raw bytes, with its length in the line after "XMODEM". The digest is
    // taken from this very string, so any change to the header lines is covered too.
    const std::string body = "PRK8836_V-1.5.bin\r\n2026-12-17\r\n4120836\r\n00000000\r\nXMODEM\r\n" +
                             std::to_string(data.size()) + "\r\n0\r\n00000400 00000000\r\n" + data + "\r\n";
    return "Nivora Firmware File\r\n" + Md5(body) + "\r\n" + body;
}

TEST_F(SerialUpdateOverTheApi, RefusedBeforeAnythingIsWritten)
{
    const std::string data = Image(5000);
    std::string changed = data;
    // Flips one bit in the third block. The file stays well-formed and keeps its length, so only
    // the digest can reveal the change.
    changed[2500] ^= 0x01;
    const std::string text = TextFile(data);
    // Both damaged files give -18 but different messages, for JSON and for text. The cut removes
    // the last 2000 bytes, so the header with its digest stays whole. The third file is intact but
    // made for another sensor, and its error names the connected one.
    const struct {
        const char* name;
        bool json;
        std::string file;
        int32_t code;
        const char* error;
    } cases[] = {
        {"changed data byte", true, JsonFile(changed, "[]", Md5(data)), -18,
         "MD5 hash in content does not match data in firmware file"},
        {"text file cut in its data", false, text.substr(0, text.size() - 2000), -18,
         "Checksum does not match at FirmwareFile"},
        {"other model", true, JsonFile(data, "[{\"name\": [\"PRK1266.*\"]}]"), -1, "PRK8836"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(60);
        ClearAllParameters(m_Handle);
        if (c.json) {
            SetParameterBinary(m_Handle, "XP_JSONFirmware", c.file.data(), int32_t(c.file.size()));
        } else {
            SetParameterBinary(m_Handle, "XP_FirmwareFile", c.file.data(), int32_t(c.file.size()));
        }
        EXPECT_EQ(Command("Prepare_UpdateFirmware"), c.code);
        EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        // A refused file must not leave anything behind that a start could use.
        EXPECT_NE(Command("Start_UpdateFirmware"), 0);
        EXPECT_EQ(CountSent("UPDATE\r\n"), 0u);
        // 02h is the first byte of every 1K packet, so its absence from all received bytes shows
        // that no block was sent.
        EXPECT_EQ(m_Sim.Received().find('\x02'), std::string::npos);
        EXPECT_EQ(m_Sim.XmodemTransfer().transfers, 0);
        EXPECT_EQ(GetInfoName(), "PRK8836");
        // The next case loads a new simulator and instance. The handle is cleared so that TearDown
        // does not release it again.
        ReleaseSensorInstance(m_Handle);
        m_Handle = 0;
        m_Sim.Stop();
    }
}

TEST_F(SerialUpdateOverTheApi, InterruptedTransferLeavesTheBootLoaderReadyForAnotherTry)
{
    ASSERT_TRUE(HaveRx()) << "lrzsz's rx is not installed (tools/install-deps.sh)";
    // The receiver takes 40 of the 98 blocks and then stays silent, so the sender is left waiting
    // for an answer to block 41.
    Open(60, [](AsciiSensorSim& sim) { sim.SetEntry("bootloader", "endafter", "40"); });
    const std::string data = Image(100000);
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().result, -8);
    EXPECT_NE(polls.back().error.find("Waiting for <ACK> (0x06) or <NAK> (0x15) after sending XMODEM block"),
              std::string::npos)
        << polls.back().error;
    // Once the error is there, every poll reports it.
    auto failed = std::find_if(polls.begin(), polls.end(), [](const Poll& p) { return p.ok == 0; });
    ASSERT_NE(failed, polls.end());
    for (auto p = failed; p != polls.end(); ++p)
        EXPECT_EQ(p->ok, 0);
    EXPECT_EQ(Lines(polls).back(), "Update failed (at writing firmware file)");

    XmodemTransferRecord record = m_Sim.XmodemTransfer();
    ASSERT_EQ(record.packets.size(), 40u);
    const std::string padded = Padded(data);
    for (size_t n = 1; n <= 40; ++n)
        ASSERT_TRUE(record.packets[n - 1] == Packet(padded, n)) << "packet " << n;
    // Block 41 is counted here and not in packets. A count of 1 shows that it was not sent again
    // after the time-out.
    EXPECT_EQ(record.droppedPackets, 1);
    EXPECT_EQ(CountSent("BOOT\r\n"), 0u);
    // Without BOOT the sensor stays in its boot loader, which is where the second try begins.
    EXPECT_EQ(GetInfoName(), "PRK8836-BL");

    // Another try finds the boot loader running.
    m_Sim.RemoveEntry("bootloader", "endafter");
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().result, 0) << polls.back().error;
    const std::vector<std::string> lines = Lines(polls);
    // The boot loader already runs, so the step that activates it is left out.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Activating Bootloader"), 0);
    EXPECT_EQ(lines.back(), "Update successfully finished");
    record = m_Sim.XmodemTransfer();
    EXPECT_EQ(record.transfers, 2);
    EXPECT_TRUE(record.file == padded) << "rx's file differs from the padded image";
    // Sent() starts at Open and both tries share one, so this counts one UPDATE per try. The
    // transfers value above adds up in the same way, while the file is that of the second transfer
    // alone.
    EXPECT_EQ(CountSent("UPDATE\r\n"), 2u);
    EXPECT_EQ(GetInfoName(), "PRK8836");
}

// One update of a 3000-byte image against the simulator's own receiver
// with one fault set up.
struct FaultCase {
    const char* name;
    int32_t type;
    // Key and value of the fault in the simulator's "bootloader" section.
    const char* entry;
    const char* value;
    int32_t code;
    const char* error;
    const char* lastLine;
    std::vector<size_t> packets;  // block numbers in the order sent, 0: EOT
};

void SerialUpdateOverTheApi::RunFaultCase(const FaultCase& c)
{
    // All cases fail at the same source lines, so the name tells them apart in the output.
    SCOPED_TRACE(c.name);
    // 3000 bytes make three blocks, the last one filled up to 3072 bytes, so a run without faults
    // is recorded as 1, 2, 3, 0.
    const std::string data = Image(3000);
    const std::string padded = Padded(data);
    Open(c.type, [&](AsciiSensorSim& sim) {
        sim.SetEntry("bootloader", "receiver", "own");
        sim.SetEntry("bootloader", c.entry, c.value);
    });
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    const std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().result, c.code);
    EXPECT_NE(polls.back().error.find(c.error), std::string::npos) << polls.back().error;
    EXPECT_EQ(polls.back().ok, c.code == 0 ? 1 : 0);
    const std::vector<std::string> lines = Lines(polls);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastLine);
    // A failed transfer is not followed by a restart.
    if (c.type == 60)
        EXPECT_EQ(CountSent("BOOT\r\n"), c.code == 0 ? 1u : 0u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Restarting sensor"), c.code == 0 ? 1 : 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Update successfully finished"), c.code == 0 ? 1 : 0);
    const XmodemTransferRecord record = m_Sim.XmodemTransfer();
    // Must stop the case on a mismatch, because the loop below indexes the record with the
    // expected count.
    ASSERT_EQ(record.packets.size(), c.packets.size());
    for (size_t i = 0; i < c.packets.size(); ++i) {
        const std::string expected = c.packets[i] ? Packet(padded, c.packets[i]) : std::string(1, '\x04');
        EXPECT_TRUE(record.packets[i] == expected) << "packet " << i;
    }
    ReleaseSensorInstance(m_Handle);
    m_Handle = 0;
    m_Sim.Stop();
}

TEST_F(SerialUpdateOverTheApi, XmodemFaults)
{
    const char* const kWriteFailed = "Update failed (at writing firmware file)";
    // The packet lists show where each transfer ends. A single NAK on block 2 has it sent twice,
    // and the transfer then goes on. Three NAKs end it after the third sending, without EOT. A
    // cancel at block 3 also prevents the EOT, while a cancel at EOT or a bad result comes after
    // all blocks are through, so the 0 is in the list. A bad result is also repeated in the last
    // progress line.
    const FaultCase cases[] = {
        {"one NAK", 60, "nak", "2", 0, "", "Update successfully finished", {1, 2, 2, 3, 0}},
        {"three NAKs",
         60,
         "naks",
         "2",
         -16,
         "No acknowledge after sending XMODEM block three times",
         kWriteFailed,
         {1, 2, 2, 2}},
        {"cancel",
         60,
         "cancel",
         "3",
         -16,
         "Sensor cancelled data transfer with error: flash error",
         kWriteFailed,
         {1, 2, 3}},
        {"cancel at EOT",
         60,
         "canceleot",
         "1",
         -16,
         "Sensor answered <EOT> with error: flash error",
         kWriteFailed,
         {1, 2, 3, 0}},
        {"result not OK",
         60,
         "resulttext",
         "Firmware transfer result: flash verify failed",
         -16,
         "Firmware transfer result: flash verify failed",
         "Update failed (at writing firmware file) with result: Firmware transfer result: flash verify failed",
         {1, 2, 3, 0}},
        {"PRK1266 result not two ACKs",
         72,
         "resulttext",
         "\x06\x15",
         -16,
         "Firmware transfer result: Not OK",
         "Update failed (at writing firmware file) with result: Firmware transfer result: Not OK",
         {1, 2, 3, 0}},
    };
    for (const FaultCase& c : cases)
        RunFaultCase(c);
}

// Each of these waits its time-out out.
TEST_F(SerialUpdateOverTheApi, XmodemWaitsEnd)
{
    // The first case succeeds although the receiver never asks for data. In the second, three
    // blocks are all the image has, so the EOT is what stays unanswered: it is missing from the
    // list, and the message names EOT instead of a block.
    const FaultCase cases[] = {
        {"no 'C': the blocks go all the same",
         60,
         "silentopen",
         "1",
         0,
         "",
         "Update successfully finished",
         {1, 2, 3, 0}},
        {"EOT unanswered",
         60,
         "endafter",
         "3",
         -8,
         "Waiting for <ACK> (0x06) or <NAK> (0x15) after sending <EOT> (0x04)",
         "Update failed (at writing firmware file)",
         {1, 2, 3}},
    };
    for (const FaultCase& c : cases)
        RunFaultCase(c);
}

TEST_F(SerialUpdateOverTheApi, SensorGoneDuringTheTransferEndsTheUpdate)
{
    // The receiver stops answering after block 2; the sensor then vanishes
    // while the sender waits for block 3's reply. The polls still report
    // how the update ended, although the link is gone.
    Open(60, [](AsciiSensorSim& sim) {
        sim.SetEntry("bootloader", "receiver", "own");
        sim.SetEntry("bootloader", "endafter", "2");
    });
    // 10000 bytes are ten blocks, so the sensor disappears well before the end of the image.
    ASSERT_EQ(PrepareJson(JsonFile(Image(10000))), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Nothing polls the driver in this loop, yet the blocks arrive: the transfer goes on without
    // the caller. Block 3 is the one dropped, and seeing it means that the sender is now waiting.
    while (m_Sim.XmodemTransfer().droppedPackets < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Turns a wait that ran into its deadline into a failure.
    ASSERT_EQ(m_Sim.XmodemTransfer().droppedPackets, 1);
    m_Sim.Stop();
    const std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_NE(polls.back().result, 0);
    EXPECT_EQ(polls.back().ok, 0);
    EXPECT_FALSE(polls.back().error.empty());
    EXPECT_EQ(Lines(polls).back(), "Update failed (at writing firmware file)");

    // That poll ended the updater: the sensor, back on its port, is in its
    // boot loader and takes commands again.
    ASSERT_TRUE(m_Sim.StartPty());
    // The same instance is used again, so its old link is closed first. The port path is read
    // anew, as a new pseudo-terminal may have another name.
    CloseSensor(m_Handle);
    ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << Error();
    EXPECT_EQ(GetInfoName(), "PRK8836-BL");
}

TEST_F(SerialUpdateOverTheApi, PRK1266OpensWithUpdateAndNumbersBlocksPast255)
{
    ASSERT_TRUE(HaveRx()) << "lrzsz's rx is not installed (tools/install-deps.sh)";
    Open(72);
    // Exactly 256 full blocks, so nothing is padded and the received file equals the image itself.
    // With the EOT that makes 257 packets.
    const std::string data = Image(256 * 1024);
    ASSERT_EQ(PrepareJson(JsonFile(data)), 0) << Error();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    const std::vector<Poll> polls = RunToEnd();
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.back().result, 0) << polls.back().error;
    const std::vector<std::string> lines = Lines(polls);
    EXPECT_EQ(lines.back(), "Update successfully finished");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Activating Bootloader"), 0);

    const XmodemTransferRecord record = m_Sim.XmodemTransfer();
    EXPECT_TRUE(record.file == data) << "rx's file differs from the image";
    ASSERT_EQ(record.packets.size(), 257u);
    // Index 254 holds block 255 and index 255 holds block 256, where the number wraps to 0. The
    // length 3 is needed because the literals contain a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(record.packets[254].substr(0, 3), std::string("\x02\xFF\x00", 3));
    EXPECT_EQ(record.packets[255].substr(0, 3), std::string("\x02\x00\xFF", 3));
    // The output goes off first, the transfer opens with "UPDATE", and the
    // module restarts by itself.
    const std::vector<std::string> sent = Sent();
    const auto output = std::find(sent.begin(), sent.end(), "OUTPUT NONE\r\n");
    const auto update = std::find(sent.begin(), sent.end(), "UPDATE\r\n");
    // As find returns end() for a missing command, this also fails if either of the two was not
    // sent.
    EXPECT_TRUE(output < update && update != sent.end());
    EXPECT_EQ(CountSent("FLASH\r\n"), 0u);
    EXPECT_EQ(CountSent("BOOT\r\n"), 0u);
    EXPECT_EQ(GetInfoName(), "PRK1266");
}

}  // namespace serial_update_api
