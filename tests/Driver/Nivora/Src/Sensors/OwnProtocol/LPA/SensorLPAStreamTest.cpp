// The LPA sample stream on a serial line played by the fake interface: binary
// frames (partial, resynchronised, error values) and JSON samples become
// ring-buffer values; the scaling tables and the value descriptions.
#include "LPATestUtil.h"

#include "LPASensorSim.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using lpatest::DblParam;
using lpatest::IntParam;
using lpatest::SensorPtr;
using lpatest::TextParam;

// Status byte and NUL behind each JSON text. The explicit length keeps the NUL in the string.
const std::string kStreamEnd("\x20\x00", 2);

// Encodes each value as three bytes, so the ten values of a sample make a frame of 30 bytes.
std::string Frame(std::vector<uint32_t> values)
{
    return NivoraSim::LPASensorSim::EncodeFrame(values);
}

// Corrected 1310/2620/0, time stamp 1500, inputs 5 with signal level 63,
// matcher 2, colour distance 250.
std::string SampleFrame(uint32_t timestamp = 1500, uint32_t transformed0 = 131000)
{
    // Wire order: three transformed axes, time stamp, inputs with signal level, three corrected
    // axes, matcher, distance. The fifth value packs two things: the inputs in the low 12 bits and
    // the level above them, here 5 + 63 * 4096 = 258053.
    return Frame({transformed0, 131238, 131000, timestamp, 5 + (63u << 12), 1310, 2620, 0, 2, 250});
}

// Fixture for an opened sensor whose stream bytes are injected by the test. Start() must come
// first in every test, because the protocol name it scripts decides between binary frames and JSON
// samples.
class LPAStream : public ::testing::Test {
protected:
    // Scripts the answers, attaches the log capture, then creates and opens the sensor, in that
    // order. It returns void because the ASSERT macros need that.
    void Start(const char* protocol)
    {
        FakeHWInterface::ResetScript();
        m_Previous = ZKSensor::SetHWInterfaceMaker(1, &FakeHWInterface::Make);
        FakeHWInterface::AddAnswer("\x03", "^C");
        FakeHWInterface::AddAnswer("GETINFO\n", std::string("Name: LPA866\nSerial: 77\nVersion: 1.6.22\nProtocol: ") +
                                                    protocol + "\nColorspace: Lab\n" + kStreamEnd);
        FakeHWInterface::AddAnswer("set output-format json\n", "set output-format json\n{\"data\":null}" + kStreamEnd);
        FakeHWInterface::AddAnswer("device show\n", "device show\n{\"data\":{\"id\":\"77\",\"model_name\":\"LPA866\","
                                                    "\"model_key\":\"k\"},\"errors\":[]}" +
                                                        kStreamEnd);
        m_Capture.reset(new LogCapture(m_Logs));
        m_Sensor.reset(ZKSensor::CreateSensor(53, &m_Logs));
        ParamExchange params;
        params.SetParameter("IP_Interface", XJStringA("RS232"), true);
        params.SetParameter("IP_Port", XJStringA("/dev/null"), true);
        // With this setting the error codes of the sensor come out as large negative numbers,
        // which the tests below check.
        params.SetParameter("IP_ScaleErrorValues", int32_t(3), true);
        params.SetParameter("IP_AutomaticMode", int32_t(0), true);
        ASSERT_EQ(m_Sensor->Open(params), 0) << lpatest::ErrorText(*m_Sensor);
        // The interface made by the open just done. The fixture keeps a plain pointer for
        // injecting bytes and does not delete it.
        m_Hw = FakeHWInterface::Last();
        ASSERT_NE(m_Hw, nullptr);
    }

    // The sensor is released before the capture and the log list it was created with. The maker is
    // put back if Start() has stored one.
    void TearDown() override
    {
        m_Sensor.reset();
        m_Capture.reset();
        if (m_Previous) {
            ZKSensor::SetHWInterfaceMaker(1, m_Previous);
        }
        FakeHWInterface::ResetScript();
    }

    // Every value available now.
    std::vector<double> Take()
    {
        // Room for far more values than a test injects, so one call fetches them all. The vector
        // is then cut to the number read, which lets the tests check the count by its size.
        std::vector<double> values(1024);
        int32 read = 0;
        // The null pointer stands in the place of the raw values; the tests look at the scaled
        // ones alone.
        EXPECT_EQ(m_Sensor->TransferData(nullptr, values.data(), int32(values.size()), &read, nullptr), 0)
            << lpatest::ErrorText(*m_Sensor);
        values.resize(size_t(read));
        return values;
    }

    SensorLPA* Lpa() { return lpatest::AsLPA(m_Sensor); }

    XJLogFileList m_Logs;
    // Attached before the open: the sensor's log list takes it then.
    std::unique_ptr<LogCapture> m_Capture;
    ZKSensor::HWInterfaceMaker m_Previous = nullptr;
    SensorPtr m_Sensor;
    FakeHWInterface* m_Hw = nullptr;
};

TEST_F(LPAStream, BinaryFrameBecomesElevenScaledValues)
{
    Start("binary_emitter");
    ASSERT_TRUE(Lpa()->IsBinaryStreamActive());
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0) << lpatest::ErrorText(*m_Sensor);
    // Ten values on the wire become eleven, because the fifth is split into inputs and signal
    // level.
    EXPECT_EQ(IntParam(info, "IA_ValuesPerFrame"), 11);
    // The numbers in these names count from 1, so Name9 describes values[8].
    EXPECT_EQ(TextParam(info, "IA_Scaled_Name9"), "Timestamp");
    EXPECT_EQ(TextParam(info, "IA_Scaled_Unit9"), "s");
    // The time stamp has 18 bits and counts thousandths of a second: 2^18 / 1000 = 262.144.
    EXPECT_DOUBLE_EQ(DblParam(info, "IA_Scaled_RangeMax9"), 262.144);
    EXPECT_EQ(TextParam(info, "IA_Scaled_Name7"), "Color distance (delta E)");
    EXPECT_EQ(TextParam(info, "IA_Raw_Name8"), "Matcher ID");

    // 29 bytes wait for the 30th.
    const std::string frame = SampleFrame();
    m_Hw->Inject(frame.substr(0, 29));
    int32 avail = -1;
    // An incomplete frame is no error: the call succeeds and tells zero values.
    EXPECT_EQ(m_Sensor->DataAvail(avail), 0);
    EXPECT_EQ(avail, 0);
    m_Hw->Inject(frame.substr(29));
    // The values do not come in wire order: corrected axes, transformed axes, distance, matcher,
    // time stamp, inputs, level. For example 2620 / 1310 = 2.0, 250 / 100 = 2.5, 1500 / 1000 = 1.5
    // and 63 / 63 = 1.0; the first transformed axis is 110040 / 1310 = 84.
    const std::vector<double> values = Take();
    // Lab with firmware 1.6.22: axis 1 (131238 - 131000) / 238.
    const std::vector<double> expected = {1.0, 2.0, 0.0, (131000.0 - 20960.0) / 1310.0, 1.0, 0.0, 2.5, 2.0,
                                          1.5, 5.0, 1.0};
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], expected[i]) << "value " << i;
    }
    // Consumed frames leave the buffer once per block.
    EXPECT_EQ(Lpa()->m_DataBuf.GetLength(), 0);
}

TEST_F(LPAStream, LostBytesAreLoggedAndReported)
{
    Start("binary_emitter");
    LogCapture& capture = *m_Capture;
    m_Hw->Inject(SampleFrame());
    ASSERT_EQ(Take().size(), 11u);
    // A block that starts 6 bytes into a frame, then a whole frame.
    m_Hw->Inject(SampleFrame(1600).substr(6) + SampleFrame(1700));
    // Checked before any data call: the bytes are already searched when they are injected.
    EXPECT_TRUE(capture.Contains("Sync lost from 0 to 24")) << capture.Text();
    int32 avail = -1;
    // The warning does not withdraw the data. The frame behind the gap stays available, and the
    // Take() after it returns 0, so the loss is told once.
    EXPECT_EQ(m_Sensor->DataAvail(avail), ERR_WARNING);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Synchronization lost: 24 bytes."), std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    const std::vector<double> values = Take();
    ASSERT_EQ(values.size(), 11u);
    // 1.7 belongs to the whole frame; the cut one would have given 1.6.
    EXPECT_DOUBLE_EQ(values[8], 1.7);
    // A second value whose third byte has bit 6 clear is no frame: the
    // search goes on from that value.
    std::string broken = SampleFrame(1800);
    // Index 5 is the third byte of the second value, which occupies bytes 3 to 5.
    broken[5] = char(broken[5] & ~0x40);
    // Six bytes of the broken frame go in, and exactly these must be counted as lost before the
    // good frame.
    m_Hw->Inject(broken.substr(0, 6) + SampleFrame(1900));
    EXPECT_EQ(m_Sensor->DataAvail(avail), ERR_WARNING);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Synchronization lost: 6 bytes."), std::string::npos);
    const std::vector<double> after = Take();
    ASSERT_EQ(after.size(), 11u);
    EXPECT_DOUBLE_EQ(after[8], 1.9);
    // Two equal losses before one data call are both told.
    m_Hw->Inject(SampleFrame(2000).substr(6) + SampleFrame(2100));
    m_Hw->Inject(SampleFrame(2200).substr(6) + SampleFrame(2300));
    // The losses add up until a data call tells them: 24 + 24 = 48 bytes in one warning.
    EXPECT_EQ(m_Sensor->DataAvail(avail), ERR_WARNING);
    EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Synchronization lost: 48 bytes."), std::string::npos)
        << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(Take().size(), 22u);
}

TEST_F(LPAStream, ErrorValuesAndLastValidValues)
{
    Start("binary_emitter");
    // Both numbers are error codes in the first transformed axis; the other nine values of the
    // frames are good.
    m_Hw->Inject(SampleFrame(1500, 262079) + SampleFrame(1501, 262076));
    const std::vector<double> values = Take();
    ASSERT_EQ(values.size(), 22u);
    EXPECT_DOUBLE_EQ(values[3], -10000000007.0);
    // Index 3 of the second frame. 262076 gives the bare -10000000000, while 262079 above adds its
    // own number 7.
    EXPECT_DOUBLE_EQ(values[11 + 3], -10000000000.0);
    // Error values never become the last valid value.
    EXPECT_DOUBLE_EQ(Lpa()->LastValidValue(3), -1.0);
    // The neighbours of the bad axis were valid in both frames, so their last values are kept.
    // Each value is judged alone, not the frame as a whole.
    EXPECT_DOUBLE_EQ(Lpa()->LastValidValue(4), 1.0);
    EXPECT_DOUBLE_EQ(Lpa()->LastValidValue(0), 1.0);
}

TEST_F(LPAStream, ScalingByColourSpaceAndFirmware)
{
    Start("binary_emitter");
    SensorLPA* lpa = Lpa();
    // The error rows below depend on this setting: with it 262075 becomes -10000000003.
    lpa->m_ScaleErrorValues = 3;
    struct Case {
        const char* name;
        int32 space;
        const char* firmware;  // null: as after the open (1.6.22)
        int32 raw;
        // Position in the full list of 17 values that the JSON stream delivers: 0 to 2 corrected,
        // 3 to 5 transformed, 16 signal level. In a binary frame the level is the eleventh value
        // but is still scaled as index 16.
        int32 index;
        double scaled;
    };
    // The rows sit on the edges. 1.6.22 is the first version shown with the new Lab scaling, and
    // 2.0.0 must count as newer although its minor and patch numbers are smaller. The last row
    // takes 262074, one below the smallest error code tested, as a normal value.
    const Case cases[] = {
        {"Lab axis 1, 1.6.22", 0, "1.6.22", 131238, 4, 1.0},
        {"Lab axis 1, 1.6.21", 0, "1.6.21", 131238, 4, (131238.0 - 21800.0) / 131.0},
        {"Lab axis 1, 2.0.0", 0, "2.0.0", 131238, 4, 1.0},
        {"Lab axis 2, 1.5.99", 0, "1.5.99", 21800 + 655, 5, 1.0},
        {"no version text leaves 1.5.99", 0, "v1.7", 21800 + 655, 5, 1.0},
        {"Luv axis 1", 1, nullptr, 130900 + 1190, 4, 1.0},
        {"xyY axis 0", 3, nullptr, 21800 + 218000, 3, 1.0},
        {"unknown space", -1, nullptr, 12345, 3, 12345.0},
        {"corrected", 4, nullptr, 2620, 0, 2.0},
        {"signal level", 4, nullptr, 63, 16, 1.0},
        {"error 262075", 0, nullptr, 262075, 3, -10000000003.0},
        {"error 262078 of corrected", 0, nullptr, 262078, 2, -10000000006.0},
        {"262074 is a value", 4, nullptr, 262074, 3, 262074.0 / 1310.0},
    };
    for (const Case& c : cases) {
        lpa->m_CurrentColorSpace = c.space;
        // Parsing changes the sensor, so a row without a version runs with the one parsed last.
        if (c.firmware) {
            lpa->ParseFirmwareVersion(XJStringA(c.firmware));
        }
        EXPECT_DOUBLE_EQ(lpa->RawToScaled(c.raw, c.index), c.scaled) << c.name;
    }

    // Axis 2 of LCh is kept in radians and read in degrees.
    lpa->m_CurrentColorSpace = 5;
    const double radians = lpa->RawToScaled(34770, 5);
    EXPECT_DOUBLE_EQ(radians, 1.0);
    uint8 bytes[8];
    // The bytes are copied because ExtractRawValue reads a double out of a byte buffer at a
    // position, as it would from stored stream data.
    std::memcpy(bytes, &radians, 8);
    int32 position = 0;
    double degrees = 0.0;
    lpa->ExtractRawValue(bytes, position, 5, degrees);
    // One radian is 180 / pi degrees. The conversion belongs to the reading step, as RawToScaled
    // gave 1.0 above.
    EXPECT_DOUBLE_EQ(degrees, 57.29577951308232);
    // The position moves on by the eight bytes read, ready for the next value.
    EXPECT_EQ(position, 8);
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0);
    // Unit6 describes index 5, the angle, so the unit follows the colour space set above.
    EXPECT_EQ(TextParam(info, "IA_Scaled_Unit6"), "\xC2\xB0");
}

TEST_F(LPAStream, JsonSamplesOnTheSerialLine)
{
    Start("eliza");
    ASSERT_FALSE(Lpa()->IsBinaryStreamActive());
    // Two true states give the output bits 1 + 2 = 3. Each trigger has four input bits: the rising
    // edge of trigger 0 is bit 1 (2) and the low level of trigger 3 is bit 15 (32768). The time
    // stamp counts microseconds, so 1250000 is read as 1.25 s.
    const std::string sample =
        "{\"uuid\":\"s\",\"detection\":{\"output_pattern\":{\"states\":[true,true]},\"distances\":[0.5]},"
        "\"inputs\":{\"trigger_0_edge_rising\":true,\"trigger_3_level_low\":true},\"timestamp\":1250000,"
        "\"transformed_color\":{\"values\":[1,2,3]},\"representations\":{\"RGB\":[0.1,0.2,0.3]},"
        "\"corrected_color\":{\"values\":[4,5,6]}}";
    // Text before the object, a sample split over two blocks, a broken
    // sample, then a good one.
    const std::string text = "prompt> {\"data\":" + sample + ",\"errors\":[]}" + kStreamEnd;
    // The cut at 40 lies inside the sample, 24 characters behind the "data" key.
    m_Hw->Inject(text.substr(0, 40));
    int32 avail = -1;
    EXPECT_EQ(m_Sensor->DataAvail(avail), 0);
    EXPECT_EQ(avail, 0);
    // The object with a numeric "uuid" and nothing else yields no values and no error, so two
    // samples remain from three objects.
    m_Hw->Inject(text.substr(40) + "{\"data\":{\"uuid\":1}}" + kStreamEnd + "{\"data\":" + sample + "}" + kStreamEnd);
    const std::vector<double> values = Take();
    const std::vector<double> expected = {4, 5, 6, 1, 2, 3, 0.5, -1, -1, 3, -1, 1.25, 0.1, 0.2, 0.3, 2 + 32768, -1};
    // Two samples of 17 values. Places without a source in the sample, such as the matcher or the
    // signal level, hold -1.
    ASSERT_EQ(values.size(), 2 * expected.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_DOUBLE_EQ(values[i], expected[i % expected.size()]) << "value " << i;
    }
    EXPECT_EQ(Lpa()->m_DataBuf.GetLength(), 0);
    // Text without samples does not pile up; what follows its NUL waits.
    m_Hw->Inject(std::string(5000, 'x') + std::string(1, '\0') + "{\"da");
    // Everything up to the NUL is dropped and the four characters behind it stay. They are the
    // start of a "data" key that the next block completes.
    EXPECT_EQ(Lpa()->m_DataBuf.GetLength(), 4);
    m_Hw->Inject("ta\":" + sample + "}" + kStreamEnd);
    EXPECT_EQ(Take().size(), 17u);
    ParamExchange info{XJStringA("Get_TransmittedDataInfo")};
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0);
    EXPECT_EQ(IntParam(info, "IA_ValuesPerFrame"), 17);
    EXPECT_EQ(TextParam(info, "IA_Scaled_Name12"), "Timestamp");
    EXPECT_EQ(TextParam(info, "IA_Scaled_Name10"), "Bit coded outputs");
}

// Noise without NUL (a wrong baud rate, idle bytes) and a "data" key whose
// sample never ends keep at most the longest sample plus one block, and the
// dropped bytes are reported; a sample after the noise still arrives.
TEST_F(LPAStream, JsonLineWithoutSamplesStaysBounded)
{
    Start("eliza");
    LogCapture& capture = *m_Capture;
    const std::string sample =
        "{\"uuid\":\"s\",\"detection\":{\"output_pattern\":{\"states\":[true]}},\"inputs\":{},"
        "\"timestamp\":1250000,\"transformed_color\":{\"values\":[1,2,3]},\"representations\":{\"RGB\":[0,0,0]},"
        "\"corrected_color\":{\"values\":[4,5,6]}}";
    // The tested bound comes from the class itself, so the test follows a change of the limit.
    const int32 limit = SensorLPA::kJsonSampleLimit;
    const std::string block(4096, 'x');
    // Eight characters of key and 4088 of filling make 4096, the same block size as the noise
    // without a key.
    const std::string keyed = "{\"data\":" + std::string(4088, 'y');
    // Bytes lost before the first sample are not reported (a stream may
    // start inside a sample).
    m_Hw->Inject("{\"data\":" + sample + "}" + kStreamEnd);
    ASSERT_EQ(Take().size(), 17u);
    // Both kinds run on the same open sensor, so the second one also shows that the first left
    // nothing behind.
    for (const std::string* noise : {&block, &keyed}) {
        SCOPED_TRACE(noise == &block ? "no key" : "key without end");
        // 1024 blocks of 4096 bytes are 4 MiB, so a buffer that only grew would pass the bound.
        for (int i = 0; i < 1024; ++i) {
            m_Hw->Inject(*noise);
            // One block on top of the limit is allowed. Checking after every block, and not just
            // at the end, catches a peak in between.
            ASSERT_LE(Lpa()->m_DataBuf.GetLength(), limit + 4096) << "block " << i;
        }
        int32 avail = -1;
        EXPECT_EQ(m_Sensor->DataAvail(avail), ERR_WARNING);
        EXPECT_NE(lpatest::ErrorText(*m_Sensor).find("Synchronization lost: "), std::string::npos)
            << lpatest::ErrorText(*m_Sensor);
        EXPECT_TRUE(capture.Contains("No json sample in ")) << capture.Text();
        // The NUL ends the noise. Without it the sample would be joined to the unfinished text in
        // front.
        m_Hw->Inject(std::string(1, '\0') + "{\"data\":" + sample + "}" + kStreamEnd);
        // Take() expects the code 0, so the warning above must have used up the report.
        const std::vector<double> values = Take();
        ASSERT_EQ(values.size(), 17u);
        EXPECT_DOUBLE_EQ(values[0], 4);
        EXPECT_DOUBLE_EQ(values[11], 1.25);
        EXPECT_EQ(Lpa()->m_DataBuf.GetLength(), 0);
    }
}

}  // namespace
