// The TBV8566 without a device: the output mirror kept from commands and
// answers, the name lists it is matched against, the frame layout, and the
// scaling and validity of raw values.
#include "Src/Sensors/Ascii/TBV8566/SensorTBV8566.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using S = SensorTBV8566;

// Drives the sensor object with no link behind it. A test puts parameters into a ParamExchange,
// passes them to Line (what would be sent) or Apply (what an answer or a completed command does to
// the mirror), and then reads the frame layout or the flags back.
class TBV8566Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The capture hooks into the sensor's own logs, so the sensor has to exist first; TearDown
        // releases the two in the opposite order for the same reason.
        m_Sensor.reset(new SensorTBV8566(m_Logs));
        m_Log.reset(new LogCapture(m_Sensor->GetSensorLogs()));
    }
    void TearDown() override
    {
        m_Log.reset();
        m_Sensor.reset();
    }

    // Returns the bytes BuildCommand produces, with nothing sent. Without a result pointer the
    // return code is dropped, so a caller that expects a failure has to pass one.
    std::string Line(ParamExchange& p, const char* command, ERR_CODE* result = nullptr)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        XJBinaryBuffer out;
        const ERR_CODE r = m_Sensor->BuildCommand(p, out);
        if (result) {
            *result = r;
        }
        return std::string(out.c_str(), size_t(out.GetLength()));
    }

    // Takes the parameters as if the named command had just been carried out. The error text is
    // cleared first, so what a test reads afterwards belongs to this call alone.
    ERR_CODE Apply(ParamExchange& p, const char* command)
    {
        p.SetParameter("S_Command", XJStringA(command), true);
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }

    // Signal codes in the order they are transmitted. The list comes from the sensor's computed
    // layout, not from the flags, so it lags behind a changed flag until the layout is rebuilt.
    std::vector<int32> Frame() const
    {
        std::vector<int32> list;
        for (int32 j = 0; j < m_Sensor->TransmittedCount(); ++j) {
            list.push_back(m_Sensor->SignalOfPosition(j));
        }
        return list;
    }

    // A computation table with CALC entries 1 (name "C1") and 4 ("C4") and
    // statistic signals "A" and "D".
    void Tables()
    {
        // Computation IDs count from 1: ID 4 is list index 3 and signal code 64 + 3 = 67. IDs 2
        // and 3 are left out on purpose, so that unnamed entries lie between the named ones. An
        // ASSERT here leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        ParamExchange p;
        p.SetParameter("SA_ComputationTable", XJStringA("COMP ..."), true);
        p.SetParameter("SA_ComputationEntries", int32_t(2), true);
        p.SetParameter("SA_ComputationID1", int32_t(1), true);
        p.SetParameter("SA_ComputationOperation1", int32_t(4), true);
        p.SetParameter("SA_ComputationName1", XJStringA("C1"), true);
        p.SetParameter("SA_ComputationID2", int32_t(4), true);
        p.SetParameter("SA_ComputationOperation2", int32_t(4), true);
        p.SetParameter("SA_ComputationName2", XJStringA("C4"), true);
        p.SetParameter("SA_StatisticSignalTable", XJStringA("STATISTICSIGNAL ..."), true);
        p.SetParameter("SA_StatisticSignalEntries", int32_t(2), true);
        p.SetParameter("SA_StatisticSignalName1", XJStringA("A"), true);
        p.SetParameter("SA_StatisticSignalName2", XJStringA("D"), true);
        ASSERT_EQ(m_Sensor->ApplyComputationTable(p, 0), 0);
        ASSERT_EQ(m_Sensor->ApplyStatisticSignalTable(p, 0), 0);
    }

    // Handed to the sensor's constructor and declared before it, so it outlives the sensor.
    XJLogFileList m_Logs;
    std::unique_ptr<SensorTBV8566> m_Sensor;
    std::unique_ptr<LogCapture> m_Log;
};

}  // namespace

TEST_F(TBV8566Model, FreshObjectAndNameEntries)
{
    EXPECT_EQ(m_Sensor->SensorType(), 70);
    EXPECT_STREQ(m_Sensor->SensorTypeName(), "TBV8566");
    EXPECT_EQ(m_Sensor->ShapingOutputMode(), -1);
    int32 count = 0;
    const int32* rates = m_Sensor->GetSupportedBaudrates(count);
    ASSERT_EQ(count, 10);
    EXPECT_EQ(rates[0], 921600);
    // 63 and 104 are the codes just outside the named range. Inside it, calculations start at 64
    // and statistics follow with three codes a signal: 74 + 3 * signal + kind, so [0][2] is 76 and
    // [9][2] is 103.
    EXPECT_EQ(m_Sensor->GetSignalNameEntry(63), nullptr);
    EXPECT_EQ(m_Sensor->GetSignalNameEntry(104), nullptr);
    EXPECT_EQ(m_Sensor->GetSignalNameEntry(64), &m_Sensor->m_CalculationList[0]);
    EXPECT_EQ(m_Sensor->GetSignalNameEntry(76), &m_Sensor->m_StatisticList[0][2]);
    EXPECT_EQ(m_Sensor->GetSignalNameEntry(103), &m_Sensor->m_StatisticList[9][2]);
}

TEST_F(TBV8566Model, ListsSwitchOnOnlyNamedEntriesInUse)
{
    ASSERT_NO_FATAL_FAILURE(Tables());
    // Interface 1 goes with the _RS422 parameters and 2 with the _ETH ones. It has to be set
    // before Apply, because flags of the other interface leave the mirror alone.
    m_Sensor->m_DataOutInterface.store(1);
    // A trailing blank, two blanks in a row: no token names the unused entries.
    ParamExchange p;
    p.SetParameter("SP_OutputCalculation_RS422", XJStringA("C4 "), true);
    p.SetParameter("SP_OutputStatistic_RS422", XJStringA("A_MAX  D_PEAK"), true);
    ASSERT_EQ(Apply(p, "Set_Output_RS422"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    // C4 is 64 + 3 = 67, A_MAX is 74 + 0 + 2 = 76, and D_PEAK, of the second signal, is 74 + 3 + 1
    // = 78.
    EXPECT_EQ(Frame(), (std::vector<int32>{67, 76, 78}));
    for (int32 i = 0; i < S::kCalculations; ++i) {
        EXPECT_EQ(m_Sensor->Calculation(i), i == 3) << i;
    }
    int32 dataChanged = 0;
    ErrorMsg err;
    ASSERT_TRUE(p.ExtractParameter("CP_SensorDataChanged", dataChanged, err, true));
    EXPECT_EQ(dataChanged, 1);

    // A name in no list: -15, no list flag changes; a bit flag the same
    // command changed is rebuilt by the next rebuild.
    ParamExchange bad;
    bad.SetParameter("SP_OutputAdditionalCounter_RS422", int32_t(1), true);
    bad.SetParameter("SP_OutputCalculation_RS422", XJStringA("C4 C9"), true);
    EXPECT_EQ(Apply(bad, "Set_Output_RS422"), -15);
    EXPECT_NE(std::string(m_Sensor->m_SensorErrorMsg.GetText().c_str())
                  .find("Parameter value C9 is not found in calculation or statistic list"),
              std::string::npos);
    // These two are still on from the first command: the list with C9 is rejected as a whole,
    // although C4 in front of it is a valid name.
    EXPECT_TRUE(m_Sensor->Calculation(3));
    EXPECT_TRUE(m_Sensor->Statistic(0, 2));
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());
    m_Sensor->CalcTransmittedData();
    // The counter's code 62 shows up only now, because the failed command returned before the
    // layout was rebuilt.
    EXPECT_EQ(Frame(), (std::vector<int32>{62, 67, 76, 78}));
}

TEST_F(TBV8566Model, OutputBitsFollowTheActiveInterfaceOnly)
{
    m_Sensor->m_DataOutInterface.store(2);
    ParamExchange p;
    p.SetParameter("SA_OutputVideoRaw_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(p, "Get_Output_RS422"), 0);
    EXPECT_FALSE(m_Sensor->HasFlag(S::oVideoRaw));
    ParamExchange set;
    set.SetParameter("SP_OutputVideoRaw_RS422", int32_t(1), true);
    ASSERT_EQ(Apply(set, "Set_Output_RS422"), 0);
    // The parameter is added only when the mirror changed; a command for the inactive interface
    // leaves it out altogether.
    EXPECT_EQ(set.FindParameter("CP_SensorDataChanged"), nullptr);

    // A value outside 0..1 stops the step after the flags before it.
    ParamExchange eth;
    // VideoRaw is taken before VideoLight, so the bad 2 ends the step with -18 while VideoRaw is
    // already set. The pending change mark keeps that flag from being lost to the layout.
    eth.SetParameter("SA_OutputVideoRaw_ETH", int32_t(1), true);
    eth.SetParameter("SA_OutputVideoLight_ETH", int32_t(2), true);
    EXPECT_EQ(Apply(eth, "Get_Output_ETH"), -18);
    EXPECT_TRUE(m_Sensor->HasFlag(S::oVideoRaw));
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());
}

TEST_F(TBV8566Model, FlagsNotSentAsOneAreZeroBeforeTheMirror)
{
    ParamExchange p;
    // With this at 0, flags missing from the exchange are allowed and count as 0. An explicit 0,
    // as for the counter, likewise adds no word to the command.
    p.SetParameter("CP_MultiParamObligatory", int32_t(0), true);
    p.SetParameter("SP_OutputPositionEdgeA_ETH", int32_t(1), true);
    p.SetParameter("SP_OutputAdditionalCounter_ETH", int32_t(0), true);
    EXPECT_EQ(Line(p, "Set_Output_ETH"), "OUT_ETH A\r\n");
    ErrorMsg err;
    // Starts at -1 so that the 0 read below must have been written into the exchange by the build.
    int32 v = -1;
    ASSERT_TRUE(p.ExtractParameter("SP_OutputVideoRaw_ETH", v, err, true));
    EXPECT_EQ(v, 0);
    ParamExchange optional;
    // Names a single flag that may be missing. The others, VideoRaw for one, are still absent, and
    // the build fails.
    optional.SetParameter("CP_MultiParamOptional", XJStringA("SP_OutputShapingRunout_ETH"), true);
    optional.SetParameter("SP_OutputPositionEdgeA_ETH", int32_t(1), true);
    ERR_CODE r = 0;
    Line(optional, "Set_Output_ETH", &r);
    EXPECT_EQ(r, -25);  // every other flag is required
}

TEST_F(TBV8566Model, ClearingKeepsCounterAndState)
{
    m_Sensor->m_DataOutInterface.store(1);
    ParamExchange p;
    for (const char* stem :
         {"VideoRaw", "AdditionalCounter", "AdditionalState", "Segment2Difference", "ShapingOvality", "AngleEdgeB"}) {
        p.SetParameter((std::string("SA_Output") + stem + "_RS422").c_str(), int32_t(1), true);
    }
    ASSERT_EQ(Apply(p, "Get_Output_RS422"), 0);
    // Six flags give five positions: VideoRaw is a video signal and takes no place in this list,
    // which is why it is checked through HasFlag below.
    EXPECT_EQ(Frame(), (std::vector<int32>{3, 18, 62, 63, 104}));
    m_Sensor->ClearOutputInfo();
    EXPECT_EQ(Frame(), (std::vector<int32>{62, 63}));
    EXPECT_FALSE(m_Sensor->HasFlag(S::oVideoRaw));
}

TEST_F(TBV8566Model, StatisticTableHoldsTenSignals)
{
    ParamExchange p;
    p.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    // Two more than fit. Ten signals of three codes fill 74 to 103, and an eleventh would run into
    // 104, which is a signal of its own. The surplus is logged and the call still returns 0.
    p.SetParameter("SA_StatisticSignalEntries", int32_t(12), true);
    for (int i = 1; i <= 12; ++i) {
        p.SetParameter(("SA_StatisticSignalName" + std::to_string(i)).c_str(),
                       XJStringA(("S" + std::to_string(i)).c_str()), true);
    }
    ASSERT_EQ(m_Sensor->ApplyStatisticSignalTable(p, 0), 0);
    EXPECT_STREQ(m_Sensor->m_StatisticList[9][1].name.c_str(), "S10_PEAK");
    EXPECT_TRUE(m_Sensor->m_StatisticList[9][1].used);
    EXPECT_TRUE(m_Log->Contains("12 statistic signals, only the first 10 can be output"));
}

TEST_F(TBV8566Model, RawValuesByOutputIndex)
{
    struct Row {
        int32 code;
        int32 raw;
        bool valid;
        bool error;
        double scaled;
    };
    // Most codes scale by a plain factor: code 0 by 0.1 (85 gives 8.5), code 4 by 0.00001 (150000
    // gives 1.5). Code 59 is a reciprocal, 10000 / raw, so 2000 gives 5.0 and 100000 gives 0.1.
    // The rows at a limit come in pairs, the last valid raw value and the first invalid one.
    // Invalid and error are separate: 86 for code 0 is out of range but no error value.
    const Row rows[] = {
        {0, 85, true, false, 8.5},
        {0, 86, false, false, 0.0},
        {2, 63000, true, false, 630.0},
        {2, 63001, false, false, 0.0},
        {2, 0x7FFFFF04, false, true, 0.0},
        {4, 150000, true, false, 1.5},
        {4, 0x7FFFFF00, false, true, 0.0},
        {59, 2000, true, false, 5.0},
        {59, 100000, true, false, 0.1},
        {59, 1999, false, false, 0.0},
        {61, 1500000, true, false, 1.5},
        {63, 0x00000004, false, false, 0.0},
        {63, 0x00010000, true, false, 65536.0},
        {104, 10000, true, false, 100.0},
        {105, 12345, true, false, 1.2345},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        SCOPED_TRACE(row.raw);
        // The checks take a position and look up its code, so writing the code into position 0
        // selects the signal without any command.
        m_Sensor->m_TransmittedData[0].store(row.code);
        EXPECT_EQ(m_Sensor->IsValidValue(row.raw, 0, 0.0), row.valid);
        EXPECT_EQ(m_Sensor->IsRawErrorValue(row.raw, 0), row.error);
        // The 0.0 in the invalid rows is only a filler and is not compared.
        if (row.valid) {
            EXPECT_NEAR(m_Sensor->ScaleOutputValue(row.raw, 0), row.scaled, 1e-9);
        }
    }
    // The low byte of the raw value is the error number, added to 10000000000 and negated:
    // 0x7FFFFF04 gives -10000000004.
    EXPECT_EQ(m_Sensor->ErrorValue(0x7FFFFF04, 0, 1), -10000000004.0);
    EXPECT_EQ(m_Sensor->ErrorValue(0x7FFFFF00, 0, 1), -10000000000.0);
}

// Raw2D alone: 4096 pixels of three 7-bit groups and the block's flag byte
// on the serial link, two bytes a pixel in the packets.
TEST_F(TBV8566Model, Raw2DBytesOfAFrameByLink)
{
    struct Row {
        int32 iface;
        const char* command;
        const char* flag;
        int32 bytes;
    };
    // Serial: 4096 * 3 + 1 = 12289 bytes. Ethernet: 4096 * 2 = 8192, with no flag byte.
    const Row rows[] = {{1, "Get_Output_RS422", "SA_OutputVideoRaw2D_RS422", 12289},
                        {2, "Get_Output_ETH", "SA_OutputVideoRaw2D_ETH", 8192}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        m_Sensor->m_DataOutInterface.store(row.iface);
        ParamExchange p;
        p.SetParameter(row.flag, int32_t(1), true);
        ASSERT_EQ(Apply(p, row.command), 0);
        ASSERT_TRUE(m_Sensor->HasFlag(S::oVideoRaw2D));
        EXPECT_EQ(m_Sensor->VideoSignalCount(), 1);
        EXPECT_EQ(m_Sensor->VideoSignalBytesPerFrame(), row.bytes);
    }
}
