// The generic sensor class on a fake interface: its identity and start
// values, the values per frame from the open and from Use_Defaults, the data
// description and selection, and how Cmd_Generic reads its answer.
#include "GenericTestSupport.h"

#include "GenericSensorSim.h"
#include "Support/BulkScalingCheck.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"

#include "Src/Core/SensorPlaceholder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

namespace {

// Checks the sensor on two levels. The plain tests set m_ValsPerFrame by hand and run the decoders
// on byte strings, without an open or an interface. The GenericOnFake tests swap the RS232 maker,
// so Open puts a CountingInterface under the sensor, and scripted answers or injected frames pass
// through its ring buffer to SensorCommand or TransferData. m_ValsPerFrame ties both levels
// together: it sets the frame length (three bytes per value), the data description and, at 0, that
// bytes cannot be converted. Maker and script are static state shared between tests, so the
// fixture sets them up and puts them back.
constexpr int32 kRS232 = 1;

// Compared whole with DataConvHint and again as the tail of the TransferData error, so a new
// wording in the class has to be repeated here.
const char* const kHint = "Please call sensor command Use_Defaults (IP_ValuesPerFrame) or set parameter at OpenSensor.";

// An empty part is found at position 0, so table rows with the text "" pass whatever the error
// text says; only rows with a text test the message.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Counts how often the sensor says that it took an answer.
class CountingInterface : public FakeHWInterface {
public:
    using FakeHWInterface::FakeHWInterface;
    // Has the form of ZKSensor::HWInterfaceMaker, so its address can be handed to
    // SetHWInterfaceMaker. The object is made with new and has to be gone once the sensor is
    // deleted, which TearDown checks through LiveCount.
    static HWInterface* Make(HWSensorHooks* owner, XJLogFileList& logs) { return new CountingInterface(owner, logs); }
    void AnswerReceived() override
    {
        // Counted in addition to the base call, so the fake goes on behaving as it does without
        // the counter.
        m_AnswersTaken.fetch_add(1);
        FakeHWInterface::AnswerReceived();
    }
    std::atomic<int> m_AnswersTaken{0};
};

// Joins whole frames with consecutive numbers and nothing between them: Frames(7, 3, 4) holds
// frames 7, 8 and 9 in 3 * 4 * 3 = 36 bytes. The frame number goes into each value, so a test can
// tell from ValueAt which frame a value came from.
std::string Frames(uint64_t first, int count, int valuesPerFrame)
{
    std::string bytes;
    for (int f = 0; f < count; ++f) {
        NivoraSim::GenericSensorSim::AppendFrame(bytes, first + uint64_t(f), valuesPerFrame);
    }
    return bytes;
}

TEST(SensorGeneric, TheFactoryMakesTheClassWithItsStartValues)
{
    SensorPtr sensor = MakeGeneric();
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(dynamic_cast<SensorPlaceholder*>(sensor.get()), nullptr);
    EXPECT_EQ(sensor->SensorType(), 49);
    EXPECT_STREQ(sensor->SensorTypeName(), "Generic");
    EXPECT_STREQ(sensor->SensorBrowserName(), "Generic");

    // One value each: 115200 baud, 8 data bits, no parity, one stop bit, address 0.
    const std::vector<std::pair<const int32* (ZKSensor::*)(int32&) const, int32>> lists = {
        {&ZKSensor::GetSupportedBaudrates, 115200},  {&ZKSensor::GetSupportedByteSizes, 8},
        {&ZKSensor::GetSupportedParities, 0},        {&ZKSensor::GetSupportedStopbits, 0},
        {&ZKSensor::GetSupportedSensorAddresses, 0},
    };
    // The getters share one signature and are called through member pointers. The count is
    // asserted before values[0] is read, so an empty list ends the test instead of being read past
    // its end.
    for (const auto& list : lists) {
        int32 count = 0;
        const int32* values = (sensor.get()->*list.first)(count);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(values[0], list.second);
    }

    EXPECT_EQ(sensor->MaxValuesPerFrame(), 32767);
    // Output indexes count from 0, so the highest one is the largest number of values less one.
    EXPECT_EQ(sensor->MaxOutputIndex(), 32766);
    EXPECT_EQ(sensor->DefaultSensorAnswerTimeout(), 300.0);
    EXPECT_EQ(sensor->ValsPerFrameFromSensor(), 0);
    EXPECT_EQ(sensor->BytesPerFrameFromSensor(), 0);
    EXPECT_EQ(Str(sensor->DataConvHint()), kHint);
    // 262143 is 2^18 - 1, the largest raw value; it comes back unchanged, so scaling is the
    // identity here.
    EXPECT_EQ(sensor->ScaleRawValue(262143, 3, 0.0), 262143.0);

    const std::set<int32> accepted = {1, 6, 8, 10};  // RS232, QJ8662, QJ8669_USB, QJ8662_ETH
    // Runs through the refused kinds as well as the accepted ones, so an interface kind wrongly
    // let in also fails.
    for (int32 kind = 0; kind <= 12; ++kind) {
        EXPECT_EQ(sensor->IsInterfaceSupported(kind), accepted.count(kind) == 1) << kind;
    }

    // Nothing is asked of an unknown device, and nothing is answered.
    for (bool similar : {false, true}) {
        ParamExchange answers;
        EXPECT_EQ(sensor->DetectSensor(answers, similar, nullptr), 0);
        EXPECT_EQ(answers.GetParameterCount(), 0);
    }

    // No video signals; the ROI entries are overwritten.
    ParamExchange video;
    SetText(video, "SA_ROICmd", "ROI");
    video.SetParameter("SA_ROIMax", int32_t(99), true);
    // Set to a value other than 0 to show which entries the call leaves alone: SA_ROIMax goes from
    // 99 to 0, while SA_ROIMin is still 7 afterwards.
    video.SetParameter("SA_ROIMin", int32_t(7), true);
    EXPECT_EQ(sensor->GetPossibleVideoSignals(video, nullptr), 0);
    EXPECT_EQ(StringParam(video, "SA_ROICmd"), "");
    EXPECT_EQ(StringParam(video, "SA_ROIParameter"), "");
    EXPECT_EQ(IntParam(video, "SA_ROIMax"), 0);
    EXPECT_EQ(IntParam(video, "SA_ROIMin"), 7);
    EXPECT_EQ(IntParam(video, "SA_PossibleVideoSignalsCnt"), 0);
}

TEST(SensorGeneric, TheSimulatorsFramesAreWhatTheDecodersFind)
{
    for (int values : {1, 2, 4, 7}) {
        // Two stray bytes in front, as after a start in the middle of a frame.
        const std::string bytes = std::string("\x41\x82", 2) + Frames(1000, 3, values);
        SensorPtr sensor = MakeGeneric();
        // Stored directly because the decoders need the frame length and no open has set it; a
        // fresh object has 0.
        Generic(sensor).m_ValsPerFrame.store(values);
        int32 position = 0;
        const uint8* data = reinterpret_cast<const uint8*>(bytes.data());
        // Has to run before the extraction, as it moves position from 0 past the two stray bytes
        // to the first frame.
        ASSERT_TRUE(sensor->CheckFrameStart(data, int32(bytes.size()), position)) << values;
        EXPECT_EQ(position, 2);
        for (int f = 0; f < 3; ++f) {
            for (int i = 0; i < values; ++i) {
                // Starts at -1.0 so that the 0.0 expected below can only have been written by the
                // call.
                double companion = -1.0;
                // Takes position by reference and moves it on by one value, so values must be read
                // in order. With 4 values the three frames end at 2 + 3 * 12 = 38, the size of the
                // string.
                const int32 raw = sensor->ExtractRawValue(data, position, i, companion);
                EXPECT_EQ(uint32_t(raw), NivoraSim::GenericSensorSim::ValueAt(1000 + f, i)) << values << " " << f;
                EXPECT_LE(raw, 262143);
                EXPECT_EQ(companion, 0.0);
            }
        }
        EXPECT_EQ(size_t(position), bytes.size());
    }
}

// The generic class as it was before it knew frames in a row: every frame
// searched for and every value extracted and scaled on its own.
class SearchingGeneric : public SensorGeneric {
public:
    using SensorGeneric::SensorGeneric;
    // ConvertData itself is inherited, so the two classes differ only in what these three hooks
    // answer. Finding no frames in a row, no groups of three and no scale plan leaves just the
    // slow path, which serves as the reference.
    int32 FramesAt(const uint8*, int32, int32, int32) override { return 0; }
    bool FramesOfGroups3() override { return false; }
    bool PlanValueScale(int32, ValueScalePlan&) override { return false; }
};

TEST(SensorGeneric, FramesInARowConvertInBulkAsValueByValue)
{
    XJLogFileList logs;
    for (int values : {1, 2, 3, 7, 8}) {
        SCOPED_TRACE(values);
        SensorGeneric bulk(logs);
        SearchingGeneric single(logs);
        bulk.m_ValsPerFrame.store(values);
        single.m_ValsPerFrame.store(values);
        // Gives 900 frames for each layout, so the damage below, placed around frames 40, 300, 500
        // and 600, always lies inside the data.
        const std::vector<int32> raws =
            BulkScalingCheck::Values(1, {0, 1, 63, 64, 131071, 131072, 262143}, size_t(values) * 900, 5);
        EXPECT_EQ(BulkScalingCheck::ExpectPlansMatchScaling(bulk, values, raws), values);
        BulkScalingCheck::ExpectSameAsEachValue(bulk, single, 1, raws, values);

        // Damaged streams: a stray byte, broken markers (of a first and of a later group),
        // a frame cut short.
        std::vector<uint8> bytes = BulkScalingCheck::EncodeFrames(1, raws, values);
        // The padding is taken off first and put back after the damage, so that it stays at the
        // very end and is not counted as data.
        bytes.resize(bytes.size() - BulkScalingCheck::kPadding);
        // Lands after the first byte of frame 40 (counted from 0) and shifts everything behind it
        // by one. With 2 values per frame that is index 241, where frame 40 starts at 240.
        bytes.insert(bytes.begin() + 3 * values * 40 + 1, 0x41);
        // Because of the inserted byte this is the second byte of frame 300's first group: with 2
        // values, index 1802 was 1801 before, and the frame began at 1800.
        bytes[size_t(3 * values * 300 + 2)] ^= 0x40;
        // Hits the second byte of the second group from the start of frame 500. With one value per
        // frame that group is already frame 501.
        bytes[size_t(3 * values * 500 + 5)] ^= 0x40;
        // Removes the last byte of frame 599 and the first byte of frame 600, again because of the
        // shift by one, so the cut damages two neighbouring frames.
        bytes.erase(bytes.begin() + 3 * values * 600, bytes.begin() + 3 * values * 600 + 2);
        const size_t room = raws.size();
        std::vector<int32> rawBulk(room), rawSingle(room);
        std::vector<double> scaledBulk(room), scaledSingle(room);
        XJReadTimestamps stampsBulk, stampsSingle;
        // The start values differ, so the comparison below fails if neither call writes its count.
        int32 writtenBulk = -1, writtenSingle = -2;
        // The decoders get readable bytes behind the data, while count leaves them out.
        bytes.insert(bytes.end(), BulkScalingCheck::kPadding, 0);
        const int32 count = int32(bytes.size() - BulkScalingCheck::kPadding);
        const int32 usedBulk = bulk.ConvertData(bytes.data(), count, stampsBulk, rawBulk.data(), scaledBulk.data(),
                                                int32(room), &writtenBulk);
        const int32 usedSingle = single.ConvertData(bytes.data(), count, stampsSingle, rawSingle.data(),
                                                    scaledSingle.data(), int32(room), &writtenSingle);
        EXPECT_EQ(usedBulk, usedSingle);
        // An assertion rather than an expectation, since both counts are used as sizes below.
        ASSERT_EQ(writtenBulk, writtenSingle);
        // The damage must really have cost values; otherwise the test would compare two
        // undisturbed conversions.
        EXPECT_LT(writtenBulk, int32(room));
        rawBulk.resize(size_t(writtenBulk));
        rawSingle.resize(size_t(writtenSingle));
        EXPECT_EQ(rawBulk, rawSingle);
        // Compares the doubles bit by bit, so even a different sign of zero or a last-digit
        // rounding difference between bulk and single scaling would show.
        EXPECT_EQ(0, std::memcmp(scaledBulk.data(), scaledSingle.data(), sizeof(double) * size_t(writtenBulk)));
    }
}

// --- on a fake interface ------------------------------------------------

class GenericOnFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeHWInterface::ResetScript();
        // The maker must be in place before a test calls Open. The previous one is kept for
        // TearDown, as the setting is static and would otherwise reach later tests.
        m_Previous = ZKSensor::SetHWInterfaceMaker(kRS232, &CountingInterface::Make);
        m_Log = std::make_unique<LogCapture>(m_Logs);
        m_Sensor = MakeGeneric(&m_Logs);
    }

    void TearDown() override
    {
        // The sensor goes first: its deleter closes it, which has to end the interface while the
        // log capture and the list it writes to still exist. Only then can LiveCount be expected
        // to be 0.
        m_Sensor.reset();
        m_Log.reset();
        ZKSensor::SetHWInterfaceMaker(kRS232, m_Previous);
        FakeHWInterface::ResetScript();
        EXPECT_EQ(FakeHWInterface::LiveCount(), 0);
    }

    static ParamExchange OpenParams(const char* interfaceName = "RS232")
    {
        ParamExchange p;
        SetText(p, "IP_Interface", interfaceName);
        return p;
    }

    ERR_CODE OpenWith(int32 values)
    {
        ParamExchange p = OpenParams();
        p.SetParameter("IP_ValuesPerFrame", values, true);
        return m_Sensor->Open(p);
    }

    ERR_CODE UseDefaults(int32 values)
    {
        ParamExchange p = Command("Use_Defaults");
        p.SetParameter("IP_ValuesPerFrame", values, true);
        return m_Sensor->SensorCommand(p);
    }

    int32 ValuesPerFrame() { return Generic(m_Sensor).m_ValsPerFrame.load(); }
    // Null while no interface is open, since a dynamic_cast of null gives null. The pointer
    // belongs to the sensor and must not be kept across Close.
    CountingInterface* Interface() { return dynamic_cast<CountingInterface*>(m_Sensor->CmdHWDev()); }

    // Declared before the capture and the sensor, which both use it; members are destroyed in
    // reverse order, so it outlives them.
    XJLogFileList m_Logs;
    std::unique_ptr<LogCapture> m_Log;
    SensorPtr m_Sensor;
    ZKSensor::HWInterfaceMaker m_Previous = nullptr;
};

TEST_F(GenericOnFake, UseDefaultsSetsTheValuesPerFrameOrRefusesAndKeepsThem)
{
    struct Case {
        const char* name;
        std::function<void(ParamExchange&)> fill;
        ERR_CODE code;
        int32 after;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"4", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(4), true); }, 0, 4, ""},
        {"0", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(0), true); }, 0, 0, ""},
        {"32767", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(32767), true); }, 0, 32767, ""},
        {"absent", [](ParamExchange&) {}, 0, 2, ""},
        {"40000", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(40000), true); },
         ERR_WRONG_PARAMETER, 2, "Parameter 'IP_ValuesPerFrame' (40000) is out of range (0 - 32767)!"},
        {"-1", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(-1), true); }, ERR_WRONG_PARAMETER, 2,
         "Parameter 'IP_ValuesPerFrame' (-1) is out of range (0 - 32767)!"},
        {"text", [](ParamExchange& p) { SetText(p, "IP_ValuesPerFrame", "4"); }, ERR_WRONG_PARAMETER, 2,
         "Parameter 'IP_ValuesPerFrame' is not of type int32_t!"},
        // A refused command changes nothing, also where the refusal comes from the base class.
        {"base refuses",
         [](ParamExchange& p) {
             // This value is valid by itself. It must still not be kept when the base class
             // refuses the other parameter, so 2 has to remain and not 4.
             p.SetParameter("IP_ValuesPerFrame", int32_t(4), true);
             p.SetParameter("IP_ScaleErrorValues", int32_t(0), true);
         },
         ERR_WRONG_PARAMETER, 2, "Parameter 'IP_ScaleErrorValues' (0) is out of range (1 - 3)!"},
    };
    for (const Case& c : cases) {
        // Every row starts from 2, a value no row sets, so an "after" of 2 means that the command
        // left the setting alone. An absent parameter is accepted and does the same.
        ASSERT_EQ(UseDefaults(2), 0) << ErrorText(*m_Sensor);
        ParamExchange p = Command("Use_Defaults");
        c.fill(p);
        EXPECT_EQ(m_Sensor->SensorCommand(p), c.code) << c.name;
        EXPECT_EQ(ValuesPerFrame(), c.after) << c.name;
        EXPECT_EQ(m_Sensor->BytesPerFrameFromSensor(), 3 * c.after) << c.name;
        EXPECT_TRUE(Contains(ErrorText(*m_Sensor), c.text)) << c.name << ": " << ErrorText(*m_Sensor);
    }
}

TEST_F(GenericOnFake, UseDefaultsLogsTheChangeOnceAndMarksTheOutput)
{
    // Cleared first, so that the true below comes from the command.
    m_Sensor->m_OutputChanged.store(false);
    ASSERT_EQ(UseDefaults(4), 0);
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());
    EXPECT_TRUE(m_Sensor->m_SettingsChanged.load());
    EXPECT_EQ(m_Sensor->BytesPerFrameFromSensor(), 12);
    // The same value again: the change is not logged a second time, but the command still runs to
    // its end, hence one line for the change and two for "Leave".
    ASSERT_EQ(UseDefaults(4), 0);
    EXPECT_EQ(m_Log->Count("SensorGeneric::ApplySensorParams (Use_Defaults)"), 1) << m_Log->Text();
    EXPECT_EQ(m_Log->Count("m_ValsPerFrame= 4 (from IP_ValuesPerFrame)"), 1);
    EXPECT_EQ(m_Log->Count("Leave, returned ZKSensor::ApplySensorParams"), 2);
}

TEST_F(GenericOnFake, TheDescriptionNamesOneSignalPerValue)
{
    ParamExchange none;
    // With 0 values the call succeeds and describes no signal; it is not an error.
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(none), 0);
    EXPECT_EQ(IntParam(none, "IA_ValuesPerFrame"), 0);
    EXPECT_EQ(none.FindParameter("IA_Index1"), nullptr);

    ASSERT_EQ(UseDefaults(4), 0);
    ParamExchange info;
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(info), 0) << ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(info, "IA_ValuesPerFrame"), 4);
    EXPECT_EQ(IntParam(info, "IA_MaxValuesPerFrame"), 32767);
    for (int n = 1; n <= 4; ++n) {
        // Entry names count from 1 and the index inside the entry from 0, so IA_Index3 holds 2 and
        // IA_Raw_Name3 holds "Signal3 (raw)".
        auto name = [n](const char* prefix) { return Str(XJStringA::FormatS("%s%d", prefix, n)); };
        EXPECT_EQ(IntParam(info, name("IA_Index").c_str()), n - 1);
        EXPECT_EQ(StringParam(info, name("IA_Raw_Name").c_str()), "Signal" + std::to_string(n) + " (raw)");
        EXPECT_EQ(StringParam(info, name("IA_Scaled_Name").c_str()), "Signal" + std::to_string(n) + " (scaled)");
        EXPECT_EQ(StringParam(info, name("IA_Raw_Unit").c_str()), "");
        EXPECT_EQ(StringParam(info, name("IA_Scaled_Unit").c_str()), "");
        EXPECT_EQ(StringParam(info, name("IA_AdditionalInfo").c_str()), "");
        EXPECT_EQ(DoubleParam(info, name("IA_Raw_RangeMin").c_str()), 0.0);
        EXPECT_EQ(DoubleParam(info, name("IA_Raw_RangeMax").c_str()), 262143.0);
        EXPECT_EQ(DoubleParam(info, name("IA_Scaled_RangeMin").c_str()), 0.0);
        EXPECT_EQ(DoubleParam(info, name("IA_Scaled_RangeMax").c_str()), 262143.0);
    }
    // The entry after the last must be missing, which catches a loop that runs one too far.
    EXPECT_EQ(info.FindParameter("IA_Index5"), nullptr);
}

TEST_F(GenericOnFake, OpenTakesTheValuesPerFrameOrRefusesTheParameters)
{
    struct Case {
        const char* name;
        std::function<void(ParamExchange&)> fill;
        ERR_CODE code;
        int32 values;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"4", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(4), true); }, 0, 4, ""},
        {"absent", [](ParamExchange&) {}, 0, 0, ""},
        {"text", [](ParamExchange& p) { SetText(p, "IP_ValuesPerFrame", "4"); }, ERR_WRONG_PARAMETER, 0,
         "Parameter 'IP_ValuesPerFrame' is not of type int32_t!"},
        {"40000", [](ParamExchange& p) { p.SetParameter("IP_ValuesPerFrame", int32_t(40000), true); },
         ERR_WRONG_PARAMETER, 0, "Parameter 'IP_ValuesPerFrame' (40000) is out of range (0 - 32767)!"},
        {"TCP/IP",
         [](ParamExchange& p) {
             // The values per frame are taken before the interface is chosen, so this failed open
             // leaves 4, whereas a refused IP_ValuesPerFrame leaves 0.
             SetText(p, "IP_Interface", "TCP/IP");
             p.SetParameter("IP_ValuesPerFrame", int32_t(4), true);
         },
         ERR_INTERFACE_NOT_SUPPORTED, 4,
         "-10 (ERR_INTERFACE_NOT_SUPPORTED): ZKSensor::SelectHWInterface, Interface 'TCP/IP' is not supported for this "
         "sensor!"},
    };
    for (const Case& c : cases) {
        // 9 stands in no row, so the value found afterwards must come from Open. Unlike
        // Use_Defaults, an open without the parameter does not keep the old value but goes to 0.
        Generic(m_Sensor).m_ValsPerFrame.store(9);
        ParamExchange p = OpenParams();
        c.fill(p);
        EXPECT_EQ(m_Sensor->Open(p), c.code) << c.name << ": " << ErrorText(*m_Sensor);
        EXPECT_EQ(m_Sensor->IsSensorOpen(), c.code == 0) << c.name;
        EXPECT_EQ(m_Sensor->CmdHWDev() != nullptr, c.code == 0) << c.name;
        EXPECT_EQ(ValuesPerFrame(), c.values) << c.name;
        EXPECT_TRUE(Contains(ErrorText(*m_Sensor), c.text)) << c.name << ": " << ErrorText(*m_Sensor);
        // Closing has to succeed after a failed open too, and it makes the object ready for the
        // next row.
        EXPECT_EQ(m_Sensor->Close(), 0);
    }
}

TEST_F(GenericOnFake, ASecondOpenIsRefusedAndKeepsTheFrameLayout)
{
    ASSERT_EQ(OpenWith(4), 0) << ErrorText(*m_Sensor);
    // The refusal must come before the values per frame are reset or read; otherwise the running
    // transfer would decode its frames with a length of 2 or 0.
    EXPECT_EQ(OpenWith(2), ERR_ALREADY_OPEN);
    EXPECT_TRUE(m_Sensor->IsSensorOpen());
    EXPECT_EQ(ValuesPerFrame(), 4);
    EXPECT_EQ(m_Sensor->Close(), 0);
    // Every open starts from 0 again.
    ParamExchange p = OpenParams();
    ASSERT_EQ(m_Sensor->Open(p), 0);
    EXPECT_EQ(ValuesPerFrame(), 0);
}

TEST_F(GenericOnFake, DataWithoutValuesPerFrameCarryTheHintUntilUseDefaults)
{
    ParamExchange p = OpenParams();
    ASSERT_EQ(m_Sensor->Open(p), 0) << ErrorText(*m_Sensor);
    // Two frames of 4 values are 2 * 4 * 3 = 24 bytes, the number the error text below names as
    // discarded.
    ASSERT_TRUE(Interface()->Inject(Frames(0, 2, 4), 1.7e12));

    std::vector<int32> raw(64);
    std::vector<double> scaled(64);
    int32 read = -1;
    EXPECT_EQ(m_Sensor->TransferData(raw.data(), scaled.data(), 64, &read, nullptr), ERR_NO_SENSORDATA_AVAILABLE);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(ErrorText(*m_Sensor),
              std::string("-13 (ERR_NO_SENSORDATA_AVAILABLE): ZKSensor::CheckDataConvPossible, Sensor data at ring "
                          "buffer cannot be converted to values (discard 24 bytes). Propably Nivora needs some more "
                          "information from sensor. ") +
                  kHint);
    // The bytes are dropped and not kept for later, so the next transfer sees only frames 7 to 9
    // and none of the first two.
    EXPECT_EQ(Interface()->m_RingBuffer.BufferFilled(), 0);

    ASSERT_EQ(UseDefaults(4), 0) << ErrorText(*m_Sensor);
    ASSERT_TRUE(Interface()->Inject(Frames(7, 3, 4), 1.7e12 + 5.0));
    ASSERT_EQ(m_Sensor->TransferData(raw.data(), scaled.data(), 64, &read, nullptr), 0) << ErrorText(*m_Sensor);
    // Three frames of 4 values; value i of frame f lies at 4 * f + i in the output.
    ASSERT_EQ(read, 12);
    for (int f = 0; f < 3; ++f) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(uint32_t(raw[size_t(4 * f + i)]), NivoraSim::GenericSensorSim::ValueAt(7 + f, i));
            EXPECT_EQ(scaled[size_t(4 * f + i)], double(raw[size_t(4 * f + i)]));
        }
    }
}

TEST_F(GenericOnFake, ASelectionKeepsTheValuesItsDescriptionNames)
{
    ASSERT_EQ(OpenWith(3), 0) << ErrorText(*m_Sensor);
    ParamExchange select = Command("Update_TransferredData");
    select.SetParameter("IP_TransferMode", int32_t(1), true);
    // A 0 switches one value of the frame off. Indexes 0 and 2 are dropped out of three, which
    // leaves index 1.
    select.SetParameter("IP_UniqueIndex0", int32_t(0), true);
    select.SetParameter("IP_UniqueIndex2", int32_t(0), true);
    ASSERT_EQ(m_Sensor->SensorCommand(select), 0) << ErrorText(*m_Sensor);

    ParamExchange info = Command("Get_TransmittedDataInfo");
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0) << ErrorText(*m_Sensor);
    EXPECT_EQ(IntParam(info, "IA_ValuesPerFrame"), 1);
    // The number in the name counts the transferred values, while the content keeps the place in
    // the sensor's frame: the first value left is index 1, "Signal2".
    EXPECT_EQ(IntParam(info, "IA_Index1"), 1);
    EXPECT_EQ(StringParam(info, "IA_Raw_Name1"), "Signal2 (raw)");

    ASSERT_TRUE(Interface()->Inject(Frames(40, 3, 3), 1.7e12));
    std::vector<int32> raw(10, -1);
    int32 read = 0;
    ASSERT_EQ(m_Sensor->TransferData(raw.data(), nullptr, 10, &read, nullptr), 0) << ErrorText(*m_Sensor);
    // Nine values come in and three go out, one per frame. The decoder must still step over the
    // dropped values to stay on the frame limits.
    ASSERT_EQ(read, 3);
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(uint32_t(raw[size_t(f)]), NivoraSim::GenericSensorSim::ValueAt(40 + f, 1)) << f;
    }
}

TEST_F(GenericOnFake, GenericCommandsReadTheirAnswerByEndCharOrTimeOut)
{
    const std::string answer = "OK PING\r\nREST";
    FakeHWInterface::AddAnswer("PING\r\n", answer);
    // The length is given because the answer holds a zero byte, at which a plain C string would
    // end.
    FakeHWInterface::AddAnswer(std::string("BIN\r\n"), std::string("\x01\x00\xFF\x02\x03", 5));
    ASSERT_EQ(OpenWith(0), 0) << ErrorText(*m_Sensor);

    struct Case {
        const char* name;
        std::string command;
        std::function<void(ParamExchange&)> fill;
        ERR_CODE code;
        std::string complete;  // SA_CompleteAnswer; a parameter error ends the reading before there is one
        int32 left;            // bytes still in the ring buffer
        const char* text;
    };
    const std::vector<Case> cases = {
        {"end char", "PING\r\n",
         [](ParamExchange& p) {
             p.SetParameter("CP_SensorAnswerMode", int32_t(1), true);
             SetText(p, "CP_SensorAnswerEndChar", "\r\n");
         },
         0, "OK PING\r\n", 4, ""},
        {"end bytes", std::string("BIN\r\n"),
         [](ParamExchange& p) {
             p.SetParameter("CP_SensorAnswerMode", int32_t(1), true);
             // The end mark may be binary and hold a zero byte. It is found at bytes 2 and 3 of
             // the answer, so three bytes are taken and two stay.
             SetBytes(p, "CP_SensorAnswerEndChar", std::string("\x00\xFF", 2));
         },
         0, std::string("\x01\x00\xFF", 3), 2, ""},
        {"time-out", "PING\r\n",
         [](ParamExchange& p) {
             p.SetParameter("CP_SensorAnswerMode", int32_t(0), true);
             p.SetParameter("CP_SensorAnswerTimeout", 30.0, true);
         },
         0, answer, 0, ""},
        {"time-out by default", "PING\r\n",
         [](ParamExchange& p) { p.SetParameter("CP_SensorAnswerTimeout", 30.0, true); }, 0, answer, 0, ""},
        {"no end char", "PING\r\n", [](ParamExchange& p) { p.SetParameter("CP_SensorAnswerMode", int32_t(1), true); },
         ERR_NOT_FOUND, "<missing>", 13, "Parameter 'CP_SensorAnswerEndChar' is missing!"},
        {"mode 2", "PING\r\n", [](ParamExchange& p) { p.SetParameter("CP_SensorAnswerMode", int32_t(2), true); },
         ERR_WRONG_PARAMETER, "<missing>", 13, "Parameter 'CP_SensorAnswerMode' (2) is out of range (0 - 1)!"},
        {"end char never comes", "PING\r\n",
         [](ParamExchange& p) {
             p.SetParameter("CP_SensorAnswerMode", int32_t(1), true);
             SetText(p, "CP_SensorAnswerEndChar", "XYZ");
             // This case can only end by time-out, so a short one keeps the test quick. The bytes
             // already received stay in the buffer and the answer is empty.
             p.SetParameter("CP_SensorAnswerTimeout", 30.0, true);
         },
         ERR_TIMEOUT_READING_FROM_SENSOR, "", 13, "ZKSensor::OnReadAnswerError, Waiting for end char 'Cmd_Generic'"},
    };
    for (const Case& c : cases) {
        CountingInterface* hw = Interface();
        ASSERT_NE(hw, nullptr);
        // Taken before the command, as the same interface serves every row and its counts go on
        // growing.
        const int taken = hw->m_AnswersTaken.load();
        const size_t sent = hw->SentCommands().size();
        ParamExchange p = Command("Cmd_Generic");
        SetBytes(p, "SP_CmdStr", c.command);
        c.fill(p);
        EXPECT_EQ(m_Sensor->SensorCommand(p), c.code) << c.name << ": " << ErrorText(*m_Sensor);
        EXPECT_EQ(StringParam(p, "SA_CompleteAnswer"), c.complete) << c.name;
        // "OK PING\r\n" is 9 bytes and "REST" 4, so 4 stay after the end char and 13 when nothing
        // is taken. Rows that follow a leftover of 13 still expect 13 and not 26, so old bytes
        // must be gone before a new answer arrives.
        EXPECT_EQ(hw->m_RingBuffer.BufferFilled(), c.left) << c.name;
        EXPECT_TRUE(Contains(ErrorText(*m_Sensor), c.text)) << c.name << ": " << ErrorText(*m_Sensor);
        // Sent once, the answer taken once on every way out, the exchange over.
        ASSERT_EQ(hw->SentCommands().size(), sent + 1) << c.name;
        EXPECT_EQ(hw->SentCommands().back(), c.command) << c.name;
        // Also holds for the rows with a parameter error, which is found only after the command
        // has been sent; the answer must be marked as taken there too.
        EXPECT_EQ(hw->m_AnswersTaken.load(), taken + 1) << c.name;
        EXPECT_EQ(m_Sensor->m_SensorCommandDepth.load(), 0) << c.name;
    }
}

TEST_F(GenericOnFake, AGenericCommandWithoutTimeOutWaitsTheDriversHalfSecond)
{
    FakeHWInterface::AddAnswer("PING\r\n", "OK\r\n");
    ASSERT_EQ(OpenWith(0), 0) << ErrorText(*m_Sensor);
    struct Case {
        const char* name;
        double timeout;  // -1: none given
        double complete;
    };
    // The class default of 300 ms is raised to 500, but a time-out given by the caller is used as
    // it is, even when it is shorter, such as 150.
    for (const Case& c : {Case{"class default below 500 ms", -1.0, 500.0}, Case{"caller's", 150.0, 150.0}}) {
        ParamExchange p = Command("Cmd_Generic");
        SetText(p, "SP_CmdStr", "PING\r\n");
        p.SetParameter("CP_SensorAnswerMode", int32_t(1), true);
        SetText(p, "CP_SensorAnswerEndChar", "\r\n");
        p.SetParameter("CP_ShowTimeouts", int32_t(1), true);
        if (c.timeout >= 0.0) {
            p.SetParameter("CP_SensorAnswerTimeout", c.timeout, true);
        }
        ASSERT_EQ(m_Sensor->SensorCommand(p), 0) << c.name << ": " << ErrorText(*m_Sensor);
        EXPECT_EQ(DoubleParam(p, "CA_CompleteSensorAnswerTimeout"), c.complete) << c.name;
        const double rest = DoubleParam(p, "CA_RestSensorAnswerTimeout");
        // A missing entry reads as -12345.0 and fails here. The scripted answer ends the wait
        // early, so some time must be left.
        EXPECT_GT(rest, 0.0) << c.name;
        EXPECT_LE(rest, c.complete) << c.name;
        // The internal entry must not be left behind in the caller's parameters.
        EXPECT_EQ(p.FindParameter("CP_InternalSensorAnswerTimeout"), nullptr) << c.name;
    }
}

TEST_F(GenericOnFake, OtherSensorCommandsAreNotBuilt)
{
    ASSERT_EQ(OpenWith(2), 0) << ErrorText(*m_Sensor);
    ParamExchange p = Command("Get_Info");
    EXPECT_EQ(m_Sensor->SensorCommand(p), ERR_FUNCTION_NOT_SUPPORTED);
    EXPECT_EQ(ErrorText(*m_Sensor), "-1 (ERR_FUNCTION_NOT_SUPPORTED): ZKSensor::BuildCommand, This function is not "
                                    "supported for this sensor");
    // The refusal comes while the command is being built, so no byte may reach the interface.
    EXPECT_TRUE(Interface()->SentCommands().empty());
}

}  // namespace
