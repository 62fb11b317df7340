// The bus sensor's settings, function codes, code transfer, measurement
// requests, configuration parameters and detection against a simulated bus
// sensor: what goes over the line, in which order, and what comes back.
#include "ZKbusTestSupport.h"

#include "Src/Sensors/Bus/Blocks/ValueConfBlock.h"
#include "Support/LogCapture.h"

#include "Base/XJExactTime.h"
#include "Support/SanitizerSkip.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace ZKbusTest;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The writes and reads after the last ClearRequests, as "<service> <block>:<index>+<length> <data>".
std::vector<std::string> Exchanges(const Sim& sim)
{
    std::vector<std::string> out;
    for (const Sim::Request& r : sim.Requests()) {
        std::string text = Describe(r);
        if (r.service == Sim::Service::Write || r.service == Sim::Service::WritePage) {
            text += " " + HexOf(r.data);
        }
        out.push_back(text);
    }
    return out;
}

Sim::Fault FaultOn(Sim::Service service, int block, Sim::FaultKind kind, uint8 fc = 0, int count = 1)
{
    Sim::Fault f;
    f.service = service;
    f.block = block;
    f.kind = kind;
    f.functionCode = fc;
    f.count = count;
    return f;
}

class BusSettings : public BusOnPty {
protected:
    void OpenMeasuring()
    {
        Start(MeasuringSensor());
        ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
        m_Sim.ClearRequests();
    }
};

TEST_F(BusSettings, TheMeasuringRateIsWrittenUnderTheFlashLockAndReadBack)
{
    OpenMeasuring();
    ParamExchange p = Command("Set_Samplerate");
    p.SetParameter("SP_Measrate", 3.0, true);
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);
    const std::vector<std::string> expected = {
        "write b0:2+1 01", "write 60:16+6 15 16 05 00 55 55", "read 60:16+6",
        "write b0:2+1 00", "write 60:16+6 15 16 05 00 55 55",
    };
    EXPECT_EQ(expected, Exchanges(m_Sim));
    ASSERT_EQ(5u, m_Sim.Requests().size());
    EXPECT_EQ("68 0F 0F 68 7E 01 4C 30 33 5F 60 10 06 15 16 05 00 55 55 DD 16", HexOf(m_Sim.Requests()[1].raw));
    ParamExchange::Entry* rate = p.FindParameter("SA_Measrate", ParamExchange::DOUBLE);
    ASSERT_NE(rate, nullptr);
    EXPECT_NEAR(3.0, rate->GetDouble(), 1e-6);

    m_Sim.ClearRequests();
    ParamExchange zero = Command("Set_Samplerate");
    zero.SetParameter("SP_Measrate", 0.0, true);
    ASSERT_EQ(0, Run(zero)) << ErrorText(*m_Sensor);
    EXPECT_EQ("write 60:16+6 FF FF FF FF FF FF", Exchanges(m_Sim)[1]);

    // A read-back that gets no answer still ends unlocked.
    m_Sim.ClearRequests();
    m_Sim.AddFault(FaultOn(Sim::Service::Read, 0x60, Sim::FaultKind::Silent));
    SimAnswerMargin(*m_Sensor, false);
    ParamExchange lost = Command("Set_Samplerate");
    lost.SetParameter("SP_Measrate", 10.0, true);
    EXPECT_EQ(ERR_TIMEOUT_READING_FROM_SENSOR, Run(lost));
    EXPECT_EQ("write b0:2+1 00", Exchanges(m_Sim).back());
}

TEST_F(BusSettings, AveragingTypeMustBeOfferedAndARoundedNumberIsUndone)
{
    OpenMeasuring();
    ParamExchange unknown = Command("Set_Averaging");
    unknown.SetParameter("SP_AveragingType", int32_t(7), true);
    unknown.SetParameter("SP_AveragingValue", int32_t(4), true);
    EXPECT_EQ(ERR_FUNCTION_NOT_SUPPORTED, Run(unknown));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("Desired averaging type not supported by sensor"));
    EXPECT_TRUE(m_Sim.RequestsOf(Sim::Service::Write).empty());
    m_Sensor->m_SensorErrorMsg.Clear();

    // The sensor keeps 5 for any number written.
    m_Sim.SetRounded(0x60, 1, 12, {0x05, 0x00, 0x00, 0x00});
    ParamExchange rounded = Command("Set_Averaging");
    rounded.SetParameter("SP_AveragingType", int32_t(2), true);
    rounded.SetParameter("SP_AveragingValue", int32_t(7), true);
    EXPECT_EQ(ERR_FUNCTION_NOT_SUPPORTED, Run(rounded));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("Parameter SP_AveragingValue was rejected by sensor"));
    const std::vector<std::string> expected = {
        "write 60:8+2 02 00", "write b0:2+1 01", "write 60:12+4 07 00 00 00",
        "read 60:12+4",       "write b0:2+1 00", "write 60:12+4 01 00 00 00",
    };
    EXPECT_EQ(expected, Exchanges(m_Sim));
}

TEST_F(BusSettings, AnUnnegotiatedBaudRateThatTimesOutIsTakenAsSwitched)
{
    OpenMeasuring();
    // The answer at the old rate is lost: its wait ends by the time-out.
    SimAnswerMargin(*m_Sensor, false);
    m_Sim.SetBaudrateSwitch(Sim::BaudrateSwitch::BeforeAnswer);
    ParamExchange p = Command("Set_Baudrate");
    p.SetParameter("SP_SensorBaudrate", int32_t(921600), true);
    p.SetParameter("SP_Negotiate", int32_t(0), true);
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);
    EXPECT_EQ(921600, IntParam(p, "SA_SensorBaudrate"));
    EXPECT_EQ(921600, m_Sim.DriverLineRate());
    ParamExchange status = Command("FDL_Status");
    status.SetParameter("SP_SensorAddress", int32_t(126), true);
    EXPECT_EQ(0, Run(status)) << ErrorText(*m_Sensor);

    // A sensor that stays silent too: still success, the port at the new
    // rate, and nothing else sent to confirm it.
    m_Sim.AddFault(FaultOn(Sim::Service::Write, 0x60, Sim::FaultKind::Silent));
    const size_t statuses = m_Sim.RequestsOf(Sim::Service::FdlStatus).size();
    ParamExchange silent = Command("Set_Baudrate");
    silent.SetParameter("SP_SensorBaudrate", int32_t(460800), true);
    silent.SetParameter("SP_Negotiate", int32_t(0), true);
    EXPECT_EQ(0, Run(silent)) << ErrorText(*m_Sensor);
    EXPECT_EQ(460800, IntParam(silent, "SA_SensorBaudrate"));
    EXPECT_EQ(460800, m_Sim.DriverLineRate());
    EXPECT_EQ(statuses, m_Sim.RequestsOf(Sim::Service::FdlStatus).size());
}

TEST_F(BusSettings, ANegotiatedBaudRateUsesTheRateTheSensorAccepted)
{
    OpenMeasuring();
    // The sensor rounds every rate to 230400 and takes it at the reset.
    m_Sim.SetRounded(0x60, 1, 4, {0x00, 0x84, 0x03, 0x00});
    ParamExchange p = Command("Set_Baudrate");
    p.SetParameter("SP_SensorBaudrate", int32_t(256000), true);
    p.SetParameter("SP_Store", int32_t(0), true);
    ASSERT_EQ(0, Run(p)) << ErrorText(*m_Sensor);
    EXPECT_EQ(230400, IntParam(p, "SA_SensorBaudrate"));
    EXPECT_EQ(230400, m_Sim.DriverLineRate());
    EXPECT_EQ(230400, m_Sim.LineRate());
    EXPECT_EQ("write b0:1+1 08", Exchanges(m_Sim).back());
}

TEST_F(BusSettings, WaitCodesOfTheAnswerAreWaitedForWithinTheTimeout)
{
    NIVORA_SKIP_TIMING_UNDER_SANITIZER();
    OpenMeasuring();
    // The maximum down time is longer than the time left: the rest is slept, then -8.
    ParamExchange answer;
    answer.SetParameter("SA_FunctionCode", int32_t(11), true);
    double timeout = 500.0;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(ERR_TIMEOUT_READING_FROM_SENSOR, m_Sensor->ProcessFunctionCodes(answer, &timeout));
    EXPECT_GE(MsSince(start), 450.0);
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("maxDownTime (2000.000 ms) exceeded timeout (500.000 ms)"))
        << ErrorText(*m_Sensor);
    EXPECT_EQ(0.0, timeout);
    EXPECT_EQ(nullptr, answer.FindParameter("SA_FunctionCode"));
    m_Sensor->m_SensorErrorMsg.Clear();

    // The same through a command: a write answered 0Bh.
    m_Sim.AddFault(FaultOn(Sim::Service::Write, 0x60, Sim::FaultKind::FunctionCode, 0x0B));
    SimAnswerMargin(*m_Sensor, false);
    ParamExchange trigger = Command("Set_Trigger");
    trigger.SetParameter("SP_TrgMode", int32_t(1), true);
    trigger.SetParameter("CP_SensorAnswerTimeout", 500.0, true);
    start = Clock::now();
    EXPECT_EQ(ERR_TIMEOUT_READING_FROM_SENSOR, Run(trigger));
    const double took = MsSince(start);
    EXPECT_GT(took, 400.0);
    EXPECT_LT(took, 5000.0);
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("maxDownTime (2000.000 ms) exceeded timeout ("));
    m_Sensor->m_SensorErrorMsg.Clear();

    // The busy flag with CP_IgnoreBusyFlag returns at once.
    ParamExchange busy;
    busy.SetParameter("SA_FunctionCode", int32_t(10), true);
    busy.SetParameter("CP_IgnoreBusyFlag", int32_t(1), true);
    m_Sim.ClearRequests();
    EXPECT_EQ(0, m_Sensor->ProcessFunctionCodes(busy, nullptr));
    EXPECT_TRUE(m_Sim.Requests().empty());
}

TEST_F(BusSettings, FunctionCommandsFollowTheFunctionBlockVersion)
{
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    img::Function v1;
    v1.version = 1;
    blocks[7].bytes = img::FunctionImage(v1);
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    ParamExchange firmware = Command("Process_Function");
    firmware.SetParameter("SP_CommandIndex", int32_t(4), true);
    EXPECT_EQ(ERR_FUNCTION_NOT_SUPPORTED, Run(firmware));
    EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find("Sensor does not support ResetFirmware"));
    EXPECT_TRUE(m_Sim.Requests().empty());
    m_Sensor->m_SensorErrorMsg.Clear();
    ParamExchange boot = Command("Process_Function");
    boot.SetParameter("SP_CommandIndex", int32_t(2), true);
    ASSERT_EQ(0, Run(boot)) << ErrorText(*m_Sensor);
    EXPECT_EQ(std::vector<std::string>{"write b0:1+1 02"}, Exchanges(m_Sim));
    EXPECT_TRUE(m_Sensor->m_IsInBootloader);
}

TEST_F(BusSettings, CodeIsBurnedWithRetriesAndReadBackFromItsAddress)
{
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    blocks.push_back({0xF8, 1, img::Bytes(4, 0)});
    blocks.push_back({0xF0, 1, img::Bytes(4, 0)});
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    m_Sim.ClearRequests();
    m_Sim.AddFault(FaultOn(Sim::Service::Write, 0xF8, Sim::FaultKind::Silent, 0, 3));
    SimAnswerMargin(*m_Sensor, false);
    ParamExchange burn = Command("Code_Burn");
    SetBytes(burn, "SP_BurnData", std::vector<uint8>(16, 0x3C));
    burn.SetParameter("SP_BlockLength", int32_t(16), true);
    burn.SetParameter("SP_RetryCount", int32_t(2), true);
    EXPECT_EQ(ERR_TIMEOUT_READING_FROM_SENSOR, Run(burn));
    EXPECT_EQ(3u, m_Sim.RequestsOf(Sim::Service::Write).size());
    m_Sensor->m_SensorErrorMsg.Clear();
    SimAnswerMargin(*m_Sensor, true);

    m_Sim.ClearRequests();
    ASSERT_EQ(0, [&] {
        ParamExchange start = Command("Start_Code_Read");
        start.SetParameter("SP_StartAddress", int32_t(0x1000), true);
        return Run(start);
    }()) << ErrorText(*m_Sensor);
    ParamExchange read = Command("Code_Read");
    read.SetParameter("SP_BlockLength", int32_t(8), true);
    ASSERT_EQ(0, Run(read)) << ErrorText(*m_Sensor);
    const std::vector<std::string> expected = {"write f0:0+4 00 10 00 00", "read f0:0+12"};
    EXPECT_EQ(expected, Exchanges(m_Sim));
    EXPECT_EQ(0x1000, IntParam(read, "SA_Address"));
    const ParamExchange::Entry* data = read.FindParameter("SA_ReadData", ParamExchange::STRING);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(8, data->m_StringValue.GetLength());
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Sim::CodeByte(0x1000u + uint32_t(i)), uint8(data->m_StringValue.GetAt(i))) << i;
    }
    ParamExchange tooLong = Command("Code_Read");
    tooLong.SetParameter("SP_BlockLength", int32_t(252), true);
    EXPECT_EQ(ERR_WRONG_PARAMETER, Run(tooLong));
}

TEST_F(BusSettings, MeasureRequestsWaitForHalfABlockAfterThePreviousOne)
{
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    img::ValueConf hundred;
    hundred.valuesPerArray = 100;
    hundred.entries = {img::ValueEntry{0x20, 0, 1, 0, 0, 0}};
    blocks[6].bytes = img::ValueConfImage(hundred);
    LogCapture& capture = CaptureLogs();
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    auto measure = [&](double before, double max) {
        ParamExchange p = Command("Get_Measure");
        p.SetParameter("CP_SleepBeforeSensorCommand", before, true);
        p.SetParameter("CP_MaxSleepTime", max, true);
        return Run(p);
    };
    // The first request after block reads may wait for the serial reader's
    // last read; the two after it follow each other at once.
    ASSERT_EQ(0, measure(-1.0, 100.0)) << ErrorText(*m_Sensor);
    ASSERT_EQ(0, measure(-1.0, 100.0)) << ErrorText(*m_Sensor);
    const size_t before = capture.Text().size();
    m_Sim.ClearRequests();
    // The wait is 30 ms (100 frames x 0.5 x 1 ms - 20) less the time since the previous request.
    const double previous = m_Sensor->m_LastMeasureTime;
    const double since = GetSystemTimeMs(true) - previous;
    ASSERT_EQ(0, measure(-1.0, 100.0)) << ErrorText(*m_Sensor);
    const double sinceAfter = GetSystemTimeMs(true) - previous;
    ASSERT_EQ(1u, m_Sim.Requests().size());
    EXPECT_EQ("10 7E 01 4C CB 16", HexOf(m_Sim.Requests()[0].raw));
    // Whether it slept or a loaded machine had already used up the 30 ms,
    // the request never left earlier.
    EXPECT_GE(sinceAfter, 29.0);
    const std::string text = capture.Text().substr(before);
    const size_t because = text.find(" ms because of CP_SleepBeforeSensorCommand");
    if (because != std::string::npos) {
        const size_t at = text.rfind("Sleep ", because);
        ASSERT_NE(std::string::npos, at);
        const int slept = std::atoi(text.c_str() + at + 6);
        EXPECT_GT(slept, 0);
        EXPECT_LE(slept, 30);
        EXPECT_LE(slept, 30.0 - since + 1.0);
    }

    // 10 frames a block: 10 x 0.5 - 20 is below 0, no wait at all.
    const uint8 tenFrames = 10;
    m_Sensor->m_ValueConfBlock->SetFixData(&tenFrames, 6, 1);
    img::ValueConf ten = hundred;
    ten.valuesPerArray = 10;
    m_Sim.SetBlock(0x70, 1, img::ValueConfImage(ten));
    const size_t later = capture.Text().size();
    ASSERT_EQ(0, measure(-1.0, 100.0)) << ErrorText(*m_Sensor);
    ASSERT_EQ(0, measure(-1.0, 100.0)) << ErrorText(*m_Sensor);
    EXPECT_EQ(std::string::npos, capture.Text().substr(later).find("because of CP_SleepBeforeSensorCommand"));

    m_Sim.ClearRequests();
    EXPECT_EQ(ERR_WRONG_PARAMETER, measure(200.0, 100.0));
    EXPECT_TRUE(m_Sim.Requests().empty());
}

TEST_F(BusSettings, ConfigurationParametersOfTheCallersDescription)
{
    std::vector<img::MapBlock> blocks = MeasuringSensor();
    blocks.push_back({0xA0, 1, img::Bytes(32, 0)});
    Start(blocks);
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);

    ParamExchange wide = Command("Set_ConfigDescription");
    wide.SetParameter("IP_ConfigDescription", XJStringA("1\tA\tuint8\t0\t1\t\t160\t1\t0\t1\textra\n"), true);
    EXPECT_EQ(ERR_WRONG_PARAMETER, Run(wide));
    EXPECT_NE(std::string::npos,
              ErrorText(*m_Sensor).find("Parameter IP_ConfigDescription[0] must consist of 10 rows!"));
    m_Sensor->m_SensorErrorMsg.Clear();

    ParamExchange description = Command("Set_ConfigDescription");
    description.SetParameter("IP_ConfigDescription",
                             XJStringA("1\tTriple\tuint16\t0\t65535\t\t160\t1\t0\t3\r\n"
                                       "2\tMask\tbit\t0\t255\t\t160\t1\t6\t1\r\n"
                                       "3\tBig\tuint64\t0\t0\t\t160\t1\t8\t1\n"),
                             true);
    ASSERT_EQ(0, Run(description)) << ErrorText(*m_Sensor);
    ASSERT_EQ(3u, m_Sensor->m_ConfigParameters.size());

    // A refused description changes nothing.
    ParamExchange refused = Command("Set_ConfigDescription");
    refused.SetParameter("IP_ConfigDescription",
                         XJStringA("9\tX\tuint8\t0\t1\t\t160\t1\t0\t1\n12a\tY\tuint8\t0\t1\t\t"
                                   "160\t1\t1\t1\n"),
                         true);
    EXPECT_EQ(ERR_WRONG_PARAMETER, Run(refused));
    EXPECT_NE(std::string::npos,
              ErrorText(*m_Sensor).find("Parameter IP_ConfigDescription[1] has invalid ParameterID!"));
    m_Sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(3u, m_Sensor->m_ConfigParameters.size());

    struct Case {
        const char* name;
        const char* value;
        ERR_CODE code;
        const char* readBack;
    };
    const Case cases[] = {
        {"Triple", "1 2 3", 0, "1 2 3"},
        {"Triple", "1 2", ERR_WRONG_PARAMETER, nullptr},
        {"Triple", "1 2 70000", ERR_WRONG_PARAMETER, nullptr},
        {"Mask", "0x1F", 0, "0x1f"},
        {"Mask", "31", 0, "0x1f"},
        {"Big", "18446744073709551615", 0, "18446744073709551615"},
    };
    for (const Case& c : cases) {
        ParamExchange set = Command("Set_ConfigParameter");
        set.SetParameter("SP_ParameterName", XJStringA(c.name), true);
        set.SetParameter("SP_Value", XJStringA(c.value), true);
        EXPECT_EQ(c.code, Run(set)) << c.name << " " << c.value << ": " << ErrorText(*m_Sensor);
        if (c.code != 0) {
            EXPECT_NE(std::string::npos, ErrorText(*m_Sensor).find(std::string("Parameter '") + c.value +
                                                                   "' cannot be converted to destination type"));
            m_Sensor->m_SensorErrorMsg.Clear();
            continue;
        }
        ParamExchange get = Command("Get_ConfigParameter");
        get.SetParameter("SP_ParameterName", XJStringA(c.name), true);
        ASSERT_EQ(0, Run(get)) << ErrorText(*m_Sensor);
        EXPECT_EQ(c.readBack, StringParam(get, "SA_Value")) << c.name;
    }
    const std::vector<uint8> stored = m_Sim.Block(0xA0, 1);
    ASSERT_GE(stored.size(), 10u);
    EXPECT_EQ((std::vector<uint8>{1, 0, 2, 0, 3, 0, 0x1F, 0, 0xFF, 0xFF}),
              std::vector<uint8>(stored.begin(), stored.begin() + 10));

    ParamExchange listing = Command("Get_ConfigDescription");
    ASSERT_EQ(0, Run(listing)) << ErrorText(*m_Sensor);
    EXPECT_NE(std::string::npos, StringParam(listing, "SA_ConfigDescription").find("Mask          \t      \tbit    "))
        << StringParam(listing, "SA_ConfigDescription");
}

TEST_F(BusSettings, DetectionTakesTheAddressTheStationNamesAndFindsABootloader)
{
    Start(MeasuringSensor());
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    // The station at 5 answers a status request to 126 with its own address.
    m_Sim.SetAddress(5);
    m_Sim.SetStatusSource(5);
    ParamExchange found;
    ASSERT_EQ(0, m_Sensor->DetectSensor(found, false, nullptr)) << ErrorText(*m_Sensor);
    EXPECT_EQ(5, IntParam(found, "IP_SensorAddress"));
    EXPECT_EQ(5, m_Sensor->m_SensorAddress);
    EXPECT_EQ("ZKbus sim", StringParam(found, "SA_ControllerName"));

    // A sensor in its bootloader answers from the bootloader block.
    m_Sensor.reset();
    m_Sim.Kill();
    m_Sim.RemoveBlock(0x10, 1);
    img::Bootloader boot;
    boot.blocks = {0xF2};
    m_Sim.SetBlock(0xF2, 1, img::BootloaderImage(boot));
    m_Sim.SetStatusSource(-1);
    m_Sim.SetAddress(126);
    Start({});
    ASSERT_EQ(0, Open(true)) << ErrorText(*m_Sensor);
    EXPECT_TRUE(m_Sensor->m_IsInBootloader);
    ParamExchange version = Command("Get_FirmwareVersion");
    ASSERT_EQ(0, Run(version)) << ErrorText(*m_Sensor);
    EXPECT_EQ("1.0A", StringParam(version, "CA_FirmwareVersion"));
    EXPECT_EQ("FW", StringParam(version, "CA_ShortVersion"));

    ParamExchange properties = Command("Get_SensorProperties");
    ASSERT_EQ(0, Run(properties)) << ErrorText(*m_Sensor);
    EXPECT_EQ("115200\r\n921600\r\n460800\r\n256000\r\n230400\r\n9600",
              StringParam(properties, "CA_SupportedBaudrates"));
    EXPECT_EQ("RS485", StringParam(properties, "CA_SupportedInterfaces"));
}

}  // namespace
