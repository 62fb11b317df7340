// Firmware updates of a bus sensor through libNivora.so, against the
// simulated bus sensor and its code memory: a configuration parameter read
// into a variable places the burnt code, a read-back checks its digest and
// restarts the walk when it differs, failing steps are retried, and a
// prompt holds the update until the caller answers it.
#include "Nivora.h"

#include "Support/TempFolder.h"
#include "ZKbusBlockImages.h"
#include "ZKbusSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Named: the unity build puts other test files beside this one.
namespace busupdatetest {

namespace img = NivoraSim::ZKbusImages;
using Sim = NivoraSim::ZKbusSensorSim;

constexpr int32_t kSensorOnZKbus = 43;
// The same value the simulated parameter "Start" holds: its bytes 00 10 00 00, low byte first, are
// 0x1000 = 4096. The update files carry no address themselves, so code landing here shows that
// ${id} was filled from the sensor.
constexpr uint32_t kCodeStart = 4096;

std::string ErrorText(int32_t handle)
{
    std::vector<char> text(65536);
    GetError(handle, text.data(), int32_t(text.size()));
    return text.data();
}

// Three bytes make one 24-bit group of four digits. Bytes past the end count as zero and their
// digits become '=': the single byte 0x4D gives n = 0x4D0000, digits 19 and 16, so "TQ==".
std::string Base64(const std::vector<uint8_t>& data)
{
    static const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < data.size(); i += 3) {
        const uint32_t n = (uint32_t(data[i]) << 16) | (i + 1 < data.size() ? uint32_t(data[i + 1]) << 8 : 0) |
                           (i + 2 < data.size() ? uint32_t(data[i + 2]) : 0);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[n & 63] : '=';
    }
    return out;
}

// MD5 (RFC 1321) of the test's own, as 32 lower-case hex digits.
std::string Md5Hex(const std::vector<uint8_t>& input)
{
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int r[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                              14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                              4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
    std::vector<uint8_t> m = input;
    const uint64_t bits = uint64_t(input.size()) * 8;
    m.push_back(0x80);
    // Zeros up to 8 bytes short of a full 64-byte block leave just the room for the length. 1000
    // bytes of input plus the 0x80 make 1001, 15 zeros make 1016, and the length ends it at 1024,
    // 16 blocks.
    while (m.size() % 64 != 56)
        m.push_back(0);
    // The length is in bits and goes low byte first: 1000 bytes are 8000 = 0x1F40 bits, stored as
    // 40 1F and six zeros.
    for (int i = 0; i < 8; ++i)
        m.push_back(uint8_t(bits >> (8 * i)));
    uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    for (size_t off = 0; off < m.size(); off += 64) {
        uint32_t w[16];
        // Built byte by byte, low byte first, so that the digest does not depend on the host's
        // byte order.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(m[off + 4 * i]) | (uint32_t(m[off + 4 * i + 1]) << 8) |
                   (uint32_t(m[off + 4 * i + 2]) << 16) | (uint32_t(m[off + 4 * i + 3]) << 24);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
        for (int i = 0; i < 64; ++i) {
            uint32_t f;
            int g;
            // Each group of 16 steps mixes b, c and d in its own way and takes the words in its
            // own order. The factors 5, 3 and 7 are odd, so g still meets each of the 16 words
            // once per group; steps 16 and 17 take words 1 and 6.
            if (i < 16) {
                f = (b & c) | (~b & d);
                g = i;
            } else if (i < 32) {
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
            } else if (i < 48) {
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
            }
            const uint32_t t = d;
            d = c;
            c = b;
            // Uses the old a, which is replaced only two lines below, and an f computed before b,
            // c and d moved on.
            const uint32_t x = a + f + k[i] + w[g];
            // A rotation to the left. The table's counts run from 4 to 23, so neither shift
            // reaches 32, which would be undefined for a 32-bit value.
            b = b + ((x << r[i]) | (x >> (32 - r[i])));
            a = t;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
    }
    std::string hex;
    char item[3];
    for (uint32_t v : h)
        for (int i = 0; i < 4; ++i) {
            // Bytes are printed low one first, not as one %08x number: 0x67452301 comes out as
            // "01234567".
            std::snprintf(item, sizeof item, "%02x", unsigned((v >> (8 * i)) & 0xFF));
            hex += item;
        }
    return hex;
}

// The content is one step or several already joined with ", "; this only puts the brackets and the
// file header around them.
std::string JsonFile(const std::string& content)
{
    return "{\"file_type\": \"Nivora Firmware File\", \"file_version\": 2, \"filename\": \"bus.json\", "
           "\"sensor_match\": [], \"content\": [" +
           content + "]}";
}

// Reads the configuration parameter "Start" (4096) into ${id}.
const char* const kReadId = "{\"type\": \"ZKBUS_READ_CONFIG_PARAMETER\", \"encoding\": \"ascii\", \"data\": \"${id}\", "
                            "\"parameter_name\": \"Start\"}";

// The address is the variable ${id}, so the file needs kReadId as an earlier step. The block
// length of 200 splits the 1000 bytes of TestCode into the five writes that the burn test lists.
std::string CodeBurn(const std::vector<uint8_t>& code)
{
    return "{\"type\": \"ZKBUS_CODE_BURN\", \"encoding\": \"base64\", \"data\": \"" + Base64(code) +
           "\", \"start_address\": \"${id}\", \"block_length\": 200, \"block_duration\": 2.0}";
}

// The data is the MD5 expected of the memory, not code. The read length of 1000 is fixed here and
// has to follow the size of TestCode, or the digest covers other bytes. It is no multiple of 240:
// four full blocks leave 40 bytes.
std::string CodeRead(const std::string& digest, int retryCount)
{
    return "{\"type\": \"ZKBUS_CODE_READ\", \"encoding\": \"ascii\", \"data\": \"" + digest +
           "\", \"start_address\": \"${id}\", \"block_length\": 240, \"read_length\": 1000, \"retry_count\": " +
           std::to_string(retryCount) + "}";
}

// The first term alone repeats after 256 bytes; the i >> 3 breaks that, so code stored 256 bytes
// off does not compare equal. Byte 0 is 7, byte 256 is 7 ^ 32 = 39.
std::vector<uint8_t> TestCode()
{
    std::vector<uint8_t> code(1000);
    for (size_t i = 0; i < code.size(); ++i)
        code[i] = uint8_t((i * 31u + 7u) ^ (i >> 3));
    return code;
}

// Gives each test a simulated sensor with one configuration parameter, an open driver instance and
// a log in a temporary folder. An update goes through Prepare, then Start_UpdateFirmware, then
// GetProgress until it reports the end; RunToEnd does the last two.
class BusFirmwareUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Folder = std::make_unique<nivoratest::TempFolder>("nivora-zkbus-update");
        ASSERT_TRUE(m_Folder->Ok());
        img::Manage manage;
        manage.blocks = {0x10, 0xC0, 0xC8};
        img::ConfDescr descr;
        // The entry's name must stay the parameter_name that kReadId asks for.
        descr.entries = {img::ConfEntry{"Start", 1, 16, 5, 4, 0, 0, 0x7FFFFFFF}};
        img::ConfParam param;
        param.data = {0x00, 0x10, 0x00, 0x00};
        m_Sim.SetBlock(0x10, 1, img::ManageImage(manage));
        m_Sim.SetBlock(0xC0, 1, img::ConfDescrImage(descr));
        m_Sim.SetBlock(0xC8, 1, img::ConfParamImage(param));
        // The tests tell the steps apart by these two blocks: writes to 0xF8 carry an address and
        // burnt code, and a code read writes 0xF0 once per walk.
        m_Sim.SetBlock(0xF0, 1, img::Bytes(4, 0));
        m_Sim.SetBlock(0xF8, 1, img::Bytes(4, 0));
        // Answered at once: these tests time the driver, not the sensor.
        m_Sim.SetPaced(false);
        ASSERT_TRUE(m_Sim.Start());
        m_Handle = CreateSensorInstance(kSensorOnZKbus);
        ASSERT_GT(m_Handle, 0);
        // Switched on before the port is opened; LogText reads the same file name back.
        ASSERT_EQ(
            0, EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, (m_Folder->Path() + "/update.log").c_str(), 0, 1, 0));
        // A loaded machine may run the simulator late: every answer may take longer.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        ASSERT_EQ(0, OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str())) << ErrorText(m_Handle);
    }

    void TearDown() override
    {
        // GoogleTest calls this after a failed SetUp too, when there may be no instance yet, and a
        // test that releases the instance itself sets the handle to 0. The instance goes before
        // the simulator it talks to, and the folder with its log goes last.
        if (m_Handle > 0)
            ReleaseSensorInstance(m_Handle);
        m_Sim.Kill();
        m_Folder.reset();
    }

    // Parameters the command needs must be set before this call; it adds only the command's name.
    int32_t Command(const char* command)
    {
        SetParameterString(m_Handle, "S_Command", command);
        return SensorCommand(m_Handle);
    }

    int32_t Prepare(const std::string& file)
    {
        // Clearing comes first, as it would otherwise drop the file set on the next line. Nothing
        // of the update runs before Start_UpdateFirmware.
        ClearAllParameters(m_Handle);
        SetParameterBinary(m_Handle, "XP_JSONFirmware", file.data(), int32_t(file.size()));
        return Command("Prepare_UpdateFirmware");
    }

    struct Poll {
        int32_t result = 0;
        double progress = 0.0;
        std::string description;
        int32_t finished = 0;
    };

    // A text is handed over once: after the poll that brings a prompt, the next ones have an empty
    // description. A caller that drops a Poll therefore loses its lines. An answer to a prompt
    // travels with the poll itself, set after the clearing.
    Poll GetProgress(const char* answer = nullptr)
    {
        ClearAllParameters(m_Handle);
        if (answer)
            SetParameterString(m_Handle, "CP_Description", answer);
        Poll p;
        p.result = Command("Get_UpdateFirmwareProgress");
        GetParameterDouble(m_Handle, "CA_Progress", &p.progress);
        std::vector<char> text(1 << 16);
        uint32_t length = uint32_t(text.size());
        // The length goes in as the buffer's size and comes back as the text's. When the read
        // fails the description stays empty.
        if (GetParameterBinary(m_Handle, "CA_Description", text.data(), &length) == 0)
            p.description.assign(text.data(), length);
        GetParameterInt(m_Handle, "CA_Finished", &p.finished);
        return p;
    }

    // Starts the prepared update and polls to its end; the lines posted, one per entry.
    std::vector<std::string> RunToEnd(int32_t& result)
    {
        std::vector<std::string> lines;
        // Stays in place when the update does not start or does not end, so no test mistakes that
        // for success or for an expected error code.
        result = -12345;
        if (Command("Start_UpdateFirmware") != 0) {
            ADD_FAILURE() << ErrorText(m_Handle);
            return lines;
        }
        // 3000 polls 20 ms apart allow at least a minute.
        for (int i = 0; i < 3000; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const Poll p = GetProgress();
            // Split before the check for the end, because the final poll can bring the closing
            // line that the tests look for in lines.back().
            Split(p.description, lines);
            if (p.result != 0 || (p.finished == 1 && p.progress == 1.0)) {
                result = p.result;
                return lines;
            }
        }
        ADD_FAILURE() << "the update did not end";
        return lines;
    }

    // An empty text gives no entry, but a text that ends in a line break gives an empty last one:
    // "a\r\n" becomes "a" and "".
    static void Split(const std::string& text, std::vector<std::string>& lines)
    {
        size_t pos = 0;
        while (!text.empty() && pos <= text.size()) {
            const size_t end = text.find("\r\n", pos);
            lines.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos)
                break;
            pos = end + 2;
        }
    }

    // A log that cannot be opened gives an empty text, not a failure.
    std::string LogText()
    {
        std::ifstream in(m_Folder->Path() + "/update.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Compares whole lines, so "Update failed (at CodeRead)" does not count as the line that ends
    // in ", retry...".
    static size_t Count(const std::vector<std::string>& lines, const std::string& line)
    {
        size_t n = 0;
        for (const std::string& l : lines)
            n += l == line ? 1 : 0;
        return n;
    }

    Sim m_Sim;
    int32_t m_Handle = 0;
    std::unique_ptr<nivoratest::TempFolder> m_Folder;
};

TEST_F(BusFirmwareUpdate, CodeBurntAtAConfiguredAddressReadsBackWithItsDigest)
{
    const std::vector<uint8_t> code = TestCode();
    ASSERT_EQ(0, Prepare(JsonFile(std::string(kReadId) + ", " + CodeBurn(code) + ", " + CodeRead(Md5Hex(code), 1))))
        << ErrorText(m_Handle);
    int32_t result = 0;
    const std::vector<std::string> lines = RunToEnd(result);
    EXPECT_EQ(0, result) << ErrorText(m_Handle);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Update successfully finished", lines.back());
    EXPECT_EQ(0u, Count(lines, "Update failed (at CodeRead), retry..."));
    // Looks into the simulator's memory directly, so the burn is checked apart from the driver's
    // own read-back.
    EXPECT_EQ(code, m_Sim.Code(kCodeStart, code.size()));
    // Nothing before the configured address was written.
    EXPECT_EQ(Sim::CodeByte(kCodeStart - 1), m_Sim.Code(kCodeStart - 1, 1)[0]);
    // Five blocks of 200 code bytes, each with its address in front.
    std::vector<uint32_t> addresses;
    for (const Sim::Request& r : m_Sim.RequestsOf(Sim::Service::Write))
        if (r.block == 0xF8 && r.data.size() >= 4)
            addresses.push_back(uint32_t(r.data[0]) | (uint32_t(r.data[1]) << 8) | (uint32_t(r.data[2]) << 16) |
                                (uint32_t(r.data[3]) << 24));
    // The whole list is compared, so a block sent twice, left out or out of order fails as well.
    EXPECT_EQ((std::vector<uint32_t>{4096, 4296, 4496, 4696, 4896}), addresses);
}

TEST_F(BusFirmwareUpdate, AChangedMemoryByteRestartsTheWalkOnceThenFails)
{
    std::vector<uint8_t> code = TestCode();
    const std::string digest = Md5Hex(code);
    // The digest is taken before this bit flips, and the file has no burn step that would put the
    // byte right. So each read-back fails: the first restarts the walk, and the second uses up the
    // one retry.
    code[500] ^= 0x01;
    m_Sim.SetCode(kCodeStart, code);
    ASSERT_EQ(0, Prepare(JsonFile(std::string(kReadId) + ", " + CodeRead(digest, 1)))) << ErrorText(m_Handle);
    int32_t result = 0;
    const std::vector<std::string> lines = RunToEnd(result);
    EXPECT_EQ(-9, result);
    EXPECT_NE(std::string::npos, ErrorText(m_Handle).find("Hash of read data does not match"));
    EXPECT_EQ(1u, Count(lines, "Update failed (at CodeRead), retry..."));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Update failed (at CodeRead)", lines.back());
    // Both walks read the configuration parameter and the whole code.
    size_t starts = 0;
    for (const Sim::Request& r : m_Sim.RequestsOf(Sim::Service::Write))
        starts += r.block == 0xF0 ? 1 : 0;
    EXPECT_EQ(2u, starts);
}

TEST_F(BusFirmwareUpdate, AStepThatAlwaysFailsRunsOncePerRetryAndLogsEachRetry)
{
    // Block 0x44 does not exist: every read is refused.
    ASSERT_EQ(0, Prepare(JsonFile("{\"type\": \"ZKBUS_DPV1_READ\", \"encoding\": \"ascii\", \"data\": \"${b}\", "
                                  "\"block_number\": \"0x44\", \"block_index\": 0, \"block_length\": 4, "
                                  "\"retry_count\": 2, \"sleep_time\": 50}")))
        << ErrorText(m_Handle);
    // Drops the requests made while opening and preparing, so that those counted below come from
    // the update.
    m_Sim.ClearRequests();
    int32_t result = 0;
    const std::vector<std::string> lines = RunToEnd(result);
    EXPECT_NE(0, result);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Update failed (at DPV1Read)", lines.back());
    size_t reads = 0;
    for (const Sim::Request& r : m_Sim.Requests())
        reads += r.block == 0x44 ? 1 : 0;
    // The first attempt and two retries. Requests of any service count, as long as they name the
    // block.
    EXPECT_EQ(3u, reads);
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find(", ignore error, 1. retry after sleeping 50.000 ms")) << log.size();
    EXPECT_NE(std::string::npos, log.find(", ignore error, 2. retry after sleeping 50.000 ms"));
    EXPECT_EQ(std::string::npos, log.find(", ignore error, 3. retry"));
}

TEST_F(BusFirmwareUpdate, APromptHoldsTheUpdateUntilTheCallerContinues)
{
    ASSERT_EQ(0, Prepare(JsonFile("{\"type\": \"GUI_PROMPT\", \"encoding\": \"ascii\", \"data\": \"Power the sensor "
                                  "off and on\"}, " +
                                  std::string(kReadId))))
        << ErrorText(m_Handle);
    // From here on a recorded request means that a step after the prompt has run.
    m_Sim.ClearRequests();
    ASSERT_EQ(0, Command("Start_UpdateFirmware")) << ErrorText(m_Handle);
    Poll p;
    const auto prompted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // rfind with position 0 tests whether the text starts with the prefix. The loop must stop on
    // the very poll that brings the prompt, since the next one would overwrite it with an empty
    // text.
    while (std::chrono::steady_clock::now() < prompted && p.description.rfind("GUI_PROMPT:", 0) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = GetProgress();
    }
    EXPECT_EQ("GUI_PROMPT:Power the sensor off and on", p.description);
    // Polls without the answer: the update stays where it is.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p = GetProgress();
        EXPECT_EQ(0, p.finished);
        EXPECT_EQ("", p.description);
    }
    // The step behind the prompt reads from the sensor, so it would have left a request here.
    EXPECT_TRUE(m_Sim.Requests().empty()) << "a step ran before the prompt was answered";
    GetProgress("GUI_PROMPT:Continue");
    const auto finished = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < finished && !(p.finished == 1 && p.progress == 1.0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = GetProgress();
    }
    EXPECT_EQ(0, p.result) << ErrorText(m_Handle);
    EXPECT_FALSE(m_Sim.Requests().empty());
}

TEST_F(BusFirmwareUpdate, ReleasingTheInstanceDuringAPromptEndsTheUpdateAtOnce)
{
    ASSERT_EQ(0, Prepare(JsonFile("{\"type\": \"GUI_PROMPT\", \"encoding\": \"ascii\", \"data\": \"Wait\"}")))
        << ErrorText(m_Handle);
    ASSERT_EQ(0, Command("Start_UpdateFirmware")) << ErrorText(m_Handle);
    Poll p;
    const auto prompted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < prompted && p.description.rfind("GUI_PROMPT:", 0) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        p = GetProgress();
    }
    // Makes sure the update is really waiting in the prompt; otherwise the release below would be
    // timed against something else.
    ASSERT_EQ("GUI_PROMPT:Wait", p.description);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(0, ReleaseSensorInstance(m_Handle));
    // Keeps TearDown from releasing the same handle again.
    m_Handle = 0;
    // The prompt waits for ever; a loaded machine may take a while to end it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace busupdatetest
