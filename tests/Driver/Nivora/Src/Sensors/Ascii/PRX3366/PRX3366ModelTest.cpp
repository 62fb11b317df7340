// The PRX3366 without a device: cached settings from command parameters and
// answers, the computation and statistic tables, the frame list, scaling,
// validity and error values, time stamps, sample rate and properties.
#include "Src/Core/TimestampFrameClock.h"
#include "Src/Sensors/Ascii/PRX3366/SensorPRX3366.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"
#include "Support/LogCapture.h"

#include "Base/XJRingBuffer.h"
#include "Src/Finder/UDPSensorBrowser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

using S = SensorPRX3366;

}  // namespace

// Drives a SensorPRX3366 with no device attached: a test stores cached members or passes in a
// ParamExchange holding the answers a sensor would send, then reads back flags, tables, the frame
// list, converted values or logged text. Select and Apply are the two ways in, Frame the common
// way out. m_DataOutInterface is shared by many of the tests, with 1 for RS-422 and 2 for
// Ethernet, and it decides which answers count and how a raw value converts, so it has to be
// stored before the call under test. Each test gets a fresh sensor from SetUp.
class PRX3366Model : public ::testing::Test {
protected:
    // Raises the change mark and runs CalcTransmittedData once, so that a test starts from a frame
    // list built for the initial selection.
    void SetUp() override
    {
        m_Sensor.reset(new SensorPRX3366(m_Logs));
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
    }

    // Runs one command through ApplySensorParams. The old error text is cleared first, so what a
    // failing assertion prints belongs to this command. The exchange is passed by reference
    // because the sensor also writes results into it, such as CP_SensorDataChanged, which tests
    // read back afterwards.
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }

    // Collects the signal numbers in transmission order. A negative signal marks the end of the
    // list, and kOutputCount bounds the loop when every position is taken.
    std::vector<int32> Frame() const
    {
        std::vector<int32> list;
        for (int32 j = 0; j < S::kOutputCount && m_Sensor->SignalOfPosition(j) >= 0; ++j) {
            list.push_back(m_Sensor->SignalOfPosition(j));
        }
        return list;
    }

    // Replaces the whole flag word but only the first statistic entry; marks set on other entries
    // survive the call. The stores and the change mark come before CalcTransmittedData because the
    // frame list is derived from them.
    void Select(uint32 flags, bool min = false, bool peak = false, bool max = false)
    {
        m_Sensor->m_Output.store(flags);
        m_Sensor->m_Statistic[0][S::StatMin].store(min);
        m_Sensor->m_Statistic[0][S::StatPeak].store(peak);
        m_Sensor->m_Statistic[0][S::StatMax].store(max);
        m_Sensor->m_OutputChanged.store(true);
        m_Sensor->CalcTransmittedData();
    }

    // A statistic-table answer naming the given signals.
    static void StatisticTable(ParamExchange& p, const std::vector<const char*>& names)
    {
        p.SetParameter("SA_StatisticSignalTable", XJStringA("table"), true);
        p.SetParameter("SA_StatisticSignalEntries", int32_t(names.size()), true);
        for (size_t k = 0; k < names.size(); ++k) {
            p.SetParameter(XJStringA::FormatS("SA_StatisticSignalName%d", int(k + 1)).c_str(), XJStringA(names[k]),
                           true);
            p.SetParameter(XJStringA::FormatS("SA_StatisticSignalIndex%d", int(k + 1)).c_str(), int32_t(0), true);
        }
    }

    // The default "<missing>" makes an absent parameter differ from one that is present but empty
    // when the text is compared.
    XJStringA Text(ParamExchange& p, const char* name)
    {
        ErrorMsgNoError ignored;
        return p.ExtractParameterStr(name, XJStringA("<missing>"), ignored);
    }

    // The order of these members matters: m_Log is initialised from m_Logs, and the sensor, built
    // on m_Logs in SetUp, is destroyed first because it is declared last.
    XJLogFileList m_Logs;
    LogCapture m_Log{m_Logs};
    std::unique_ptr<SensorPRX3366> m_Sensor;
};

// The expected lists show that the order belongs to the frame and not to the selection: shutter
// time (18) leads the distance (0), and the statistic values 38, 39 and 40 for MIN, PEAK and MAX
// close the list.
TEST_F(PRX3366Model, FrameListFollowsTheSelection)
{
    struct Case {
        uint32 flags;
        bool min, peak, max;
        std::vector<int32> list;
    };
    // The single time stamp is left out here and has its own case below, where it appears as
    // signal 21 in place of the 23 and 22 of the high and low words.
    const uint32 all = S::oDistance1 | S::oAddIntensity | S::oAddShutter | S::oAddCounter | S::oAddMeasrate |
                       S::oAddTimestampLo | S::oAddTimestampHi | S::oAddState | S::oDistanceUnlin | S::oAddTemperature |
                       S::oTrgEventCounter | S::oTrgValueCounter;
    const Case kCases[] = {
        {S::oAddShutter | S::oDistance1, false, false, false, {18, 0}},
        {S::oAddShutter | S::oDistance1 | S::oDistanceUnlin | S::oAddIntensity, false, false, false, {18, 14, 4, 0}},
        // Intensity and the unlinearised value come only with the distance.
        {S::oAddIntensity | S::oDistanceUnlin | S::oAddCounter, false, false, false, {19}},
        {all, false, false, false, {18, 20, 23, 22, 19, 24, 14, 4, 0, 26, 27, 25}},
        {all, true, true, true, {18, 20, 23, 22, 19, 24, 14, 4, 0, 26, 27, 25, 38, 39, 40}},
        {S::oAddTimestamp | S::oDistance1, true, false, true, {21, 0, 38, 40}},
        // Video is no value of the list.
        {S::oVideo, false, false, false, {}},
    };
    for (const Case& c : kCases) {
        Select(c.flags, c.min, c.peak, c.max);
        EXPECT_EQ(Frame(), c.list) << std::hex << c.flags;
    }
    // Statistic entries beyond the first never enter the frame.
    m_Sensor->m_Statistic[1][S::StatMin].store(true);
    // Select leaves entry 1 alone, so the mark stored just before is still set when the list is
    // built, and the result must hold the distance alone.
    Select(S::oDistance1);
    EXPECT_EQ(Frame(), (std::vector<int32>{0}));
}

TEST_F(PRX3366Model, OutputAnswersSetTheFlagsOfTheActiveInterfaceOnly)
{
    m_Sensor->m_DataOutInterface.store(1);
    ParamExchange p;
    p.SetParameter("SA_OutputAdditionalShutterTime_RS422", int32_t(1), true);
    p.SetParameter("SA_OutputDistance1_RS422", int32_t(1), true);
    p.SetParameter("SA_OutputVideoRaw_RS422", int32_t(0), true);
    ASSERT_EQ(Apply(p, "Get_Output_RS422"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddShutter | S::oDistance1));
    EXPECT_EQ(Frame(), (std::vector<int32>{18, 0}));
    // The command has rebuilt the frame list itself, so the change mark is already down and no
    // CalcTransmittedData call is needed before Frame.
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load());

    // Read over Ethernet, an RS-422 answer changes nothing.
    m_Sensor->m_DataOutInterface.store(2);
    ParamExchange q;
    q.SetParameter("SA_OutputAdditionalShutterTime_RS422", int32_t(0), true);
    q.SetParameter("SA_OutputAdditionalCounter_RS422", int32_t(1), true);
    // An answer for the other interface is no error: the command returns 0, and neither the
    // cleared shutter time nor the newly set counter reaches the flag word.
    ASSERT_EQ(Apply(q, "Get_Output_RS422"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddShutter | S::oDistance1));

    // The Ethernet answer has the single time stamp.
    ParamExchange e;
    // The distance is not named in this answer and keeps its flag, so an answer changes just the
    // flags it carries: the stamp is added, the shutter time goes, the distance stays.
    e.SetParameter("SA_OutputAdditionalTimestamp_ETH", int32_t(1), true);
    e.SetParameter("SA_OutputAdditionalShutterTime_ETH", int32_t(0), true);
    ASSERT_EQ(Apply(e, "Get_OutputInfo_ETH"), 0);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddTimestamp | S::oDistance1));
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 1);

    // A flag out of 0..1 is refused and keeps the word.
    ParamExchange bad;
    bad.SetParameter("SA_OutputDistance1_ETH", int32_t(2), true);
    // -18 is the code for a value outside its range; the tests for SyncMode, ComputationID and
    // IP_SearchProtocol meet it too.
    EXPECT_EQ(Apply(bad, "Get_Output_ETH"), -18);
    EXPECT_EQ(m_Sensor->OutputFlags(), uint32(S::oAddTimestamp | S::oDistance1));
}

TEST_F(PRX3366Model, SyncAndTriggerDecideTheSampleRate)
{
    LogCapture& log = m_Log;
    // The measuring rate is held in kHz and the sample rate in Hz, so 10.0 has to come out as
    // 10000.0.
    m_Sensor->m_MeasRate.store(10.0);
    m_Sensor->m_SyncMode.store(0);
    m_Sensor->m_TriggerMode.store(0);
    ParamExchange p;
    p.SetParameter("SA_SyncMode", int32_t(4), true);
    ASSERT_EQ(Apply(p, "Get_SyncMode"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 4);
    EXPECT_TRUE(log.Contains("m_SyncMode= 4 (from SA_SyncMode)")) << log.Text();
    EXPECT_DOUBLE_EQ(m_Sensor->m_Samplerate.load(), 10000.0);

    // Out of range: refused, the member and the rate stay.
    ParamExchange bad;
    bad.SetParameter("SA_SyncMode", int32_t(6), true);
    EXPECT_EQ(Apply(bad, "Get_SyncMode"), -18);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 4);

    // A software trigger: single-triggered frames, no rate.
    ParamExchange t;
    // A Set command is judged by its SP_ parameter, whereas the Get command above took the SA_
    // answer. Both end in the same cached members.
    t.SetParameter("SP_TriggerSource", int32_t(3), true);
    ASSERT_EQ(Apply(t, "Set_TriggerSource"), 0);
    EXPECT_EQ(m_Sensor->m_TriggerMode.load(), 3);
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    ErrorMsgNoError ignored;
    // The mark is written into the exchange that carried the command, telling the caller that the
    // data description has to be read again.
    EXPECT_EQ(t.ExtractParameterInt("CP_SensorDataChanged", ignored), 1);
    // The sync mode is still 4, which gave 10000 Hz a moment ago, so the drop to 0 comes from the
    // trigger alone.
    EXPECT_EQ(m_Sensor->m_Samplerate.load(), 0.0);

    struct Case {
        int32 sync;
        int32 trigger;
        double hz;
    };
    // A rate is known just for sync modes 0, 4 and 5 without a trigger, and mode 5 halves it: 10.0
    // kHz gives 5000 Hz. Any trigger mode in the table overrides the sync mode, as {5, 2} shows,
    // and the unset mode -1 also gives 0.
    const Case kCases[] = {{0, 0, 10000.0}, {4, 0, 10000.0}, {5, 0, 5000.0}, {1, 0, 0.0}, {2, 0, 0.0},
                           {3, 0, 0.0},     {0, 1, 0.0},     {5, 2, 0.0},    {-1, 0, 0.0}};
    for (const Case& c : kCases) {
        m_Sensor->m_SyncMode.store(c.sync);
        m_Sensor->m_TriggerMode.store(c.trigger);
        EXPECT_DOUBLE_EQ(m_Sensor->CalcSamplerate(), c.hz) << c.sync << " " << c.trigger;
    }
}

TEST_F(PRX3366Model, AllParametersFillTablesAndSelection)
{
    // Not connected through either data output: the tables are filled, the
    // selection is cleared and no value is described.
    m_Sensor->m_DataOutInterface.store(1);
    // Distance, MIN and PEAK are switched on beforehand so that the cleared selection checked
    // below is an effect of the command and not the initial state.
    Select(S::oDistance1, true, true, false);
    ParamExchange p;
    p.SetParameter("SA_SyncMode", int32_t(0), true);
    p.SetParameter("SA_OutputRS422", int32_t(1), true);
    p.SetParameter("SA_OutputEthernet", int32_t(0), true);
    p.SetParameter("SA_TriggerSource", int32_t(0), true);
    StatisticTable(p, {"DIST1"});
    // The distance flag is sent for RS-422, yet the command moves the interface from 1 to 0, so
    // the flag finds no active interface and OutputFlags ends at 0.
    p.SetParameter("SA_OutputDistance1_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(p, "Get_AllParameters"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 0);
    // One name from the sensor becomes three selectable names, formed by adding _MIN, _PEAK and
    // _MAX.
    EXPECT_EQ(m_Sensor->m_StatisticTable[0][S::StatMin].name, "DIST1_MIN");
    EXPECT_EQ(m_Sensor->m_StatisticTable[0][S::StatPeak].name, "DIST1_PEAK");
    EXPECT_EQ(m_Sensor->m_StatisticTable[0][S::StatMax].name, "DIST1_MAX");
    EXPECT_EQ(m_Sensor->OutputFlags(), 0u);
    EXPECT_FALSE(m_Sensor->StatisticFlag(0, S::StatMin));
    EXPECT_TRUE(Frame().empty());
    ParamExchange info;
    ASSERT_EQ(m_Sensor->GetTransmittedDataInfo(info), 0);
    ErrorMsgNoError ignored;
    EXPECT_EQ(info.ExtractParameterInt("IA_ValuesPerFrame", ignored), 0);

    // On RS-422 the selection DIST1_MIN DIST1_MAX takes MIN and MAX of
    // entry 1 and drops PEAK.
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->m_Statistic[0][S::StatPeak].store(true);
    ParamExchange out;
    out.SetParameter("SA_OutputDistance1_RS422", int32_t(1), true);
    out.SetParameter("SA_OutputStatistic_RS422", XJStringA("DIST1_MIN DIST1_MAX"), true);
    ASSERT_EQ(Apply(out, "Get_Output_RS422"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(m_Sensor->StatisticFlag(0, S::StatMin));
    EXPECT_FALSE(m_Sensor->StatisticFlag(0, S::StatPeak));
    EXPECT_TRUE(m_Sensor->StatisticFlag(0, S::StatMax));
    EXPECT_EQ(Frame(), (std::vector<int32>{0, 38, 40}));
    // Statistic signals start at 38 and take three numbers per entry: 40 is 38 + 2, the MAX of the
    // first entry, and 41 opens the second. The brackets stay empty for an entry without a name.
    // Signal 27 lies below the calculated values, which begin at 28, and has no table name.
    EXPECT_EQ(m_Sensor->TableValueName(40), "Stat1 (DIST1_MAX)");
    EXPECT_EQ(m_Sensor->TableValueName(41), "Stat2 ()");
    EXPECT_EQ(m_Sensor->TableValueName(28), "Calc_1 ()");
    EXPECT_EQ(m_Sensor->TableValueName(27), "");
}

TEST_F(PRX3366Model, SelectionNamesMapOntoTheTables)
{
    ParamExchange t;
    StatisticTable(t, {"DIST1"});
    // The tables and selections are applied here by direct calls, not through Apply, so error
    // texts pile up unless the test clears them itself.
    ASSERT_EQ(m_Sensor->ApplyStatisticSignalTable(t, 0), 0);
    const XJStringA location("test");

    ParamExchange sel;
    sel.SetParameter("SP_Stat", XJStringA("DIST1_PEAK"), true);
    ASSERT_EQ(m_Sensor->ApplyOutputSignal(sel, location, "SP_Calc", "SP_Stat"), 0);
    EXPECT_TRUE(m_Sensor->StatisticFlag(0, S::StatPeak));
    // Unlike a complete command, ApplyOutputSignal leaves the change mark up; the next call is
    // checked against this state.
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());

    // A name of no entry: -15, nothing changes, the change mark goes.
    ParamExchange unknown;
    // The known name stands first on purpose: MIN must stay off although it was found before
    // DIST2_MIN failed, which shows that a selection is taken as a whole or not at all.
    unknown.SetParameter("SP_Stat", XJStringA("DIST1_MIN DIST2_MIN"), true);
    EXPECT_EQ(m_Sensor->ApplyOutputSignal(unknown, location, "SP_Calc", "SP_Stat"), -15);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str())
                  .find("Parameter value DIST2_MIN is not found in calculation or statistic list"),
              std::string::npos)
        << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_FALSE(m_Sensor->StatisticFlag(0, S::StatMin));
    EXPECT_TRUE(m_Sensor->StatisticFlag(0, S::StatPeak));
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load());

    // Empty lists clear every flag that was set.
    m_Sensor->m_SensorErrorMsg.Clear();
    // The calculation flag is stored directly, without a computation entry behind it, since
    // clearing must not depend on the name table.
    m_Sensor->m_Calculation[4].store(true);
    // Neither SP_Calc nor SP_Stat is present, and the missing parameters count as empty lists, not
    // as an error.
    ParamExchange empty;
    ASSERT_EQ(m_Sensor->ApplyOutputSignal(empty, location, "SP_Calc", "SP_Stat"), 0);
    EXPECT_FALSE(m_Sensor->StatisticFlag(0, S::StatPeak));
    EXPECT_FALSE(m_Sensor->CalculationFlag(4));

    // A list of the wrong type is an error.
    ParamExchange wrong;
    wrong.SetParameter("SP_Calc", int32_t(1), true);
    EXPECT_NE(m_Sensor->ApplyOutputSignal(wrong, location, "SP_Calc", "SP_Stat"), 0);
}

TEST_F(PRX3366Model, StatisticTableKeepsAtMostTenEntries)
{
    LogCapture& log = m_Log;
    // Eleven names are one more than the table holds, so S10 lands in the last slot, index 9, and
    // S11 is dropped with a log message while the call still returns 0.
    std::vector<const char*> names = {"S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11"};
    ParamExchange p;
    StatisticTable(p, names);
    ASSERT_EQ(m_Sensor->ApplyStatisticSignalTable(p, 0), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_StatisticTable[9][S::StatMax].name, "S10_MAX");
    EXPECT_TRUE(m_Sensor->m_StatisticTable[9][S::StatMax].valid);
    EXPECT_EQ(m_Sensor->m_StatisticTable[9][S::StatMax].index, 0);
    EXPECT_TRUE(log.Contains("SA_StatisticSignalEntries= 11, only the first 10 statistic signals are kept"));
    // Every name the sensor sent beyond the tenth is unknown to a selection.
    ParamExchange sel;
    sel.SetParameter("SP_Stat", XJStringA("S11_MIN"), true);
    EXPECT_EQ(m_Sensor->ApplyOutputSignal(sel, XJStringA("test"), "SP_Calc", "SP_Stat"), -15);

    // A read that named one signal keeps the table; one without refills it.
    ParamExchange one;
    StatisticTable(one, {"DIST1"});
    // The answer carries a full table with DIST1, but the SP_StatisticSignal in the same exchange
    // marks it as a read of one signal, so S1 stays in the first slot.
    one.SetParameter("SP_StatisticSignal", int32_t(0), true);
    m_Sensor->m_SensorErrorMsg.Clear();
    ASSERT_EQ(Apply(one, "Get_StatisticSignal"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_StatisticTable[0][S::StatMin].name, "S1_MIN");
    ParamExchange all;
    StatisticTable(all, {"DIST1"});
    ASSERT_EQ(Apply(all, "Get_StatisticSignal"), 0);
    EXPECT_EQ(m_Sensor->m_StatisticTable[0][S::StatMin].name, "DIST1_MIN");
    // The refill also resets what it does not name: the second slot held S2 until now and goes
    // back to invalid with index -1.
    EXPECT_FALSE(m_Sensor->m_StatisticTable[1][S::StatMin].valid);
    EXPECT_EQ(m_Sensor->m_StatisticTable[1][S::StatMin].index, -1);

    // An index of the wrong type stops the update.
    ParamExchange broken;
    StatisticTable(broken, {"DIST1"});
    // This overwrites the integer index that StatisticTable stored under the same name with a
    // text.
    broken.SetParameter("SA_StatisticSignalIndex1", XJStringA("x"), true);
    EXPECT_NE(m_Sensor->ApplyStatisticSignalTable(broken, 0), 0);
}

TEST_F(PRX3366Model, ComputationTableEntries)
{
    // The sensor numbers computations from 1 and the table from 0, so ID 3 addresses slot 2. The
    // slot is filled first so that its clearing by operation 1 is visible.
    m_Sensor->m_ComputationTable[2].valid = true;
    m_Sensor->m_ComputationTable[2].name = "C3";
    ParamExchange p;
    p.SetParameter("SP_ComputationID", int32_t(3), true);
    p.SetParameter("SP_ComputationOperation", int32_t(1), true);
    ASSERT_EQ(Apply(p, "Set_Computation"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_FALSE(m_Sensor->m_ComputationTable[2].valid);
    EXPECT_TRUE(m_Sensor->m_ComputationTable[2].name.IsEmpty());
    ErrorMsgNoError ignored;
    EXPECT_EQ(p.ExtractParameterInt("CP_SensorDataChanged", ignored), 1);

    m_Sensor->m_SensorErrorMsg.Clear();
    ParamExchange eleven;
    eleven.SetParameter("SP_ComputationID", int32_t(11), true);
    eleven.SetParameter("SP_ComputationOperation", int32_t(1), true);
    // The second argument goes with the kind of parameters: 1 is used here with the SP_ values of
    // a command, 2 below with the SA_ table of an answer. ID 11 exceeds the ten slots.
    EXPECT_EQ(m_Sensor->ApplyComputationTable(eleven, 1), -18);

    // Operations 4..6 leave an entry; a read without the table does nothing.
    m_Sensor->m_SensorErrorMsg.Clear();
    m_Sensor->m_ComputationTable[0].valid = true;
    ParamExchange keep;
    keep.SetParameter("SA_ComputationTable", XJStringA("t"), true);
    keep.SetParameter("SA_ComputationEntries", int32_t(1), true);
    keep.SetParameter("SA_ComputationID1", int32_t(1), true);
    keep.SetParameter("SA_ComputationOperation1", int32_t(5), true);
    ASSERT_EQ(m_Sensor->ApplyComputationTable(keep, 2), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_TRUE(m_Sensor->m_ComputationTable[0].valid);
    ParamExchange missing;
    // The table is announced but SA_ComputationEntries is absent, which gives -25, the code for a
    // missing parameter.
    missing.SetParameter("SA_ComputationTable", XJStringA("t"), true);
    EXPECT_EQ(m_Sensor->ApplyComputationTable(missing, 2), -25);
}

// Stores a signal number directly at output index 0, so each conversion can be checked without
// building a frame that contains the signal.
TEST_F(PRX3366Model, ValuesScaleAndErrorCodesPerInterface)
{
    m_Sensor->m_Range.store(10.0);
    struct Case {
        int32 iface;
        int32 signal;
        int32 raw;
        bool valid;
        bool error;
        double scaled;
    };
    // On RS-422 a distance is (raw - 98232) / 65536 * range: 163768 gives 65536 / 65536 * 10.0 =
    // 10.0, and statistic signal 38 follows the same rule. On Ethernet it is raw / 1000000, so
    // 1500000 gives 1.5. Code 262072 is neither a value nor an error, so the two tests are not
    // each other's opposite. Ethernet counters and stamps are unsigned: -1 stands for 4294967295.
    // Signal 21 is valid on Ethernet and signals 22 and 23 on RS-422.
    const Case kCases[] = {
        {1, 0, 98232, true, false, 0.0},        {1, 0, 262071, true, false, (262071 - 98232) / 65536.0 * 10.0},
        {1, 0, 262072, false, false, 0.0},      {1, 0, 262073, false, true, 0.0},
        {1, 0, 262143, false, true, 0.0},       {1, 38, 98232 + 65536, true, false, 10.0},
        {2, 0, 1500000, true, false, 1.5},      {2, 0, 2147483392, true, false, 2147.483392},
        {2, 0, 2147483393, false, true, 0.0},   {1, 4, 4095, true, false, 99.9755859375},
        {1, 4, 4096, false, false, 0.0},        {1, 20, 250, true, false, 0.25},
        {1, 20, 249, false, false, 0.0},        {1, 18, 0, false, false, 0.0},
        {1, 18, 65536, true, false, 6553.6},    {1, 24, 0x8004, true, false, 32772.0},
        {1, 24, 0x0001, false, false, 0.0},     {1, 24, 0x0080, false, false, 0.0},
        {2, 19, -1, true, false, 4294967295.0}, {1, 19, 262144, false, false, 0.0},
        {1, 25, -127750, true, false, -127.75}, {1, 25, 127751, false, false, 0.0},
        {2, 21, -1, true, false, 429.4967295},  {1, 21, 5, false, false, 0.0},
        {1, 22, 65535, true, false, 0.0065535}, {1, 23, 1, true, false, 0.0065536},
        {2, 22, 5, false, false, 0.0},          {1, 14, 256, true, false, 1.0},
    };
    for (const Case& c : kCases) {
        m_Sensor->m_DataOutInterface.store(c.iface);
        m_Sensor->selectedData[0].store(c.signal);
        EXPECT_EQ(m_Sensor->IsValidValue(c.raw, 0, 0.0), c.valid) << c.iface << " " << c.signal << " " << c.raw;
        EXPECT_EQ(m_Sensor->IsRawErrorValue(c.raw, 0), c.error) << c.iface << " " << c.signal << " " << c.raw;
        // A raw value that fails the validity test has no meaningful scaled result, so the zeros
        // in those rows are fillers.
        if (c.valid) {
            EXPECT_NEAR(m_Sensor->ScaleOutputValue(c.raw, 0), c.scaled, 1e-9) << c.signal << " " << c.raw;
        }
    }
    // Without a range the distance code is passed on.
    m_Sensor->m_Range.store(0.0);
    m_Sensor->m_DataOutInterface.store(1);
    m_Sensor->selectedData[0].store(0);
    EXPECT_EQ(m_Sensor->ScaleOutputValue(1234, 0), 1234.0);

    // The sensor's error codes (mode 3) in place of a value.
    struct Err {
        int32 iface;
        int32 raw;
        double value;
    };
    // The code is the distance from the last non-error raw value and is subtracted from -1e10: on
    // RS-422 262080 - 262072 = 8 gives -1e10 - 8, on Ethernet 2147483396 - 2147483392 = 4 gives
    // -1e10 - 4. Numbers without a meaning, such as 1, 7 and 11, give plain -1e10, and so does
    // interface 0.
    const Err kErrors[] = {
        {1, 262073, -1e10},         {1, 262079, -1e10},         {1, 262080, -1e10 - 8}, {1, 262082, -1e10 - 10},
        {1, 262083, -1e10},         {2, 2147483400, -1e10 - 8}, {2, 2147483399, -1e10}, {2, 2147483393, -1e10},
        {2, 2147483396, -1e10 - 4}, {0, 262080, -1e10},
    };
    for (const Err& e : kErrors) {
        m_Sensor->m_DataOutInterface.store(e.iface);
        EXPECT_EQ(m_Sensor->ErrorValue(e.raw, 0, 3), e.value) << e.iface << " " << e.raw;
    }
}

// The conversion of a frame value gives what the per-value tests and
// scaling give, on every output index, interface and range, also after the
// selection, the interface or the range changed under it.
TEST_F(PRX3366Model, FrameConversionAgreesWithTheValueTables)
{
    // The values sit on both sides of the limits in the tables above, such as 249/250, 4095/4096,
    // 262071 to 262073 and 2147483392/2147483393, together with the extremes of int32.
    const int32 raws[] = {INT32_MIN, -127751,    -127750,    -1,         0,        1,      249,    250,
                          4095,      4096,       0x8004,     0x0080,     65535,    65536,  65537,  75100,
                          75101,     98232,      127750,     262071,     262072,   262073, 262080, 262143,
                          262144,    2147483392, 2147483393, 2147483400, INT32_MAX};
    for (double range : {10.0, 0.0}) {
        m_Sensor->m_Range.store(range);
        for (int32 iface : {1, 2, 0}) {
            m_Sensor->m_DataOutInterface.store(iface);
            for (int32 t = 0; t < S::kOutputCount; ++t) {
                // The signal is swapped under a fixed output index with no recalculation in
                // between, so a conversion remembered for the previous signal, interface or range
                // would show up as a mismatch.
                m_Sensor->selectedData[3].store(t);
                for (int32 r : raws) {
                    // The order of the checks is part of the rule: a valid value is scaled,
                    // otherwise an error code is replaced, and what is neither becomes -1e10.
                    double expected = -1e10;
                    if (m_Sensor->IsValidValue(r, 3, 0.0)) {
                        expected = m_Sensor->ScaleOutputValue(r, 3);
                    } else if (m_Sensor->IsRawErrorValue(r, 3)) {
                        expected = m_Sensor->ErrorValueReplacement(r, 3);
                    }
                    // The comparison is exact, without a tolerance, because both paths must yield
                    // the same double.
                    ASSERT_EQ(m_Sensor->ScaleRawValue(r, 3, 0.0), expected)
                        << "range " << range << " iface " << iface << " t " << t << " raw " << r;
                }
            }
        }
    }
}

TEST_F(PRX3366Model, TimeStampsAddUpAndWrapWithTheCounter)
{
    m_Sensor->m_DataOutInterface.store(1);
    Select(S::oAddTimestampHi | S::oAddTimestampLo | S::oDistance1);
    ASSERT_EQ(Frame(), (std::vector<int32>{23, 22, 0}));
    EXPECT_EQ(m_Sensor->SensorTimestampKind(), 2);
    // ExtractSensorTimestamp adds to this member, so it has to be zeroed before each frame.
    m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp = 0.0;
    m_Sensor->ExtractSensorTimestamp(0, 1);
    m_Sensor->ExtractSensorTimestamp(1, 1);
    m_Sensor->ExtractSensorTimestamp(2, 12345);
    // The high word 1 counts 65536 and the low word 1 counts 1, together 65537 counts of 0.1 us,
    // or 6.5537 ms. The distance at position 2 adds nothing. The period is 2^32 counts,
    // 429496.7296 ms.
    EXPECT_NEAR(m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp, 6.5537, 1e-12);
    EXPECT_DOUBLE_EQ(m_Sensor->SensorTimestampPeriod(), 429496.7296);

    struct Case {
        uint32 flags;
        int32 kind;
        double period;
    };
    // The low word alone wraps after 65536 counts, 6.5536 ms, while the high word alone still
    // spans the full period. The single stamp takes precedence over a word selected beside it, and
    // without a stamp both kind and period are 0.
    const Case kCases[] = {{S::oAddTimestampLo, 3, 6.5536},
                           {S::oAddTimestampHi, 4, 429496.7296},
                           {S::oAddTimestamp | S::oAddTimestampLo, 1, 429496.7296},
                           {S::oDistance1, 0, 0.0}};
    for (const Case& c : kCases) {
        // Storing the flag word is enough: kind and period are read from it and do not need a
        // rebuilt frame list.
        m_Sensor->m_Output.store(c.flags);
        EXPECT_EQ(m_Sensor->SensorTimestampKind(), c.kind) << c.flags;
        EXPECT_NEAR(m_Sensor->SensorTimestampPeriod(), c.period, 1e-9) << c.flags;
    }

    // The single Ethernet stamp: its last count before the wrap and the
    // first after it lie one count (0.1 us) apart on the frame clock.
    m_Sensor->m_DataOutInterface.store(2);
    Select(S::oAddTimestamp | S::oDistance1);
    ASSERT_EQ(Frame(), (std::vector<int32>{21, 0}));
    auto stamp = [&](int32 raw) {
        m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp = 0.0;
        m_Sensor->ExtractSensorTimestamp(0, raw);
        return m_Sensor->m_TimestampHelper.m_FrameSensorTimestamp;
    };
    // The cast gives -1, which has to be read as the unsigned count 4294967295.
    const double last = stamp(int32(0xFFFFFFFFu));
    const double first = stamp(0);
    EXPECT_NEAR(last, 429496.7295, 1e-6);
    TimestampFrameClock clock;
    clock.kind = 2;
    clock.sensorKind = m_Sensor->SensorTimestampKind();
    clock.sensorPeriod = m_Sensor->SensorTimestampPeriod();
    clock.transferTS = 1.0e6;
    XJReadTimestamps none;
    const double before = clock.FrameTime(none, 0, 0, 7, last);
    // The second stamp is smaller than the first, so the clock has to add one period: 0 +
    // 429496.7296 - 429496.7295 = 0.0001 ms. The two calls must keep this order, since the wrap
    // shows only against the earlier frame.
    const double after = clock.FrameTime(none, 7, 1, 7, first);
    EXPECT_NEAR(after - before, 0.0001, 1e-6);
}

TEST_F(PRX3366Model, FrameLengthMismatchIsReported)
{
    LogCapture& log = m_Log;
    m_Sensor->m_DataOutInterface.store(2);
    Select(S::oDistance1 | S::oAddCounter);
    // The length is taken after Select because it depends on the selected signals and the
    // interface.
    const int32 expected = m_Sensor->BytesPerFrameFromSensor();
    struct Case {
        int32 length;
        bool changed;
    };
    for (const Case& c : {Case{expected, false}, Case{expected + 2, true}}) {
        // A "DATA" header of one frame: magic, no video bytes, the length.
        uint8 header[64] = {'D', 'A', 'T', 'A'};
        // The length is written byte by byte, lowest first, into bytes 16 to 19, so the header
        // does not depend on the byte order of the host.
        for (int i = 0; i < 4; ++i) {
            header[16 + i] = uint8(uint32(c.length) >> (8 * i));
        }
        header[20] = 1;
        bool skip = false;
        bool overflow = false;
        EXPECT_EQ(m_Sensor->CheckDataOutputChanged(header, skip, overflow), c.changed) << c.length;
    }
    EXPECT_TRUE(log.Contains(XJStringA::FormatS("Sensor frame length (%d) does not match Nivora setup (%d), but no "
                                                "header flags are available",
                                                int(expected + 2), int(expected))
                                 .c_str()))
        << log.Text();
}

TEST_F(PRX3366Model, PropertiesTextsAndInterfaces)
{
    ParamExchange p;
    ASSERT_EQ(m_Sensor->GetSensorProperties(p), 0);
    EXPECT_EQ(Text(p, "CA_SupportedInterfaces"), "RS422\r\nTCPIP");
    EXPECT_EQ(Text(p, "CA_SupportedBaudrates"),
              "921600\r\n8000000\r\n4000000\r\n3000000\r\n2000000\r\n691200\r\n460800\r\n230400\r\n115200\r\n9600");
    ErrorMsgNoError ignored;
    EXPECT_EQ(p.ExtractParameterDbl("CA_MaximumDatarate", ignored), 75000.0);

    // The real rate is 112500000 divided by a whole number, cut off and not rounded: 112500000 /
    // 3000000 = 37.5 becomes 37, and for 115200 the quotient 976.56 becomes 976.
    EXPECT_NEAR(m_Sensor->RealSensorBaudrate(3000000), 1.125e8 / 37, 1e-6);
    EXPECT_NEAR(m_Sensor->RealSensorBaudrate(115200), 1.125e8 / 976, 1e-6);
    for (int32 type : {1, 2, 3, 6, 8, 10, 11, 12}) {
        EXPECT_TRUE(m_Sensor->IsInterfaceSupported(type)) << type;
    }
    for (int32 type : {4, 5, 7, 9, 13, -1}) {
        EXPECT_FALSE(m_Sensor->IsInterfaceSupported(type)) << type;
    }

    ParamExchange state;
    ASSERT_EQ(m_Sensor->GetSensorStateDescription(state), 0);
    // The std::string copies the characters before the temporary returned by Text is destroyed at
    // the end of the statement.
    const std::string text = Text(state, "SA_SensorStateDescription").c_str();
    // Thirty breaks separate 31 lines for 32 bits, because the LED status takes two bits
    // (0x00030000) in one line. The last line has no break after it, which the check of the final
    // 20 characters confirms.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 30);
    EXPECT_EQ(text.find("0x00000001: Reserved\r\n0x00000002: Reserved\r\n0x00000004: No peak found:|active"), 0u);
    EXPECT_NE(
        text.find("0x00008000: Measuring value is triggered:|active\r\n0x00030000: LED Status:off|green|red|yellow"
                  "\r\n0x00040000: Reserved"),
        std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 20), "0x80000000: Reserved");
    EXPECT_EQ(Text(state, "SA_StateSignalName"), "Additional State");

    ParamExchange errors;
    ASSERT_EQ(m_Sensor->ErrorValueText(errors), 0);
    const std::string e = Text(errors, "SA_SensorErrorValueText").c_str();
    // Numbers without a text are left out of the list; 1 and 7 are also among those that
    // ErrorValue turns into plain -1e10, while 8 has both a text and a value of its own.
    EXPECT_EQ(e.find("-1: "), std::string::npos) << e;
    EXPECT_EQ(e.find("-2: "), std::string::npos) << e;
    EXPECT_EQ(e.find("-7: "), std::string::npos) << e;
    EXPECT_NE(e.find("-8: "), std::string::npos) << e;
}

TEST_F(PRX3366Model, NetworkRefusalsComeBeforeAnyPacket)
{
    ParamExchange p;
    // Nothing but the protocol is given, so the refusal must come from checking this value, and
    // the message has to repeat it.
    p.SetParameter("IP_SearchProtocol", XJStringA("ssdp"), true);
    EXPECT_EQ(m_Sensor->SetIPConfig(p), -18);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str())
                  .find("Invalid protocol specified at IP_SearchProtocol: ssdp"),
              std::string::npos);

    // A browser without sockets sends nothing: the start fails with 0 and
    // leaves no error behind.
    UDPSensorBrowser browser(m_Logs);
    ParamExchange start;
    EXPECT_EQ(m_Sensor->StartBrowseSensor(start, &browser), 0);
    EXPECT_FALSE(browser.m_BrowserErrorMsg.HasError());
}
