// Answers and set commands applied to the QNV898x family's state, on
// objects that are not open (nothing here talks to a device).
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898xModels.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Every model, to run one case on the type codes it differs by.
std::unique_ptr<SensorQNV898x> MakeModel(int32 type, XJLogFileList& logs)
{
    // Type 63 has no case of its own: it falls to the default, as would a mistyped code, and gives
    // SensorQNV8900. The models are constructed directly here; the factory is covered by its own
    // test below.
    switch (type) {
    case 46:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8984(logs));
    case 47:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8988(logs));
    case 62:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8903(logs));
    default:
        return std::unique_ptr<SensorQNV898x>(new SensorQNV8900(logs));
    }
}

// Base fixture. m_Sensor is empty until Use has run, so Use comes first, in the test body or in
// SetUp; Apply and Flags dereference the pointer without a check. The log capture lives for the
// whole test and is not reset by Use or Apply, so its counts add up over the commands of a test.
class QNV898xApply : public ::testing::Test {
protected:
    void Use(int32 type)
    {
        m_Sensor = MakeModel(type, m_Logs);
        // 2 makes Ethernet the active data output; the tests below use 1 for RS-422 and 0 for no
        // output. Both change flags start at false, so a true seen afterwards comes from the
        // command under test and not from building the object.
        m_Sensor->m_DataOutInterface.store(2);
        m_Sensor->m_OutputChanged.store(false);
        m_Sensor->m_SettingsChanged.store(false);
    }
    ERR_CODE Apply(ParamExchange& p)
    {
        // Cleared before the command, so that the message of an earlier refused command does not
        // mix with the next one. Tests that call a step of the sensor directly clear it
        // themselves.
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }
    // Loads the selection as one word. Comparing the whole word also catches a bit that was set by
    // mistake, which a test of a single flag would miss.
    uint32 Flags() const { return m_Sensor->m_Output.m_Flags.load(); }
    // Trace and error lines of the sensor (log type 2), compared whole.
    bool HasLine(const std::string& text) { return m_Capture.Count(text + "\n") > 0 || m_Capture.Contains(text); }

    // The order matters: m_Capture is initialised from m_Logs, so m_Logs has to be declared first,
    // and m_Sensor, declared last, is destroyed while both still exist.
    XJLogFileList m_Logs;
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<SensorQNV898x> m_Sensor;
};

// An unused entry has m_Used false and queue -1. The two lists have opposite shapes: calculations
// are indexed by queue and then id, 3 by 10, statistics by position and then kind, 10 by 3. Loops
// with swapped bounds would leave the arrays.
TEST_F(QNV898xApply, FreshObjectHasEmptyListsAndTheSerialDefaults)
{
    for (int32 type : {46, 47, 62, 63}) {
        Use(type);
        SCOPED_TRACE(type);
        for (int32 q = 0; q < 3; ++q) {
            for (int32 id = 0; id < 10; ++id) {
                EXPECT_FALSE(m_Sensor->m_CalculationList[q][id].m_Used);
                EXPECT_EQ(m_Sensor->m_CalculationList[q][id].m_Queue, -1);
            }
        }
        for (int32 p = 0; p < 10; ++p) {
            for (int32 t = 0; t < 3; ++t) {
                EXPECT_FALSE(m_Sensor->m_StatisticList[p][t].m_Used);
                EXPECT_EQ(m_Sensor->m_StatisticList[p][t].m_Queue, -1);
            }
        }
        EXPECT_EQ(m_Sensor->m_SensorInfo[SensorQNV898x::Sys].m_Range[0], 0.0);
        EXPECT_EQ(m_Sensor->m_SensorInfo[SensorQNV898x::Sys].m_Range[1], 0.0);
        int32 count = 0;
        const int32* rates = m_Sensor->GetSupportedBaudrates(count);
        // Fatal on purpose, because the checks that follow index the returned array up to element
        // 10.
        ASSERT_EQ(count, 11);
        EXPECT_EQ(rates[0], 115200);
        EXPECT_EQ(rates[10], 9600);
        EXPECT_EQ(m_Sensor->GetSupportedByteSizes(count)[0], 8);
        EXPECT_EQ(m_Sensor->GetSupportedSensorAddresses(count)[0], 0);
        // The two properties cut the four models differently: 47 and 63 have two channels, 62 and
        // 63 belong to the QNV890x line. Type 62 therefore has that line's signals for one
        // channel, and type 46 has neither property.
        EXPECT_EQ(m_Sensor->IsTwoChannelModel(), type == 47 || type == 63);
        EXPECT_EQ(m_Sensor->IsQNV890xModel(), type == 62 || type == 63);
    }
}

TEST(QNV898xFactory, TypeCodesGiveTheModels)
{
    XJLogFileList logs;
    struct Case {
        int32 type;
        const char* name;
        const char* browserName;
    };
    for (const Case& c : {Case{46, "QNV8984", "QNW8984"}, Case{47, "QNV8988", "QNW8988"},
                          Case{62, "QNV8903", "QNW8903"}, Case{63, "QNV8900", "QNW8900"}}) {
        // The unique_ptr takes ownership of the created object. The casts then check the actual
        // class, so a factory that returned the right name on a wrong class would still fail. The
        // browser name differs from the type name in its third letter, W for V, and
        // CheckSensorName has to accept it.
        std::unique_ptr<ZKSensor> sensor(ZKSensor::CreateSensor(c.type, &logs));
        auto* model = dynamic_cast<SensorQNV898x*>(sensor.get());
        ASSERT_NE(model, nullptr) << c.type;
        EXPECT_EQ(model->SensorType(), c.type);
        EXPECT_STREQ(model->SensorTypeName(), c.name);
        EXPECT_STREQ(model->SensorBrowserName(), c.browserName);
        EXPECT_EQ(dynamic_cast<SensorQNV890x*>(sensor.get()) != nullptr, c.type >= 62);
        EXPECT_TRUE(model->CheckSensorName(c.browserName));
    }
}

// Calculations start at index 48 with ten per queue: 67 - 48 = 19 gives queue 1, id 9. Statistics
// start at 78 with three per position: 85 - 78 = 7 gives position 2, kind 1. The last one is 107,
// that is 78 + 29, and the neighbours 47 and 108 belong to no entry and give null.
TEST_F(QNV898xApply, OutputIndexesMapToListEntriesAndAdditionalValues)
{
    Use(47);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(48), &m_Sensor->m_CalculationList[0][0]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(67), &m_Sensor->m_CalculationList[1][9]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(77), &m_Sensor->m_CalculationList[2][9]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(78), &m_Sensor->m_StatisticList[0][0]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(85), &m_Sensor->m_StatisticList[2][1]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(107), &m_Sensor->m_StatisticList[9][2]);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(47), nullptr);
    EXPECT_EQ(m_Sensor->SignalListEntryOfIndex(108), nullptr);

    struct Case {
        std::vector<int32> selected;
        int32 first;
    };
    // The expected number is a position in the frame, not an output index, and -1 means that there
    // is none. Of the indexes used here, 13, 47 and 121 are not of kind 0, while 0, 5, 11, 48, 107
    // and 122 are.
    const Case cases[] = {{{}, -1},       {{0, 5, 13}, 2}, {{0, 48, 121}, 2}, {{47}, 0},
                          {{48, 11}, -1}, {{121}, 0},      {{122, 107}, -1}};
    for (const Case& c : cases) {
        for (size_t i = 0; i < c.selected.size(); ++i) {
            // Slots behind the current case keep the values of earlier ones. When {48, 11} runs,
            // slot 2 still holds 121 from {0, 48, 121}; the expected -1 shows that the search
            // stops at m_ValsPerFrameFromSensor.
            m_Sensor->m_SelectedData[i] = c.selected[i];
        }
        m_Sensor->m_ValsPerFrameFromSensor.store(int32(c.selected.size()));
        EXPECT_EQ(m_Sensor->FirstOutputNotOfKind0(), c.first) << ::testing::PrintToString(c.selected);
    }
}

TEST_F(QNV898xApply, SyncModeOutOfRangeStopsBeforeTheBase)
{
    Use(62);
    // Starts from 1, a value other than the refused 4 and the later 3, so that both keeping and
    // changing the mode can be seen.
    m_Sensor->m_SyncMode.store(1);
    ParamExchange p{XJStringA("Set_SyncMode")};
    p.SetParameter("SP_SyncMode", int32_t(4), true);
    EXPECT_EQ(Apply(p), ERR_WRONG_PARAMETER);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 1);
    const std::string log = m_Capture.Text();
    EXPECT_EQ(m_Capture.Count("Error in file '"), 1);
    EXPECT_EQ(m_Capture.Count("at 'APPLY_INT_PARAM macro', error text: "), 1);
    EXPECT_TRUE(m_Capture.Contains("Parameter 'SP_SyncMode' (4) is out of range (0 - 3)!"));
    // This line comes from the base class step. Its absence shows that a refused value ends the
    // call before the base sees the parameters; the accepted value 3, the upper bound, does reach
    // it further down.
    EXPECT_FALSE(m_Capture.Contains("className= SensorVQ"));

    ParamExchange ok{XJStringA("Set_SyncMode")};
    ok.SetParameter("SP_SyncMode", int32_t(3), true);
    EXPECT_EQ(Apply(ok), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 3);
    EXPECT_TRUE(m_Capture.Contains("m_SyncMode= 3 (from SP_SyncMode)"));
    EXPECT_TRUE(m_Sensor->m_SettingsChanged.load());
    EXPECT_TRUE(m_Capture.Contains("className= SensorVQ"));
}

TEST_F(QNV898xApply, SensorInfoAndSystemRange)
{
    Use(63);
    // An answer with just a serial number is accepted, so the other sensor values are optional and
    // keep what they had.
    ParamExchange serialOnly{XJStringA("Get_SensorInfo")};
    serialOnly.SetParameter("SA_Serial", XJStringA("S-17"), true);
    EXPECT_EQ(Apply(serialOnly), ERR_NOERROR);
    EXPECT_STREQ(m_Sensor->m_SensorInfo[0].m_SerialNumber.c_str(), "S-17");
    EXPECT_TRUE(m_Capture.Contains("m_SensorInfo[Ch1].m_SerialNumber= S-17 (from SA_Serial)"));

    ParamExchange ch2{XJStringA("Get_SensorInfo_Ch2")};
    // The range of a sensor goes to m_Range[1], the upper limit, and channel 2 is element 1 of
    // m_SensorInfo.
    ch2.SetParameter("SA_Range_Ch2", 3.0, true);
    ch2.SetParameter("SA_Name_Ch2", XJStringA("P3"), true);
    EXPECT_EQ(Apply(ch2), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_SensorInfo[1].m_Range[1], 3.0);
    EXPECT_TRUE(m_Capture.Contains("m_SensorInfo[Ch2].m_Range[UPPER]= 3.000 (from SA_Range_Ch2)"));

    // A negative range is refused before the name is stored. The name in the same answer therefore
    // stays out, and the sensor information keeps its earlier state.
    ParamExchange negative{XJStringA("Get_SensorInfo")};
    negative.SetParameter("SA_Range", -1.0, true);
    negative.SetParameter("SA_Name", XJStringA("never"), true);
    EXPECT_EQ(Apply(negative), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(m_Sensor->m_SensorInfo[0].m_SensorName.IsEmpty());

    // The system range is element 2 and takes signed limits. Both are stored as given, without
    // being ordered: the upper limit -7.0 lies below the lower limit -5.5 here.
    ParamExchange range{XJStringA("Set_SystemSignalRange")};
    range.SetParameter("SP_SystemSignalRangeLowerLimit", -5.5, true);
    range.SetParameter("SP_SystemSignalRangeUpperLimit", -7.0, true);
    EXPECT_EQ(Apply(range), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_SensorInfo[2].m_Range[0], -5.5);
    EXPECT_EQ(m_Sensor->m_SensorInfo[2].m_Range[1], -7.0);
    EXPECT_TRUE(
        m_Capture.Contains("m_SensorInfo[Sys].m_Range[LOWER]= -5.500000 (from SP_SystemSignalRangeLowerLimit)"));
}

TEST_F(QNV898xApply, TriggerSourceSwitchesArrivingModeAndMarksDataChangedOnSetOnly)
{
    Use(46);
    // Starts with a triggered mode and the matching arriving mode, so that trigger source 0 has to
    // change both.
    m_Sensor->m_TriggerMode.store(2);
    m_Sensor->m_TimestampHelper.SetDataArrivingMode(ZKSensor::TimestampHelper::SingleTriggered);
    ParamExchange set{XJStringA("Set_TriggerSource")};
    set.SetParameter("SP_TriggerSource", int32_t(0), true);
    EXPECT_EQ(Apply(set), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_TriggerMode.load(), 0);
    EXPECT_EQ(m_Capture.Count("m_DataArrivingMode= "), 1);
    ErrorMsgNoError ignored;
    EXPECT_EQ(set.ExtractParameterInt("CP_SensorDataChanged", ignored), 1);
    // The same value once more: the data is still marked as changed, because the mark depends on
    // the Set_ command and not on a difference in the value.
    ParamExchange again{XJStringA("Set_TriggerSource")};
    again.SetParameter("SP_TriggerSource", int32_t(0), true);
    EXPECT_EQ(Apply(again), ERR_NOERROR);
    EXPECT_EQ(again.ExtractParameterInt("CP_SensorDataChanged", ignored), 1);
    ParamExchange get{XJStringA("Get_TriggerSource")};
    get.SetParameter("SA_TriggerSource", int32_t(1), true);
    EXPECT_EQ(Apply(get), ERR_NOERROR);
    EXPECT_EQ(get.FindParameter("CP_SensorDataChanged"), nullptr);
    // Three commands give two such lines in all, so asking for the arriving mode already in force
    // adds none. The Get_ answer switches the mode but leaves no mark in its parameters.
    EXPECT_EQ(m_Capture.Count("m_DataArrivingMode= "), 2);
}

TEST_F(QNV898xApply, ComputationRequestsAndAnswers)
{
    Use(47);
    ParamExchange add{XJStringA("Set_Computation")};
    // Queues count from 0 and IDs from 1, so queue 1 with ID 3 is m_CalculationList[1][2].
    add.SetParameter("SP_ComputationQueue", int32_t(1), true);
    add.SetParameter("SP_ComputationID", int32_t(3), true);
    add.SetParameter("SP_ComputationOperation", int32_t(4), true);
    add.SetParameter("SP_ComputationName", XJStringA("T1"), true);
    EXPECT_EQ(Apply(add), ERR_NOERROR);
    // A reference to the list slot, not a copy: the checks after the next command look at the same
    // slot and see it emptied.
    const SensorQNV898x::SignalListEntry& e = m_Sensor->m_CalculationList[1][2];
    EXPECT_TRUE(e.m_Used);
    EXPECT_STREQ(e.m_Name.c_str(), "T1");
    EXPECT_EQ(e.m_Queue, 1);

    ParamExchange moving{XJStringA("Set_Computation")};
    moving.SetParameter("SP_ComputationQueue", int32_t(1), true);
    moving.SetParameter("SP_ComputationID", int32_t(3), true);
    // Operation 2 needs no name here. It empties the slot, and the queue returns to -1 as in a new
    // object, where operation 4 above had filled it.
    moving.SetParameter("SP_ComputationOperation", int32_t(2), true);
    EXPECT_EQ(Apply(moving), ERR_NOERROR);
    EXPECT_FALSE(e.m_Used);
    EXPECT_EQ(e.m_Queue, -1);

    ParamExchange badId{XJStringA("Set_Computation")};
    badId.SetParameter("SP_ComputationQueue", int32_t(1), true);
    // IDs run from 1 to 10, so 11 is the first value above the range.
    badId.SetParameter("SP_ComputationID", int32_t(11), true);
    badId.SetParameter("SP_ComputationOperation", int32_t(4), true);
    EXPECT_EQ(Apply(badId), ERR_WRONG_PARAMETER);
    // Reported by the table step and again by the base.
    EXPECT_EQ(m_Capture.Count("Error in file '"), 2) << m_Capture.Text();
    EXPECT_EQ(m_Capture.Count("(\"%s_ComputationID%s\", prefix, index.c_str()), 1, MaxID, m_SensorErrorMsg)-1', "
                              "error text: "),
              1);
    EXPECT_EQ(m_Capture.Count("at 'const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, "
                              "\"SensorVQ\")', error text: "),
              1);

    // A missing queue gives ERR_NOT_FOUND, while a value that is present but out of range gives
    // ERR_WRONG_PARAMETER. Callers can tell the two apart by the code.
    ParamExchange noQueue{XJStringA("Set_Computation")};
    noQueue.SetParameter("SP_ComputationID", int32_t(1), true);
    noQueue.SetParameter("SP_ComputationOperation", int32_t(4), true);
    EXPECT_EQ(Apply(noQueue), ERR_NOT_FOUND);

    // An answer: mode 2 keeps what it does not list, the full answer empties first.
    m_Sensor->m_CalculationList[2][0].m_Used = true;
    m_Sensor->m_CalculationList[2][0].m_Name = "Keep";
    ParamExchange get{XJStringA("Get_Computation")};
    get.SetParameter("SA_ComputationTable", XJStringA(""), true);
    get.SetParameter("SA_ComputationEntries", int32_t(1), true);
    // Row 1 names queue 0 and ID 5, which is slot [0][4]. Slot [2][0] is not part of the answer
    // and has to survive it while the active interface is 2.
    get.SetParameter("SA_ComputationQueue1", int32_t(0), true);
    get.SetParameter("SA_ComputationID1", int32_t(5), true);
    get.SetParameter("SA_ComputationOperation1", int32_t(5), true);
    get.SetParameter("SA_ComputationName1", XJStringA("Th"), true);
    EXPECT_EQ(Apply(get), ERR_NOERROR);
    EXPECT_STREQ(m_Sensor->m_CalculationList[0][4].m_Name.c_str(), "Th");
    EXPECT_TRUE(m_Sensor->m_CalculationList[2][0].m_Used);

    // Without SA_ComputationTable the slot [0][4] stays as it was, although row 1 names it with
    // operation 0.
    ParamExchange withoutTable{XJStringA("Get_Computation")};
    withoutTable.SetParameter("SA_ComputationEntries", int32_t(1), true);
    withoutTable.SetParameter("SA_ComputationQueue1", int32_t(0), true);
    withoutTable.SetParameter("SA_ComputationID1", int32_t(5), true);
    withoutTable.SetParameter("SA_ComputationOperation1", int32_t(0), true);
    EXPECT_EQ(Apply(withoutTable), ERR_NOERROR);
    EXPECT_TRUE(m_Sensor->m_CalculationList[0][4].m_Used);

    m_Sensor->m_DataOutInterface.store(0);
    ParamExchange all{XJStringA("Get_AllParameters")};
    all.SetParameter("SA_ComputationTable", XJStringA(""), true);
    // A full answer with 0 rows: nothing is filled in again after the lists have been emptied, so
    // both slots used so far end up unused.
    all.SetParameter("SA_ComputationEntries", int32_t(0), true);
    Apply(all);
    EXPECT_FALSE(m_Sensor->m_CalculationList[0][4].m_Used);
    EXPECT_FALSE(m_Sensor->m_CalculationList[2][0].m_Used);
}

// Fixture for the name lists. The same name T1 sits in a calculation and in a statistic slot on
// purpose, and X_MIN in a second statistic slot, so the tests can see whether a name is looked up
// in both tables.
class QNV898xOutputSignal : public QNV898xApply {
protected:
    void SetUp() override
    {
        Use(63);
        SensorQNV898x::SignalListEntry& c = m_Sensor->m_CalculationList[0][4];
        c.m_Used = true;
        c.m_Name = "T1";
        c.m_Queue = 0;
        SensorQNV898x::SignalListEntry& s = m_Sensor->m_StatisticList[2][1];
        s.m_Used = true;
        s.m_Name = "T1";
        s.m_Queue = 0;
        SensorQNV898x::SignalListEntry& m = m_Sensor->m_StatisticList[0][0];
        m.m_Used = true;
        m.m_Name = "X_MIN";
        m.m_Queue = 2;
    }
    // Counts over both tables. A check of single slots would not notice that a further slot had
    // been selected, so the tests compare this total as well.
    int32 CountSelected()
    {
        int32 n = 0;
        for (auto& q : m_Sensor->m_Output.oCalculation) {
            for (bool b : q) {
                n += b ? 1 : 0;
            }
        }
        for (auto& p : m_Sensor->m_Output.oStatistic) {
            for (bool b : p) {
                n += b ? 1 : 0;
            }
        }
        return n;
    }
    // A null pointer leaves the parameter out, whereas a text, even a blank one, puts it in. The
    // call goes straight to ApplyOutputSignal, so no command name and no active interface are
    // needed to choose the parameters.
    ERR_CODE Lists(const char* calc, const char* stat)
    {
        ParamExchange p;
        if (calc) {
            p.SetParameter("SA_OutputCalculation_ETH", XJStringA(calc), true);
        }
        if (stat) {
            p.SetParameter("SA_OutputStatistic_ETH", XJStringA(stat), true);
        }
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplyOutputSignal(p, "Loc", "SA_OutputCalculation_ETH", "SA_OutputStatistic_ETH");
    }
};

TEST_F(QNV898xOutputSignal, NamesSelectEveryEntryThatCarriesThem)
{
    // T1 arrives as a calculation output, yet the statistic slot with that name is selected too,
    // which makes 2. The statistic parameter may be absent.
    EXPECT_EQ(Lists("T1", nullptr), ERR_NOERROR);
    EXPECT_TRUE(m_Sensor->m_Output.oCalculation[0][4]);
    EXPECT_TRUE(m_Sensor->m_Output.oStatistic[2][1]);
    EXPECT_EQ(CountSelected(), 2);
    EXPECT_TRUE(m_Capture.Contains("m_Output.oCalculation[0][4]= true, set m_OutputChanged to true"));
    EXPECT_TRUE(m_Capture.Contains("m_Output.oStatistic[2][1]= true, set m_OutputChanged to true"));
    EXPECT_TRUE(m_Sensor->m_OutputChanged.load());

    // Two blanks: the empty name between them selects no unused entry.
    EXPECT_EQ(Lists("T1  X_MIN", ""), ERR_NOERROR);
    EXPECT_EQ(CountSelected(), 3);
    // The list parameter in which a name arrives makes no difference, and a trailing blank adds
    // nothing: the same three slots stay selected.
    EXPECT_EQ(Lists("T1", "X_MIN "), ERR_NOERROR);
    EXPECT_EQ(CountSelected(), 3);
    // A list replaces the selection instead of adding to it, so lists without a name bring the
    // count from 3 down to 0.
    EXPECT_EQ(Lists("", "  "), ERR_NOERROR);
    EXPECT_EQ(CountSelected(), 0);
    EXPECT_TRUE(m_Capture.Contains("m_Output.oStatistic[0][0]= false, set m_OutputChanged to true"));
}

TEST_F(QNV898xOutputSignal, UnknownNameLeavesSelectionAndChangeFlag)
{
    EXPECT_EQ(Lists("T1", nullptr), ERR_NOERROR);
    // Run with both values of the flag: a refused list must neither raise a change nor swallow one
    // that an earlier command left pending.
    for (bool pending : {false, true}) {
        m_Sensor->m_OutputChanged.store(pending);
        // X_MIN is known and comes first, but Q is not. The names are all resolved before the
        // selection is touched, so the slot of X_MIN stays unselected and the two T1 slots keep
        // their state.
        EXPECT_EQ(Lists("X_MIN Q", nullptr), ERR_UNKNOWN_SENSOR_ANSWER);
        const std::string text = m_Sensor->m_SensorErrorMsg.GetText().c_str();
        EXPECT_NE(text.find("SensorQNV898x::ApplyOutputSignal"), std::string::npos) << text;
        EXPECT_NE(text.find("Parameter value Q is not found in calculation or statistic list"), std::string::npos);
        EXPECT_EQ(m_Sensor->m_OutputChanged.load(), pending);
        EXPECT_EQ(CountSelected(), 2);
        EXPECT_FALSE(m_Sensor->m_Output.oStatistic[0][0]);
    }
    ParamExchange wrongType;
    // A number where a text is expected is a parameter error, not an unknown name, and gets a
    // different code.
    wrongType.SetParameter("SA_OutputCalculation_ETH", int32_t(3), true);
    m_Sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(m_Sensor->ApplyOutputSignal(wrongType, "Loc", "SA_OutputCalculation_ETH", "SA_OutputStatistic_ETH"),
              ERR_WRONG_PARAMETER);
}

// The output selection of the full answer, the output information and the
// output commands.
class QNV898xOutputs : public QNV898xApply {
protected:
    // Counts how often the layout was asked for. It can rise without a rebuild, so the tests
    // compare it apart from m_LayoutRebuilds, and by difference where earlier commands have
    // already counted.
    int32 Calls() const { return m_Sensor->m_CalcTransmittedDataCalls.load(); }
};

TEST_F(QNV898xOutputs, FullAnswerOverEthernetFoldsNumberedOutputs)
{
    Use(63);
    // The connected interface decides which output flag the answer has to contain: with 3 it is
    // SA_OutputEthernet, with 1 in the tests below it is SA_OutputRS422.
    m_Sensor->m_InterfaceType = 3;
    m_Sensor->m_DataOutInterface.store(2);
    ParamExchange p{XJStringA("Get_AllParameters")};
    p.SetParameter("SA_OutputEthernet", int32_t(1), true);
    // One numbered output at 1 is enough to set the single flag of the signal. Output 4 appears in
    // the log as iVal[3], because the working array counts from 0.
    p.SetParameter("SA_OutputAdditionalIntensity4_Ch1_ETH", int32_t(1), true);
    p.SetParameter("SA_OutputCalculation_ETH", XJStringA(""), true);
    p.SetParameter("SA_OutputStatistic_ETH", XJStringA(""), true);
    EXPECT_EQ(Apply(p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 2);
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oAddIntensity_Ch1));
    EXPECT_TRUE(
        m_Capture.Contains("iVal[3]= 1 (from SA_OutputAdditionalIntensity4_Ch1_ETH), set m_OutputChanged to true"));
    // Several changed parameters in one answer lead to one rebuild and one statistic update, not
    // one per parameter.
    EXPECT_EQ(m_Sensor->m_LayoutRebuilds.load(), 1);
    EXPECT_EQ(m_Sensor->m_UpdateStatisticCalls.load(), 1);

    // A shutter mode of 0: the steps before it stay, nothing after runs.
    ParamExchange bad{XJStringA("Get_AllParameters")};
    bad.SetParameter("SA_SyncMode", int32_t(2), true);
    bad.SetParameter("SA_OutputEthernet", int32_t(1), true);
    bad.SetParameter("SA_TriggerSource", int32_t(3), true);
    bad.SetParameter("SA_ShutterMode", int32_t(0), true);
    bad.SetParameter("SA_Range", 5.0, true);
    // Taken before the call, so the comparison shows that the refused answer did not reach the
    // layout step. Sync mode 2 and trigger source 3 were stored before the shutter mode was
    // checked; the range comes after it and keeps 0.0.
    const int32 calls = Calls();
    EXPECT_EQ(Apply(bad), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(m_Capture.Contains("Parameter 'SA_ShutterMode' (0) is out of range (1 - 4)!"));
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 2);
    EXPECT_EQ(m_Sensor->m_TriggerMode.load(), 3);
    EXPECT_EQ(m_Sensor->m_SensorInfo[0].m_Range[1], 0.0);
    EXPECT_EQ(Calls(), calls);
}

TEST_F(QNV898xOutputs, AnswerWithoutTheConnectedInterfaceFlagKeepsTheInterface)
{
    Use(47);
    m_Sensor->m_InterfaceType = 1;
    m_Sensor->m_DataOutInterface.store(1);
    // Only the flag of the other interface: the serial one is required.
    ParamExchange p{XJStringA("Get_DataOutInterface")};
    p.SetParameter("SA_OutputEthernet", int32_t(1), true);
    // The Ethernet flag is at 1, but the device is connected by RS-422, whose flag is missing. Had
    // the interface been taken from the flag that is present, it would have changed from 1 to 2.
    EXPECT_EQ(Apply(p), ERR_NOT_FOUND);
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 1);
    EXPECT_TRUE(m_Capture.Contains("Parameter 'SA_OutputRS422' is missing!"));

    // The same in the full answer: the interface stays and so does the
    // selection it reads, the error comes out at the end.
    m_Sensor->m_SensorErrorMsg.Clear();
    ParamExchange all{XJStringA("Get_AllParameters")};
    all.SetParameter("SA_OutputEthernet", int32_t(1), true);
    // This value is applied although the answer ends in an error: the missing flag does not stop
    // the steps that follow it, unlike the refused shutter mode in the test above.
    all.SetParameter("SA_SyncMode", int32_t(1), true);
    EXPECT_EQ(Apply(all), ERR_NOT_FOUND);
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 1);
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 1);

    ParamExchange off{XJStringA("Get_DataOutInterface")};
    // A flag that is present with 0 is a valid statement, so the interface goes to 0, no data
    // output.
    off.SetParameter("SA_OutputRS422", int32_t(0), true);
    m_Sensor->m_SensorErrorMsg.Clear();
    EXPECT_EQ(Apply(off), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_DataOutInterface.load(), 0);
}

TEST_F(QNV898xOutputs, FullAnswerReadsOnlyTheRowsOfTheModel)
{
    Use(46);
    m_Sensor->m_InterfaceType = 1;
    ParamExchange p{XJStringA("Get_AllParameters")};
    p.SetParameter("SA_OutputRS422", int32_t(1), true);
    // The channel-2 range is stored even on this one-channel model, in contrast to the channel-2
    // output rows below.
    p.SetParameter("SA_Range_Ch2", 2.5, true);
    for (const char* name : {"SA_OutputVideoRaw_Ch2_RS422", "SA_OutputDistance1_Ch2_RS422",
                             "SA_OutputPeakSymmetry_Ch1_RS422", "SA_OutputPeakSymmetry2_Ch1_RS422",
                             "SA_OutputUnlinearizedDistance1_Ch2_RS422", "SA_OutputAdditionalIntensity1_Ch2_RS422"}) {
        // The texts are of the wrong type on purpose: reading one of these rows would fail the
        // answer. ERR_NOERROR below therefore shows that a one-channel model without peak symmetry
        // does not look at them.
        p.SetParameter(name, XJStringA("wrong"), true);
    }
    p.SetParameter("SA_OutputAdditionalCounter_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(p), ERR_NOERROR) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->m_SensorInfo[1].m_Range[1], 2.5);
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oAddCounter));

    // No data output: the selection is cleared instead.
    ParamExchange off{XJStringA("Get_AllParameters")};
    off.SetParameter("SA_OutputRS422", int32_t(0), true);
    // 7 is no valid flag value. The answer succeeds, so with the output at 0 the row was not read.
    off.SetParameter("SA_OutputAdditionalCounter_RS422", int32_t(7), true);
    EXPECT_EQ(Apply(off), ERR_NOERROR);
    EXPECT_EQ(m_Sensor->m_ClearOutputInfoCalls.load(), 1);
}

TEST_F(QNV898xOutputs, OutputInfoOfTheOtherInterfaceIsNotRead)
{
    Use(47);
    m_Sensor->m_DataOutInterface.store(1);
    ParamExchange p{XJStringA("Get_OutputInfo_ETH")};
    // Both the value 7 and the unknown name would be refused if they were read. With RS-422
    // active, the Ethernet answer passes without touching the flags or asking for the layout.
    p.SetParameter("SA_OutputDistance1_Ch1_ETH", int32_t(7), true);
    p.SetParameter("SA_OutputCalculation_ETH", XJStringA("Unknown"), true);
    EXPECT_EQ(Apply(p), ERR_NOERROR);
    EXPECT_EQ(Flags(), 0u);
    EXPECT_EQ(Calls(), 0);

    // Flag at 1, only the first numbered output present with 0: the five
    // missing ones count as 1.
    m_Sensor->m_Output.m_Flags.store(SensorQNV898x::oUnlinDist_Ch1);
    ParamExchange rs{XJStringA("Get_OutputInfo_RS422")};
    rs.SetParameter("SA_OutputUnlinearizedDistance1_Ch1_RS422", int32_t(0), true);
    EXPECT_EQ(Apply(rs), ERR_NOERROR);
    // One number changed from 1 to 0, and that alone triggers the rebuild checked below, even
    // though the combined flag stays at 1 because of the other five.
    EXPECT_EQ(m_Capture.Count("iVal["), 1);
    EXPECT_TRUE(m_Capture.Contains("iVal[0]= 0 (from SA_OutputUnlinearizedDistance1_Ch1_RS422)"));
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oUnlinDist_Ch1));
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(m_Sensor->m_LayoutRebuilds.load(), 1);

    // All six at 0 clear it; the single flag of the signal is not read here.
    ParamExchange zero{XJStringA("Get_OutputInfo_RS422")};
    for (int n = 1; n <= 6; ++n) {
        zero.SetParameter(XJStringA::FormatS("SA_OutputUnlinearizedDistance%d_Ch1_RS422", n).c_str(), int32_t(0), true);
    }
    zero.SetParameter("SA_OutputUnlinearizedDistance_Ch1_RS422", int32_t(1), true);
    // Distance n of a channel is the first distance flag shifted left by n - 1, so distance 3 is
    // expected as a shift by 2. The row before it and the symmetry row after it leave no trace in
    // the flags.
    zero.SetParameter("SA_OutputDistance3_Ch2_RS422", int32_t(1), true);
    zero.SetParameter("SA_OutputPeakSymmetry1_Ch1_RS422", int32_t(9), true);
    EXPECT_EQ(Apply(zero), ERR_NOERROR);
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oDistance1_Ch2 << 2));
}

TEST_F(QNV898xOutputs, OutputCommandsFollowTheActiveInterface)
{
    Use(63);
    ErrorMsgNoError ignored;
    // Every value equal: no line, but the layout is asked and the data marked.
    ParamExchange same{XJStringA("Set_Output_ETH")};
    // The flag is already 0, so m_SettingsChanged stays false. The mark for the caller is set all
    // the same, because it follows from a successful Set_ command on the active interface.
    same.SetParameter("SP_OutputVideoRaw_Ch1_ETH", int32_t(0), true);
    EXPECT_EQ(Apply(same), ERR_NOERROR);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(same.ExtractParameterInt("CP_SensorDataChanged", ignored), 1);
    EXPECT_FALSE(m_Sensor->m_SettingsChanged.load());

    ParamExchange top{XJStringA("Set_Output_ETH")};
    top.SetParameter("SP_OutputAdditionalCounter_ETH", int32_t(1), true);
    top.SetParameter("SP_OutputPeakSymmetry_Ch2_ETH", int32_t(1), true);
    // Video outputs are kept in a word of their own, m_Video, while the counter and the symmetry
    // share m_Flags. A check of Flags alone would not show this one.
    top.SetParameter("SP_OutputVideoLight_Ch2_ETH", int32_t(1), true);
    EXPECT_EQ(Apply(top), ERR_NOERROR);
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oAddCounter | SensorQNV898x::oPeakSymmetry_Ch2));
    EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), uint32(SensorQNV898x::oVideoLight_Ch2));
    EXPECT_TRUE(m_Capture.Contains(
        "m_Output.oAddCounter= 1 (from SP_OutputAdditionalCounter_ETH), set m_OutputChanged to true"));

    // The RS-422 commands while Ethernet is active: untouched.
    ParamExchange rs{XJStringA("Get_Output_RS422")};
    // A value of 0 would clear the counter flag set above if it were applied, so the flag that is
    // still set proves that the command was passed over.
    rs.SetParameter("SA_OutputAdditionalCounter_RS422", int32_t(0), true);
    const int32 calls = Calls();
    EXPECT_EQ(Apply(rs), ERR_NOERROR);
    EXPECT_EQ(Calls(), calls);
    EXPECT_TRUE(Flags() & SensorQNV898x::oAddCounter);
    EXPECT_EQ(rs.FindParameter("CP_SensorDataChanged"), nullptr);

    // A Get_ command never marks the data.
    ParamExchange get{XJStringA("Get_Output_ETH")};
    get.SetParameter("SA_OutputAdditionalCounter_ETH", int32_t(0), true);
    EXPECT_EQ(Apply(get), ERR_NOERROR);
    EXPECT_EQ(get.FindParameter("CP_SensorDataChanged"), nullptr);
    // The counter went to 0 through the answer and the symmetry flag is untouched: rows that are
    // not in the parameters keep their value.
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oPeakSymmetry_Ch2));

    // A value of 2: earlier rows stay, later ones are not read.
    ParamExchange bad{XJStringA("Set_Output_ETH")};
    bad.SetParameter("SP_OutputDistance1_Ch1_ETH", int32_t(1), true);
    bad.SetParameter("SP_OutputDistance2_Ch1_ETH", int32_t(2), true);
    // Valid on its own, but it stands behind the refused row 2, so its bit, a shift by 2, stays
    // clear while distance 1 remains set. The failed command does not mark the data as changed.
    bad.SetParameter("SP_OutputDistance3_Ch1_ETH", int32_t(1), true);
    EXPECT_EQ(Apply(bad), ERR_WRONG_PARAMETER);
    EXPECT_TRUE(Flags() & SensorQNV898x::oDistance1_Ch1);
    EXPECT_FALSE(Flags() & (SensorQNV898x::oDistance1_Ch1 << 2));
    EXPECT_EQ(bad.FindParameter("CP_SensorDataChanged"), nullptr);
}

TEST_F(QNV898xOutputs, RefusedListNameRebuildsTheLayoutOfChangedRows)
{
    Use(62);
    m_Sensor->m_DataOutInterface.store(1);
    ParamExchange p{XJStringA("Set_Output_RS422")};
    // The rows are applied before the name lists, so this flag is already set when Q is refused,
    // and it stays set.
    p.SetParameter("SP_OutputDistance2_Ch1_RS422", int32_t(1), true);
    p.SetParameter("SP_OutputCalculation_RS422", XJStringA("Q"), true);
    EXPECT_EQ(Apply(p), ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(Flags(), uint32(SensorQNV898x::oDistance1_Ch1 << 1));
    // The rebuild has to happen despite the error. Without it the flags would already contain
    // distance 2 while the layout still described the frame without it. The change flag is back at
    // false, so nothing is left pending.
    EXPECT_EQ(m_Sensor->m_LayoutRebuilds.load(), 1);
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load());
    EXPECT_TRUE(
        m_Capture.Contains("at 'ApplyOutputSignal (parameters, classFuncParam.c_str(), \"SP_OutputCalculation_RS422\", "
                           "\"SP_OutputStatistic_RS422\")'"));
    EXPECT_EQ(p.FindParameter("CP_SensorDataChanged"), nullptr);

    // Nothing changed before the refused name: no rebuild.
    ParamExchange again{XJStringA("Set_Output_RS422")};
    again.SetParameter("SP_OutputCalculation_RS422", XJStringA("Q"), true);
    EXPECT_EQ(Apply(again), ERR_UNKNOWN_SENSOR_ANSWER);
    // Still the one call of the first command: the second changed no row before its name was
    // refused.
    EXPECT_EQ(Calls(), 1);
}

}  // namespace
