// The PRX4766 and PRX4536 without a device: the frame list, positions and
// time stamps of a selection, cached settings from answers (the PRX4536's
// doubled intensity flags), the sample rate, validity by signal, the real
// baud rate and the interfaces each twin takes.
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4536.h"
#include "Src/Sensors/Ascii/PRX4766/SensorPRX4766.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using T = SensorPRX4766Twin;

std::unique_ptr<T> MakeTwin(XJLogFileList& logs, bool prx4766)
{
    if (prx4766) {
        return std::unique_ptr<T>(new SensorPRX4766(logs));
    }
    return std::unique_ptr<T>(new SensorPRX4536(logs));
}

// Lists the signal numbers by position up to the first negative one. The bound on j is needed for
// a frame that fills all positions and so has no end mark.
std::vector<int32> FrameOf(const T& s)
{
    std::vector<int32> list;
    for (int32 j = 0; j < T::kMaxOutputs && s.SignalOfPosition(j) >= 0; ++j) {
        list.push_back(s.SignalOfPosition(j));
    }
    return list;
}

// Sets the selection without any answer from a sensor: the bits and the changed mark go in first,
// then the frame list is worked out from them. Bits are replaced, not added.
void SelectOn(T& s, uint32 flags)
{
    s.m_Output.store(flags);
    s.m_OutputChanged.store(true);
    s.CalcTransmittedData();
}

// The error message is cleared ahead of the call, so a text found afterwards belongs to this
// command and not to an earlier one on the same sensor.
ERR_CODE ApplyOn(T& s, ParamExchange& p, const char* command)
{
    p.SetParameter("S_Command", XJStringA(command), true);
    s.m_SensorErrorMsg.Clear();
    return s.ApplySensorParams(p);
}

}  // namespace

TEST(PRX4766Twins, FrameOrderPositionsAndTimeStamps)
{
    XJLogFileList logs;
    const uint32 pick = T::oDistance1 | T::oAddIntensity | T::oAddTimestampLo | T::oAddTimestampHi;
    struct Case {
        bool prx4766;
        uint32 flags;
        std::vector<int32> frame;
    };
    // Eleven bits for the PRX4766 and nine for the PRX4536, matching the eleven and nine signals
    // in the full frames below. The next bit up is the model's video bit.
    const uint32 all4766 = 0x7FF;
    const uint32 all4536 = 0x1FF;
    // The frame order is the model's own and does not follow the bit order: the same four flags
    // give 5, 6, 1, 0 on one twin and 1, 0, 5, 6 on the other.
    const Case kCases[] = {
        {true, pick, {5, 6, 1, 0}},
        {false, pick, {1, 0, 5, 6}},
        {true, all4766, {2, 4, 5, 6, 3, 7, 8, 1, 0, 9, 10}},
        {false, all4536, {2, 8, 1, 0, 4, 5, 6, 3, 7}},
        // The video signal is no frame value.
        {true, (1u << 11) | T::oDistance1, {0}},
        {false, (1u << 9) | T::oDistance1, {0}},
    };
    for (const Case& c : kCases) {
        std::unique_ptr<T> s = MakeTwin(logs, c.prx4766);
        SelectOn(*s, c.flags);
        EXPECT_EQ(FrameOf(*s), c.frame) << c.prx4766 << " " << std::hex << c.flags;
    }

    std::unique_ptr<T> s = MakeTwin(logs, true);
    // The frame is 5, 6, 1, 0. Signal 0 therefore sits at position 3 and signal 1 at position 2,
    // while signal 2 is not selected, which the last of the position checks expects as -1.
    SelectOn(*s, pick);
    EXPECT_EQ(s->SensorTimestampKind(), 2);
    EXPECT_EQ(s->FirstOutputOfKind0(), 3);
    EXPECT_EQ(s->FirstOutputNotOfKind0(), 0);
    EXPECT_EQ(s->FirstOutputOfKind1(), 2);
    EXPECT_EQ(s->FirstOutputOfKind2(), -1);
    // High 1 and low 500: 65.536 ms + 0.5 ms.
    s->m_TimestampHelper.m_FrameSensorTimestamp = 0.0;
    s->ExtractSensorTimestamp(0, 500);
    s->ExtractSensorTimestamp(1, 1);
    // Position 3 is the distance. Its raw value must leave the time stamp as it is.
    s->ExtractSensorTimestamp(3, 98232);
    EXPECT_NEAR(s->m_TimestampHelper.m_FrameSensorTimestamp, 66.036, 1e-9);
    // Low and high part together count 2^32 us before they wrap, which is 4294967.296 ms. With the
    // low part alone it is 2^16 us, or 65.536 ms, as checked next.
    EXPECT_NEAR(s->SensorTimestampPeriod(), 4294967.296, 1e-6);
    SelectOn(*s, T::oAddTimestampLo | T::oDistance1);
    // The kind tells which parts are in the frame: 2 for both, 3 for the low part only, 4 for the
    // high part only.
    EXPECT_EQ(s->SensorTimestampKind(), 3);
    EXPECT_NEAR(s->SensorTimestampPeriod(), 65.536, 1e-9);
    SelectOn(*s, T::oAddTimestampHi);
    EXPECT_EQ(s->SensorTimestampKind(), 4);

    // The video bit is the model's: bit 11 or bit 9.
    SelectOn(*s, 1u << 11);
    EXPECT_EQ(s->VideoSignalCount(), 1);
    EXPECT_STREQ(s->VideoSignalAnswerName(0), "SA_VideoRaw");
    std::unique_ptr<T> twin = MakeTwin(logs, false);
    // Bit 11 has no meaning for the PRX4536, so the same flags that gave one video signal above
    // give none here.
    SelectOn(*twin, 1u << 11);
    EXPECT_EQ(twin->VideoSignalCount(), 0);
    SelectOn(*twin, 1u << 9);
    EXPECT_EQ(twin->VideoSignalCount(), 1);
}

TEST(PRX4766Twins, ValuesAreCheckedAndScaledBySignal)
{
    XJLogFileList logs;
    struct Case {
        int32 signal;
        int32 raw;
        bool valid4766;
        bool valid4536;
        double scaled;
    };
    // The limits are tested on both sides. Distance ends at 230604 on the PRX4766, while the
    // PRX4536 still takes 230605. Intensity ends at 1023, which is 100 percent. Signal 2 is scaled
    // by 1/10 and must not be 0. Signal 4 is not scaled, but its accepted span is wider on the
    // PRX4766, which takes 250 and 10000.
    const Case kCases[] = {
        {0, 98232, true, true, 0.0},
        {0, 230604, true, true, (230604 - 98232) * 10.0 / 65536.0},
        {0, 230605, false, true, (230605 - 98232) * 10.0 / 65536.0},
        {0, 262001, false, false, (262001 - 98232) * 10.0 / 65536.0},
        {1, 1023, true, true, 100.0},
        {1, 1024, false, false, 1024 / 1023.0 * 100.0},
        {2, 0, false, false, 0.0},
        {2, 33333, true, true, 3333.3},
        {2, 40000, true, false, 4000.0},
        {4, 250, true, false, 250.0},
        {4, 7500, true, true, 7500.0},
        {4, 10000, true, false, 10000.0},
        {5, 65535, true, true, 0.065535},
        {6, 65536, false, false, 65536.0 * 65536.0 / 1e6},
        {8, 262143, true, true, 511.0},
        {3, 262143, true, true, 262143.0},
        {3, 262144, false, false, 262144.0},
    };
    for (bool prx4766 : {true, false}) {
        std::unique_ptr<T> s = MakeTwin(logs, prx4766);
        s->m_Range.store(10.0);
        for (const Case& c : kCases) {
            // Puts the signal straight at position 0, without a selection; the position is what
            // both calls below are given.
            s->selectedData[0].store(c.signal);
            EXPECT_EQ(s->IsValidValue(c.raw, 0, 0.0), prx4766 ? c.valid4766 : c.valid4536)
                << prx4766 << " signal " << c.signal << " raw " << c.raw;
            // Scaling does not depend on validity: intensity 1024 is refused above and still
            // scales to about 100.1.
            EXPECT_NEAR(s->ScaleOutputValue(c.raw, 0), c.scaled, 1e-9) << c.signal << " " << c.raw;
        }
        // Only distance values are error values; their numbers 1, 2 and 7 are plain -1e10.
        s->m_DataOutInterface.store(1);
        s->selectedData[0].store(0);
        // The error codes start right behind 262072: 262073 is the first one, and 262072 itself is
        // not an error.
        EXPECT_TRUE(s->IsRawErrorValue(262073, 0));
        EXPECT_TRUE(s->IsRawErrorValue(262143, 0));
        EXPECT_FALSE(s->IsRawErrorValue(262072, 0));
        // The number is the raw value less 262072 and is subtracted from -1e10: 262075 gives 3 and
        // so -10000000003, 262082 gives 10.
        EXPECT_EQ(s->ErrorValue(262075, 0, 0), -10000000003.0);
        EXPECT_EQ(s->ErrorValue(262082, 0, 0), -10000000010.0);
        // Numbers 1, 2, 7 and 11 carry no detail. The first three have no text in the sensor's
        // error list either, which ends at 10.
        for (int32 raw : {262073, 262074, 262079, 262083}) {
            EXPECT_EQ(s->ErrorValue(raw, 0, 0), -1e10) << raw;
        }
        // The same raw value as above, now as an intensity, to show that the signal decides and
        // not the number alone.
        s->selectedData[0].store(1);
        EXPECT_FALSE(s->IsRawErrorValue(262073, 0));
        // Without a range the distance is its raw value.
        s->m_Range.store(0.0);
        s->selectedData[0].store(0);
        EXPECT_EQ(s->ScaleOutputValue(12345, 0), 12345.0);
    }
}

TEST(PRX4766Twins, SampleRateFollowsSyncTriggerAndVideo)
{
    XJLogFileList logs;
    struct Case {
        int32 sync;
        int32 trigger;
        bool video;
        double rate;
    };
    // A measuring rate of 2.0 gives 2000 values per second. Sync mode 5, the one sent as
    // MASTER_ALT, halves it to 1000, and mode 4 leaves it. Sync modes 1, 3 and -1, a trigger mode
    // other than 0, or a selected video signal give 0.
    const Case kCases[] = {
        {0, 0, false, 2000.0}, {4, 0, false, 2000.0}, {5, 0, false, 1000.0}, {1, 0, false, 0.0}, {3, 0, false, 0.0},
        {-1, 0, false, 0.0},   {0, 3, false, 0.0},    {0, -1, false, 0.0},   {0, 0, true, 0.0},
    };
    for (bool prx4766 : {true, false}) {
        std::unique_ptr<T> s = MakeTwin(logs, prx4766);
        s->m_MeasRate.store(2.0);
        for (const Case& c : kCases) {
            s->m_SyncMode.store(c.sync);
            s->m_TriggerMode.store(c.trigger);
            // The video bit is taken from the model, because bit 11 on one twin and bit 9 on the
            // other mean the same thing.
            SelectOn(*s, T::oDistance1 | (c.video ? s->Model().videoBit : 0u));
            EXPECT_EQ(s->CalcSamplerate(), c.rate) << c.sync << " " << c.trigger << " " << c.video;
        }
    }
}

// One sensor goes through all steps, and each builds on what the step before left in the cache, so
// the blocks cannot be reordered or run alone. The log is captured from before the sensor is made.
TEST(PRX4766Twins, AnswersChangeTheCachedSettings)
{
    XJLogFileList logs;
    LogCapture log(logs);
    std::unique_ptr<T> s = MakeTwin(logs, false);
    // All parameters: the RS-422 output is on (a serial link), the selection follows.
    s->m_InterfaceType = 1;
    ParamExchange all;
    all.SetParameter("SA_SyncMode", int32_t(5), true);
    all.SetParameter("SA_TriggerSource", int32_t(3), true);
    all.SetParameter("SA_OutputRS422", int32_t(1), true);
    all.SetParameter("SA_OutputDistance1_RS422", int32_t(1), true);
    all.SetParameter("SA_OutputAdditionalIntensity_RS422", int32_t(0), true);
    all.SetParameter("SA_OutputAdditionalIntensity1_RS422", int32_t(1), true);
    ASSERT_EQ(ApplyOn(*s, all, "Get_AllParameters"), 0) << s->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(s->m_SyncMode.load(), 5);
    EXPECT_EQ(s->m_TriggerMode.load(), 3);
    EXPECT_EQ(s->m_DataOutInterface.load(), 1);
    // Trigger source 3 switches the arriving mode away from continuous; a later step sets the
    // source to 0 and checks the way back.
    EXPECT_EQ(s->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    // The two intensity flags disagree here, 0 and 1, and the bit ends up set: in this answer the
    // flag with the digit decides.
    EXPECT_EQ(s->OutputFlags(), uint32(T::oDistance1 | T::oAddIntensity));
    EXPECT_EQ(FrameOf(*s), (std::vector<int32>{1, 0}));
    EXPECT_TRUE(log.Contains("intenstiy1= 1 (from SA_OutputAdditionalIntensity1_RS422)"));

    // Only the first intensity flag, as 0: the bit set before stays.
    ParamExchange again;
    again.SetParameter("SA_OutputRS422", int32_t(1), true);
    again.SetParameter("SA_OutputAdditionalIntensity_RS422", int32_t(0), true);
    ASSERT_EQ(ApplyOn(*s, again, "Get_AllParameters"), 0);
    EXPECT_TRUE(s->OutputFlags() & T::oAddIntensity);

    // The output information of the PRX4536 names it INTENSITY1.
    ParamExchange info;
    info.SetParameter("SA_OutputDistance1_RS422", int32_t(1), true);
    info.SetParameter("SA_OutputAdditionalIntensity1_RS422", int32_t(0), true);
    ASSERT_EQ(ApplyOn(*s, info, "Get_OutputInfo_RS422"), 0);
    EXPECT_FALSE(s->OutputFlags() & T::oAddIntensity);

    // A set command keeps only the outputs it named.
    ParamExchange set;
    set.SetParameter("SP_OutputAdditionalShutterTime_RS422", int32_t(1), true);
    ASSERT_EQ(ApplyOn(*s, set, "Set_Output_RS422"), 0);
    // Equality, not a bit test: the distance bit set in the first step has to be gone, since the
    // command did not name it.
    EXPECT_EQ(s->OutputFlags(), uint32(T::oAddShutter));
    // The changed selection is also reported back in the parameters of the command itself.
    EXPECT_EQ(set.FindParameter("CP_SensorDataChanged")->GetInt(), 1);

    // A refused value stops before the base's settings.
    ParamExchange bad;
    bad.SetParameter("SA_SyncMode", int32_t(6), true);
    EXPECT_EQ(ApplyOn(*s, bad, "Get_SyncMode"), -18);
    // Still 5 from the first step, so the refused 6 never reached the cache.
    EXPECT_EQ(s->m_SyncMode.load(), 5);

    // RS-422 off: the selection goes, each bit logged.
    ParamExchange off;
    off.SetParameter("SA_OutputRS422", int32_t(0), true);
    ASSERT_EQ(ApplyOn(*s, off, "Get_AllParameters"), 0);
    EXPECT_EQ(s->OutputFlags(), 0u);
    EXPECT_TRUE(FrameOf(*s).empty());
    // The shutter bit was the one left by the set command two steps earlier, so its clearing has
    // to appear in the log.
    EXPECT_TRUE(log.Contains("m_Output.oAddShutter= 0, set m_OutputChanged to true"));

    // With another output active, a set command changes no bit.
    ParamExchange ignored;
    ignored.SetParameter("SP_OutputDistance1_RS422", int32_t(1), true);
    ASSERT_EQ(ApplyOn(*s, ignored, "Set_Output_RS422"), 0);
    // RS-422 was switched off in the step before, so naming the distance for that output must not
    // select it.
    EXPECT_EQ(s->OutputFlags(), 0u);

    // The trigger source back to none: continuous again.
    ParamExchange trigger;
    trigger.SetParameter("SP_TriggerSource", int32_t(0), true);
    ASSERT_EQ(ApplyOn(*s, trigger, "Set_TriggerSource"), 0);
    EXPECT_EQ(s->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::Continuous));

    // An answer without the RS-422 flag keeps the interface, -25 pending.
    for (const char* command : {"Get_DataOutInterface", "Get_AllParameters"}) {
        // Set again for both commands, because the steps above switched RS-422 off; only from 1
        // can the check below show that the value was kept.
        s->m_DataOutInterface.store(1);
        ParamExchange lacking;
        lacking.SetParameter("SA_SyncMode", int32_t(5), true);
        EXPECT_EQ(ApplyOn(*s, lacking, command), -25) << command;
        EXPECT_EQ(s->m_DataOutInterface.load(), 1) << command;
        EXPECT_NE(s->m_SensorErrorMsg.GetText().Find("Parameter 'SA_OutputRS422' is missing!"), -1) << command;
    }
}

TEST(PRX4766Twins, IdentityInterfacesAndBaudRate)
{
    XJLogFileList logs;
    SensorPRX4766 a(logs);
    SensorPRX4536 b(logs);
    EXPECT_EQ(a.SensorType(), 58);
    EXPECT_EQ(b.SensorType(), 51);
    EXPECT_STREQ(a.SensorBrowserName(), "PRX4766\r\nPRX474\r\nPRX457");
    EXPECT_STREQ(b.SensorBrowserName(), "PRX4536\r\nPRX450");
    // Kind 0 is not asked for; its turn is used for 13, so the loop covers 1 to 13. Neither twin
    // may take 13, and kind 3 is where they differ.
    for (int32 kind = 0; kind <= 12; ++kind) {
        const bool serial = kind == 1 || kind == 2 || kind == 6 || kind == 8 || kind == 10 || kind == 11 || kind == 12;
        EXPECT_EQ(a.IsInterfaceSupported(kind == 0 ? 13 : kind), serial || kind == 3) << kind;
        EXPECT_EQ(b.IsInterfaceSupported(kind == 0 ? 13 : kind), serial) << kind;
    }
    // 4 MBd is 90 MHz / 22 on the sensor; the others round as usual.
    EXPECT_DOUBLE_EQ(a.RealSensorBaudrate(4000000), 9e7 / 22.0);
    EXPECT_DOUBLE_EQ(b.RealSensorBaudrate(4000000), 9e7 / 22.0);
    // 9e7 / 921600 is about 97.66 and goes up to 98; 691200 below gives about 130.2 and goes down
    // to 130, and 3000000 divides evenly by 30.
    EXPECT_DOUBLE_EQ(a.RealSensorBaudrate(921600), 9e7 / 98.0);
    EXPECT_DOUBLE_EQ(a.RealSensorBaudrate(3000000), 9e7 / 30.0);
    EXPECT_DOUBLE_EQ(a.RealSensorBaudrate(691200), 9e7 / 130.0);

    ParamExchange pa;
    ParamExchange pb;
    ASSERT_EQ(a.GetSensorProperties(pa), 0);
    ASSERT_EQ(b.GetSensorProperties(pb), 0);
    ErrorMsgNoError ignored;
    // The list is what the model names, one interface per line. That TCPIP stands here does not
    // mean it opens: the API test expects -10 for it.
    EXPECT_STREQ(pa.ExtractParameterStr("CA_SupportedInterfaces", ignored).c_str(), "RS422\r\nTCPIP");
    EXPECT_STREQ(pb.ExtractParameterStr("CA_SupportedInterfaces", ignored).c_str(), "RS422");
    EXPECT_EQ(pa.FindParameter("CA_MaximumDatarate")->GetDouble(), 10000.0);
    EXPECT_EQ(pb.FindParameter("CA_MaximumDatarate")->GetDouble(), 7500.0);
    EXPECT_EQ(pb.FindParameter("CA_SupportedInterfaceTCPIP")->GetInt(), 0);

    ParamExchange state;
    ASSERT_EQ(a.GetSensorStateDescription(state), 0);
    const XJStringA text = state.ExtractParameterStr("SA_SensorStateDescription", ignored);
    // Comparing with 0 demands that the text begins with this line, not merely that it contains
    // it.
    EXPECT_EQ(std::string(text.c_str()).find("0x00000001: Peak starts before ROI:|active\r\n"), 0u);
    // The LED status takes two bits, so its mask covers 0x00030000, and its four names stand in
    // the order of the values 0 to 3.
    EXPECT_NE(std::string(text.c_str()).find("\r\n0x00030000: LED Status:off|green|red|yellow\r\n0x00040000: Reserved"),
              std::string::npos);
    EXPECT_NE(std::string(text.c_str()).find("\r\n0x80000000: Reserved"), std::string::npos);
    // Starts at 1 because the last line has no line end behind it. The loop steps over both
    // characters of a line end, so none is counted twice.
    int lines = 1;
    for (const char* p = text.c_str(); (p = std::strstr(p, "\r\n")) != nullptr; p += 2) {
        ++lines;
    }
    // One less than the 32 bits of the state word, since the two LED bits share a line.
    EXPECT_EQ(lines, 31);
}
