// Answers and set commands applied to the QNV894x series' state, on
// objects the factory made that are not open (nothing talks to a device).
#include "Src/Core/SensorFactory.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894xModels.h"

#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Q = SensorQNV894x;

// Each test makes a sensor with Use, passes a ParamExchange to Apply and then looks at the
// sensor's members, at the parameters that Apply added and at the captured log.
class QNV894xApply : public ::testing::Test {
protected:
    // Puts a new sensor in place of the old one, so a test can call it again to start from fresh
    // state. In these tests dataOut 1 goes with the RS-422 commands, 2 with the Ethernet ones and
    // 0 with no data output.
    void Use(int32 type, int32 dataOut = 1)
    {
        SensorCreateFunction create = RegisteredSensorClass(type);
        ASSERT_NE(create, nullptr) << type;
        m_Sensor.reset(dynamic_cast<Q*>(create(m_Logs)));
        ASSERT_NE(m_Sensor, nullptr) << type;
        m_Sensor->m_DataOutInterface.store(dataOut);
        // Both change flags start as false, so one found true or used up later comes from the test
        // or from the applied command.
        m_Sensor->m_OutputChanged.store(false);
        m_Sensor->m_SettingsChanged.store(false);
    }
    // The parameters go both ways: the sensor reads its values from p and may add
    // CP_SensorDataChanged to it, which the tests look up afterwards.
    ERR_CODE Apply(ParamExchange& p)
    {
        m_Sensor->m_SensorErrorMsg.Clear();
        return m_Sensor->ApplySensorParams(p);
    }
    std::string Error() { return m_Sensor->m_SensorErrorMsg.GetText().c_str(); }
    uint32 Flags() const { return m_Sensor->m_Output.m_Flags.load(); }
    // Computation place (0-based) p of queue q named name.
    void Computation(int32 q, int32 p, const char* name)
    {
        // The place counts from 0 here, while the ID in a command counts from 1: ID 2 is place 1.
        Q::CalcStatSlot& slot = m_Sensor->m_Computation[q][p];
        slot.m_Active = true;
        slot.m_Name = name;
        slot.m_Queue = q;
    }
    bool AnyCalculationOrStatistic() const
    {
        for (auto& queue : m_Sensor->m_Output.oCalculation) {
            for (bool b : queue) {
                if (b) {
                    return true;
                }
            }
        }
        for (auto& place : m_Sensor->m_Output.oStatistic) {
            for (bool b : place) {
                if (b) {
                    return true;
                }
            }
        }
        return false;
    }

    XJLogFileList m_Logs;
    // Built from m_Logs, so it has to be declared after it. Destruction runs the other way round:
    // first the sensor, then the capture, then the log list.
    LogCapture m_Capture{m_Logs};
    std::unique_ptr<Q> m_Sensor;
};

TEST_F(QNV894xApply, FactoryObjectsTheirNamesAndDefaults)
{
    struct Model {
        int32 type;
        const char* name;
        // Differs from the type name for types 65 and 67, which have QNW in place of QNV.
        const char* browserName;
        double maxRate;
    };
    for (const Model& m : {Model{64, "QNV8946", "QNV8946", 8000.0}, Model{65, "QNV8944", "QNW8944", 8000.0},
                           Model{66, "QNV8943", "QNV8943", 25000.0}, Model{67, "QNV8940", "QNW8940", 25000.0}}) {
        SCOPED_TRACE(m.type);
        Use(m.type);
        EXPECT_EQ(m_Sensor->SensorType(), m.type);
        EXPECT_STREQ(m_Sensor->SensorTypeName(), m.name);
        EXPECT_STREQ(m_Sensor->SensorBrowserName(), m.browserName);
        ParamExchange props;
        m_Sensor->GetSensorProperties(props);
        // The lookup asks for a DOUBLE, so a rate stored as an integer would be reported as
        // missing.
        const ParamExchange::Entry* rate = props.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE);
        ASSERT_NE(rate, nullptr);
        EXPECT_DOUBLE_EQ(rate->GetDouble(), m.maxRate);
        int32 count = 0;
        const int32* rates = m_Sensor->GetSupportedBaudrates(count);
        ASSERT_EQ(count, 9);
        EXPECT_EQ(rates[0], 921600);
        EXPECT_EQ(rates[8], 9600);
        EXPECT_EQ(m_Sensor->GetSupportedByteSizes(count)[0], 8);
        EXPECT_EQ(m_Sensor->GetSupportedParities(count)[0], 0);
        EXPECT_EQ(m_Sensor->GetSupportedStopbits(count)[0], 0);
        EXPECT_EQ(m_Sensor->GetSupportedSensorAddresses(count)[0], 0);
        EXPECT_EQ(Flags(), 0u);
        EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), 0u);
        // The numbers cover 30 computation slots, 62 to 91, and nine statistic slots, 92 to 100.
        // An unused slot has queue -1, because 0 is already a valid queue.
        for (int32 n = 62; n <= 100; ++n) {
            const Q::CalcStatSlot* slot = m_Sensor->GetCalcStatSlot(n);
            ASSERT_NE(slot, nullptr) << n;
            EXPECT_FALSE(slot->m_Active);
            EXPECT_EQ(slot->m_Queue, -1);
        }
    }
}

// Computation slots are numbered 62 + 10 * queue + place, so queue 2 with place 9 gives 91.
// Statistic slots are numbered 92 + 3 * place + kind, with the kinds in the order Min, Peak, Max,
// so place 1 with kind 1 gives 96.
TEST_F(QNV894xApply, SlotsBySignalNumber)
{
    Use(64);
    Q& s = *m_Sensor;
    EXPECT_EQ(s.GetCalcStatSlot(62), &s.m_Computation[Q::Ch1][0]);
    EXPECT_EQ(s.GetCalcStatSlot(72), &s.m_Computation[Q::Ch2][0]);
    EXPECT_EQ(s.GetCalcStatSlot(91), &s.m_Computation[Q::Sys][9]) << "Sys place 10";
    EXPECT_EQ(s.GetCalcStatSlot(92), &s.m_Statistic[0][0]) << "Min of place 1";
    EXPECT_EQ(s.GetCalcStatSlot(96), &s.m_Statistic[1][1]) << "Peak of place 2";
    EXPECT_EQ(s.GetCalcStatSlot(100), &s.m_Statistic[2][2]) << "Max of place 3";
    // 61 and 101 are the direct neighbours of the valid range; each number outside it gives null,
    // so a caller has to check the result.
    for (int32 none : {-1, 0, 11, 61, 101, 1000}) {
        EXPECT_EQ(s.GetCalcStatSlot(none), nullptr) << none;
    }
    EXPECT_EQ(s.FirstOutputNotOfKind0(), -1) << "nothing transmitted";
    s.m_SelectedData[0] = 0;
    s.m_SelectedData[1] = 7;
    s.m_SelectedData[2] = 14;
    // Only this many entries of m_SelectedData count. With 2, the 14 in the third place is not
    // seen; with 3, its position 2 is returned.
    s.m_ValsPerFrameFromSensor.store(2);
    EXPECT_EQ(s.FirstOutputNotOfKind0(), -1) << "distances only";
    s.m_ValsPerFrameFromSensor.store(3);
    EXPECT_EQ(s.FirstOutputNotOfKind0(), 2);
}

TEST_F(QNV894xApply, ComputationTableModes)
{
    Use(64);
    // Without the table text nothing changes.
    Computation(Q::Ch1, 3, "keep");
    // The constructor argument is the command name, which decides how the parameters are applied.
    ParamExchange none{XJStringA("Get_Computation")};
    EXPECT_EQ(Apply(none), 0) << Error();
    EXPECT_TRUE(m_Sensor->m_Computation[Q::Ch1][3].m_Active);

    ParamExchange all{XJStringA("Get_AllParameters")};
    // Its presence is what starts the update. The entries themselves come from the numbered
    // parameters, so the content of the text does not matter here.
    all.SetParameter("SA_ComputationTable", XJStringA("..."), true);
    all.SetParameter("SA_ComputationEntries", int32_t(2), true);
    // The IDs count from 1: queue 0 with ID 2 becomes signal 63, and queue 2 with ID 10 becomes
    // signal 91.
    const struct {
        int32 queue, id, op;
        const char* name;
    } entries[] = {{0, 2, 5, "THICK"}, {2, 10, 4, "SUM"}};
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        all.SetParameter(("SA_ComputationQueue" + n).c_str(), int32_t(entries[i].queue), true);
        all.SetParameter(("SA_ComputationID" + n).c_str(), int32_t(entries[i].id), true);
        all.SetParameter(("SA_ComputationOperation" + n).c_str(), int32_t(entries[i].op), true);
        all.SetParameter(("SA_ComputationName" + n).c_str(), XJStringA(entries[i].name), true);
    }
    // A full answer also runs the output part. Without a data output that part only deselects, so
    // no output parameters are needed.
    m_Sensor->m_DataOutInterface.store(0);
    EXPECT_EQ(Apply(all), 0) << Error();
    // A table replaces all slots, so the computation placed by hand is gone although no entry
    // mentions it.
    EXPECT_FALSE(m_Sensor->m_Computation[Q::Ch1][3].m_Active) << "cleared first";
    EXPECT_EQ(std::string(m_Sensor->GetCalcStatSlot(63)->m_Name.c_str()), "THICK");
    EXPECT_EQ(m_Sensor->GetCalcStatSlot(91)->m_Queue, Q::Sys);

    // A median on an active place frees it; one Set_Computation changes one slot.
    ParamExchange set{XJStringA("Set_Computation")};
    set.SetParameter("SP_ComputationQueue", int32_t(0), true);
    set.SetParameter("SP_ComputationID", int32_t(2), true);
    // Operation 1 is the median. It takes no slot, so applying it to ID 2 empties signal 63 and
    // its name, while signal 91 stays active.
    set.SetParameter("SP_ComputationOperation", int32_t(1), true);
    EXPECT_EQ(Apply(set), 0) << Error();
    EXPECT_FALSE(m_Sensor->GetCalcStatSlot(63)->m_Active);
    EXPECT_TRUE(m_Sensor->GetCalcStatSlot(63)->m_Name.IsEmpty());
    EXPECT_TRUE(m_Sensor->GetCalcStatSlot(91)->m_Active);

    ParamExchange bad{XJStringA("Set_Computation")};
    // The queues are 0 to 2, so 3 is the first value past them.
    bad.SetParameter("SP_ComputationQueue", int32_t(3), true);
    bad.SetParameter("SP_ComputationID", int32_t(1), true);
    bad.SetParameter("SP_ComputationOperation", int32_t(4), true);
    EXPECT_EQ(Apply(bad), ERR_WRONG_PARAMETER) << "left pending, returned by the base's check";
    EXPECT_NE(Error().find("SP_ComputationQueue"), std::string::npos) << Error();
}

TEST_F(QNV894xApply, OutputSignalNamesSelectActiveSlotsOnly)
{
    Use(66, 1);
    // The same name stands in two queues on purpose: a name is looked up in all of them, not just
    // in the first that has it.
    Computation(Q::Ch1, 0, "THICK");
    Computation(Q::Ch2, 4, "THICK");
    Computation(Q::Sys, 9, "SUM");
    // Place 2, kind Max. The statistic name carries its ending, and the whole text has to match.
    m_Sensor->m_Statistic[1][2].m_Active = true;
    m_Sensor->m_Statistic[1][2].m_Name = "01DIST2_MAX";
    m_Sensor->m_Statistic[1][2].m_Queue = 0;

    struct Case {
        const char* calc;  // null: absent
        const char* stat;
        ERR_CODE code;
        int selected;  // number of selected slots afterwards
    };
    const Case cases[] = {
        {"THICK", nullptr, 0, 2},   // a name in two queues selects both
        {"", "01DIST2_MAX", 0, 1},  // empty calculation text: one word
        {"THICK  SUM", "", 0, 3},   // two blanks: no inactive slot
        {" ", "", 0, 0},            // blanks alone select nothing
        {nullptr, nullptr, 0, 0},   // both absent: everything deselected
        {"SUM", "01DIST2_MIN", ERR_APPLYING_PARAMS, 0},
    };
    // All cases run on the same sensor, so each also shows that the earlier selection is dropped:
    // after two slots for "THICK", the next case ends with one.
    for (const Case& c : cases) {
        ParamExchange p{XJStringA("Get_Output_RS422")};
        if (c.calc) {
            p.SetParameter("SA_OutputCalculation_RS422", XJStringA(c.calc), true);
        }
        if (c.stat) {
            p.SetParameter("SA_OutputStatistic_RS422", XJStringA(c.stat), true);
        }
        // In the last case SUM exists but is not selected either: the unknown statistic name makes
        // the command fail, and no slot is left selected.
        EXPECT_EQ(Apply(p), c.code) << (c.calc ? c.calc : "-") << " / " << (c.stat ? c.stat : "-");
        int selected = 0;
        for (auto& queue : m_Sensor->m_Output.oCalculation) {
            for (bool b : queue) {
                selected += b ? 1 : 0;
            }
        }
        for (auto& place : m_Sensor->m_Output.oStatistic) {
            for (bool b : place) {
                selected += b ? 1 : 0;
            }
        }
        EXPECT_EQ(selected, c.selected) << (c.calc ? c.calc : "-");
    }
    // Apply clears the error text, so this message comes from the last case, which has to remain
    // the refused one.
    EXPECT_NE(Error().find("Parameter value 01DIST2_MIN is not found in calculation or statistic list"),
              std::string::npos)
        << Error();
    // Only a change is logged. The first THICK sets the slot, the second case clears it and the
    // third sets it again, which makes two lines.
    EXPECT_EQ(m_Capture.Count("m_Output.oCalculation[0][0]= true, set m_OutputChanged to true"), 2);
}

// Flags are applied before the names. When a name is refused, the flags already changed stay, and
// the frame layout is rebuilt to match them before the error returns.
TEST_F(QNV894xApply, ARefusedNameKeepsTheChangesOfTheSameCommand)
{
    Use(64, 1);
    ParamExchange p{XJStringA("Set_Output_RS422")};
    p.SetParameter("SP_OutputDistance1_Ch1_RS422", int32_t(1), true);
    p.SetParameter("SP_OutputCalculation_RS422", XJStringA("NOSUCH"), true);
    EXPECT_EQ(Apply(p), ERR_APPLYING_PARAMS);
    EXPECT_NE(Error().find("Parameter value NOSUCH is not found"), std::string::npos) << Error();
    EXPECT_TRUE((Flags() & Q::oDistance1_Ch1) != 0);
    // One flag gives one value per frame, and signal number 0 stands for distance 1 of channel 1.
    EXPECT_EQ(m_Sensor->m_ValsPerFrameFromSensor.load(), 1) << "the changed flag got its layout";
    EXPECT_EQ(m_Sensor->m_SelectedData[0], 0);
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load()) << "consumed by that rebuild";
    EXPECT_EQ(p.FindParameter("CP_SensorDataChanged"), nullptr) << "the rest of the command did not run";

    // Nothing changed before the refusal: the flag stays as it was.
    m_Sensor->m_OutputChanged.store(true);
    ParamExchange q{XJStringA("Get_Output_RS422")};
    q.SetParameter("SA_OutputCalculation_RS422", XJStringA("NOSUCH"), true);
    // A marker put in by the test. Distance 1 is still selected from the first command, so only a
    // rebuild can turn the 61 back into 0.
    m_Sensor->m_SelectedData[0] = 61;
    EXPECT_EQ(Apply(q), ERR_APPLYING_PARAMS);
    // The pending flag alone is enough to start the rebuild, even though this command changed
    // nothing and was refused.
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load()) << "the layout was rebuilt";
    EXPECT_EQ(m_Sensor->m_SelectedData[0], 0);
}

TEST_F(QNV894xApply, ModelsApplyTheirOwnOutputCommand)
{
    // QNV8946 on RS-422: distance 3 is not its own, a set one is cleared.
    Use(64, 1);
    // Starts with a distance that this model lacks and a timestamp that it has, to show that only
    // the first is cleared.
    m_Sensor->m_Output.m_Flags.store(Q::oDistance3_Ch1 | Q::oAddTimestampHi);
    ParamExchange p{XJStringA("Set_Output_RS422")};
    // The value 1 must not take effect: a field outside the model is forced to 0 whatever the
    // command asks for.
    p.SetParameter("SP_OutputDistance3_Ch1_RS422", int32_t(1), true);
    p.SetParameter("SP_OutputVideoRaw_Ch1_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(p), 0) << Error();
    EXPECT_EQ(Flags(), uint32(Q::oAddTimestampHi)) << "the serial set keeps the timestamp";
    EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), uint32(Q::oVideoRaw_Ch1));
    // The line end is part of the search. Without it, the longer line checked next would also
    // match and the short line would go unproved. Both kinds of line end are accepted.
    EXPECT_TRUE(m_Capture.Contains("m_Output.oDistance3_Ch1= 0\n") ||
                m_Capture.Contains("m_Output.oDistance3_Ch1= 0\r"));
    EXPECT_TRUE(m_Capture.Contains("m_Output.oDistance3_Ch1= 0, set m_OutputChanged to true"));
    // The 0 was not read from the command, so no log line names this parameter as its source.
    EXPECT_FALSE(m_Capture.Contains("from SP_OutputDistance3_Ch1_RS422"));
    ASSERT_NE(p.FindParameter("CP_SensorDataChanged", ParamExchange::INT32), nullptr);

    // QNV8940 on Ethernet: the serial-only fields are cleared, distance 6 is applied.
    Use(67, 2);
    m_Sensor->m_Output.m_Flags.store(Q::oAddTimestampHi);
    ParamExchange e{XJStringA("Set_Output_ETH")};
    e.SetParameter("SP_OutputDistance6_Ch1_ETH", int32_t(1), true);
    // Asks for a field that exists on the serial side only. It is cleared in spite of the 1, and
    // the log line below shows that this counts as a change.
    e.SetParameter("SP_OutputAdditionalTimestampHi_ETH", int32_t(1), true);
    EXPECT_EQ(Apply(e), 0) << Error();
    EXPECT_EQ(Flags(), uint32(Q::oDistance6_Ch1));
    EXPECT_TRUE(m_Capture.Contains("m_Output.oAddTimestampHi= 0, set m_OutputChanged to true"));

    // The output command of the interface not in use goes to the class
    // unchanged; a value 2 fails at its parameter.
    Use(67, 2);
    ParamExchange serial{XJStringA("Set_Output_RS422")};
    serial.SetParameter("SP_OutputDistance1_Ch1_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(serial), 0) << Error();
    // The command for the other interface succeeds but selects nothing.
    EXPECT_EQ(Flags(), 0u);
    // Nothing to change: the layout is still rebuilt and the data marked changed.
    Use(67, 2);
    m_Sensor->m_Output.m_Flags.store(Q::oDistance1_Ch1);
    // Set by hand to show that the rebuild uses it up even when the command's only value equals
    // the current state.
    m_Sensor->m_OutputChanged.store(true);
    ParamExchange same{XJStringA("Set_Output_ETH")};
    same.SetParameter("SP_OutputDistance1_Ch1_ETH", int32_t(1), true);
    EXPECT_EQ(Apply(same), 0) << Error();
    EXPECT_EQ(Flags(), uint32(Q::oDistance1_Ch1));
    EXPECT_FALSE(m_Sensor->m_OutputChanged.load()) << "consumed by the rebuild";
    EXPECT_EQ(m_Sensor->m_ValsPerFrameFromSensor.load(), 1);
    const ParamExchange::Entry* changed = same.FindParameter("CP_SensorDataChanged", ParamExchange::INT32);
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->GetInt(), 1);

    Use(67, 1);
    // Selected by hand as a marker: applying the name lists would deselect it, since the command
    // does not name it.
    m_Sensor->m_Output.oStatistic[0][1] = true;
    ParamExchange two{XJStringA("Set_Output_RS422")};
    two.SetParameter("SP_OutputAdditionalCounter_RS422", int32_t(2), true);
    // An unknown name would return ERR_APPLYING_PARAMS. Getting ERR_WRONG_PARAMETER instead shows
    // that the range check of the counter ended the command first.
    two.SetParameter("SP_OutputCalculation_RS422", XJStringA("NOSUCH"), true);
    EXPECT_EQ(Apply(two), ERR_WRONG_PARAMETER);
    EXPECT_NE(Error().find("Parameter 'SP_OutputAdditionalCounter_RS422' (2) is out of range (0 - 1)!"),
              std::string::npos)
        << Error();
    EXPECT_TRUE(m_Sensor->m_Output.oStatistic[0][1]) << "the lists were not applied";
    EXPECT_EQ(Flags() & Q::oAddCounter, 0u);
}

TEST_F(QNV894xApply, OutputAnswersOfTheActiveInterface)
{
    Use(65, 1);
    // Not the active interface: nothing applied.
    ParamExchange eth{XJStringA("Get_Output_ETH")};
    eth.SetParameter("SA_OutputDistance1_Ch1_ETH", int32_t(1), true);
    EXPECT_EQ(Apply(eth), 0) << Error();
    EXPECT_EQ(Flags(), 0u);

    // Information answer: one numbered value 0, the five absent ones count
    // as the field's 1.
    m_Sensor->m_Output.m_Flags.store(Q::oUnlinDist_Ch1);
    ParamExchange info{XJStringA("Get_OutputInfo_RS422")};
    // Six numbered values feed one flag, which is set if at least one of them is not 0. Here that
    // is one 0 and five absent values taken as 1, so the flag stays set.
    info.SetParameter("SA_OutputUnlinearizedDistance1_Ch1_RS422", int32_t(0), true);
    info.SetParameter("SA_OutputVideoRaw_Ch2_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(info), 0) << Error();
    EXPECT_EQ(Flags(), uint32(Q::oUnlinDist_Ch1));
    // The log line names the parameter only for the value that was really present.
    EXPECT_EQ(m_Capture.Count("iVal[0]= 0 (from SA_OutputUnlinearizedDistance1_Ch1_RS422)"), 1);
    EXPECT_EQ(m_Sensor->m_Output.m_Video.load(), 0u) << "channel 2 is not applied";

    // Full answer: the numbered group runs after the single parameter.
    ParamExchange all{XJStringA("Get_AllParameters")};
    all.SetParameter("SA_OutputRS422", int32_t(1), true);
    // The single parameter says 1 and the six numbered ones say 0. The flag ends as 0, which
    // proves that the numbered group has the last word.
    all.SetParameter("SA_OutputUnlinearizedDistance_Ch1_RS422", int32_t(1), true);
    for (int k = 1; k <= 6; ++k) {
        all.SetParameter(("SA_OutputUnlinearizedDistance" + std::to_string(k) + "_Ch1_RS422").c_str(), int32_t(0),
                         true);
    }
    EXPECT_EQ(Apply(all), 0) << Error();
    EXPECT_EQ(Flags() & Q::oUnlinDist_Ch1, 0u);

    // Ethernet information clears the serial-only fields it never names.
    Use(65, 2);
    m_Sensor->m_Output.m_Flags.store(Q::oAddTrgTimeDiff);
    // The answer carries no parameters at all, so the clearing cannot depend on one being present.
    ParamExchange ethInfo{XJStringA("Get_OutputInfo_ETH")};
    EXPECT_EQ(Apply(ethInfo), 0) << Error();
    EXPECT_EQ(Flags(), 0u);
    EXPECT_TRUE(m_Capture.Contains("m_Output.oAddTrgTimeDiff= 0, set m_OutputChanged to true"));

    // A full answer without a data output deselects everything.
    Use(65, 0);
    m_Sensor->m_Output.m_Flags.store(Q::oDistance1_Ch1 | Q::oAddCounter);
    m_Sensor->m_Output.oStatistic[0][1] = true;
    ParamExchange none{XJStringA("Get_AllParameters")};
    // A distance the answer reports as selected is ignored as well, because no interface is there
    // to send it.
    none.SetParameter("SA_OutputDistance2_Ch1_RS422", int32_t(1), true);
    EXPECT_EQ(Apply(none), 0) << Error();
    EXPECT_EQ(Flags(), 0u);
    // The names are deselected along with the flags; the statistic selected by hand above would
    // show up here if they were not.
    EXPECT_FALSE(AnyCalculationOrStatistic());
    EXPECT_TRUE(m_Capture.Contains("m_Output.oAddCounter= 0, set m_OutputChanged to true"));
}

TEST_F(QNV894xApply, ModesAndTheirRanges)
{
    Use(64);
    ParamExchange get{XJStringA("Get_SyncMode")};
    // Answers may hold one mode more than commands: 5 is what the keyword SLAVE_FIELDBUS reads as,
    // but it cannot be set.
    get.SetParameter("SA_SyncMode", int32_t(5), true);
    EXPECT_EQ(Apply(get), 0) << Error();
    EXPECT_EQ(m_Sensor->m_SyncMode.load(), 5);
    ParamExchange set{XJStringA("Set_SyncMode")};
    set.SetParameter("SP_SyncMode", int32_t(5), true);
    EXPECT_EQ(Apply(set), ERR_WRONG_PARAMETER);
    EXPECT_NE(Error().find("Parameter 'SP_SyncMode' (5) is out of range (0 - 4)!"), std::string::npos) << Error();

    ParamExchange trigger{XJStringA("Set_TriggerSource")};
    trigger.SetParameter("SP_TriggerSource", int32_t(2), true);
    EXPECT_EQ(Apply(trigger), 0) << Error();
    EXPECT_EQ(m_Sensor->m_TriggerMode.load(), 2);
    // The trigger source also switches how the timestamp helper expects data to arrive, so the two
    // have to change together.
    EXPECT_EQ(m_Sensor->m_TimestampHelper.GetDataArrivingMode(), int32(ZKSensor::TimestampHelper::SingleTriggered));
    EXPECT_NE(trigger.FindParameter("CP_SensorDataChanged", ParamExchange::INT32), nullptr);
    ParamExchange absent{XJStringA("Set_TriggerSource")};
    // The command marks the data as changed even without its parameter, and the missing value is
    // no error.
    EXPECT_EQ(Apply(absent), 0) << Error();
    EXPECT_NE(absent.FindParameter("CP_SensorDataChanged", ParamExchange::INT32), nullptr);

    ParamExchange shutter{XJStringA("Get_AllParameters")};
    // 0 is refused when applied, although the answer "SEARCH_(INVALID)" reads as 0. A full answer
    // with that keyword therefore fails here.
    shutter.SetParameter("SA_ShutterMode", int32_t(0), true);
    EXPECT_EQ(Apply(shutter), ERR_WRONG_PARAMETER);

    ParamExchange info{XJStringA("Get_AllParameters")};
    // SA_Range and SA_Range_Ch1 both end in the upper limit of channel 1, so their order decides:
    // 1.0 is written first and then replaced by 3.0.
    info.SetParameter("SA_Range", 1.0, true);
    info.SetParameter("SA_Range_Ch1", 3.0, true);
    info.SetParameter("SA_Name_Ch2", XJStringA("CH2-SENSOR"), true);
    info.SetParameter("SA_SystemSignalRangeLowerLimit", -2.5, true);
    EXPECT_EQ(Apply(info), 0) << Error();
    EXPECT_DOUBLE_EQ(m_Sensor->m_SensorInfo[Q::Ch1].m_Range[Q::UPPER], 3.0) << "the _Ch1 value is applied second";
    EXPECT_EQ(std::string(m_Sensor->m_SensorInfo[Q::Ch2].m_SensorName.c_str()), "CH2-SENSOR");
    // The system signal has its own entry beside the two channels, and its limits come from
    // separate parameters.
    EXPECT_DOUBLE_EQ(m_Sensor->m_SensorInfo[Q::Sys].m_Range[Q::LOWER], -2.5);
}

TEST_F(QNV894xApply, StatisticTableOfThreePlaces)
{
    Use(66);
    // Gives the second table row a computation to be found by name, since its index is -1.
    Computation(Q::Sys, 1, "SUM");
    ParamExchange p{XJStringA("Get_StatisticSignal")};
    p.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    // One entry more than there are places. The fourth row is dropped with a log line, and the
    // command still succeeds.
    p.SetParameter("SA_StatisticSignalEntries", int32_t(4), true);
    const struct {
        const char* name;
        int32 index;
    } rows[] = {{"01DIST2", 1}, {"SUM", -1}, {"OTHER", 20}, {"01DIST1", 0}};
    for (int n = 1; n <= 4; ++n) {
        p.SetParameter(("SA_StatisticSignalName" + std::to_string(n)).c_str(), XJStringA(rows[n - 1].name), true);
        p.SetParameter(("SA_StatisticSignalIndex" + std::to_string(n)).c_str(), int32_t(rows[n - 1].index), true);
    }
    EXPECT_EQ(Apply(p), 0) << Error();
    Q& s = *m_Sensor;
    // One row fills three slots: 01DIST2 takes 92, 93 and 94, with the endings _MIN, _PEAK and
    // _MAX added to its name.
    EXPECT_EQ(std::string(s.GetCalcStatSlot(92)->m_Name.c_str()), "01DIST2_MIN");
    EXPECT_EQ(s.GetCalcStatSlot(94)->m_Queue, Q::Ch1);
    EXPECT_EQ(std::string(s.GetCalcStatSlot(96)->m_Name.c_str()), "SUM_PEAK");
    EXPECT_EQ(s.GetCalcStatSlot(96)->m_Queue, Q::Sys) << "the computation's queue";
    EXPECT_FALSE(s.GetCalcStatSlot(98)->m_Active) << "an index of no signal";
    // The third row's slots get their names although they are not active, so a name alone does not
    // show that a slot is in use.
    EXPECT_EQ(std::string(s.GetCalcStatSlot(100)->m_Name.c_str()), "OTHER_MAX");
    EXPECT_TRUE(m_Capture.Contains("SA_StatisticSignalEntries= 4, only the first 3 are kept"));

    // A query for one signal leaves the table.
    ParamExchange one{XJStringA("Get_StatisticSignal")};
    // This parameter marks the query as one for a single signal. Without it, the entry count of 0
    // below would clear all places.
    one.SetParameter("SP_StatisticSignal", int32_t(2), true);
    one.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    one.SetParameter("SA_StatisticSignalEntries", int32_t(0), true);
    EXPECT_EQ(Apply(one), 0) << Error();
    EXPECT_TRUE(s.GetCalcStatSlot(92)->m_Active);

    // A signal past the channel's twelve: named, not used, no queue.
    ParamExchange past{XJStringA("Get_StatisticSignal")};
    past.SetParameter("SA_StatisticSignalTable", XJStringA("..."), true);
    past.SetParameter("SA_StatisticSignalEntries", int32_t(1), true);
    past.SetParameter("SA_StatisticSignalName1", XJStringA("CALC9"), true);
    // The channel's signals have the indices 0 to 11, so 12 is the first one past them.
    past.SetParameter("SA_StatisticSignalIndex1", int32_t(12), true);
    // Called directly instead of through Apply, so the code checked is that of this method alone.
    EXPECT_EQ(s.ApplyStatisticSignalTable(past, 1), 0) << Error();
    for (int32 n = 92; n <= 94; ++n) {
        EXPECT_FALSE(s.GetCalcStatSlot(n)->m_Active) << n;
        EXPECT_EQ(s.GetCalcStatSlot(n)->m_Queue, -1) << n;
    }
    EXPECT_EQ(std::string(s.GetCalcStatSlot(93)->m_Name.c_str()), "CALC9_PEAK");

    // No entries, or no count at all: every place cleared; the missing
    // count is an error.
    for (const bool withCount : {true, false}) {
        SCOPED_TRACE(withCount);
        // Fills the places again before each pass; otherwise the second pass would find them
        // already empty and prove nothing.
        Apply(p);
        ASSERT_TRUE(s.GetCalcStatSlot(92)->m_Active);
        ParamExchange empty{XJStringA("Get_AllParameters")};
        // An empty text still counts as present, so the table is applied.
        empty.SetParameter("SA_StatisticSignalTable", XJStringA(""), true);
        if (withCount) {
            empty.SetParameter("SA_StatisticSignalEntries", int32_t(0), true);
        }
        // The direct call below does not go through Apply, which otherwise clears the error text.
        m_Sensor->m_SensorErrorMsg.Clear();
        // Without the count the method fails, but the checks after it are the same for both
        // passes: the places are cleared in either case.
        EXPECT_EQ(s.ApplyStatisticSignalTable(empty, 0), withCount ? 0 : ERR_NOT_FOUND) << Error();
        for (int32 n = 92; n <= 100; ++n) {
            EXPECT_FALSE(s.GetCalcStatSlot(n)->m_Active) << n;
            EXPECT_TRUE(s.GetCalcStatSlot(n)->m_Name.IsEmpty()) << n;
            EXPECT_EQ(s.GetCalcStatSlot(n)->m_Queue, -1) << n;
        }
    }
    // The pass without a count runs last, so its message is the one still stored.
    EXPECT_NE(Error().find("Parameter 'SA_StatisticSignalEntries' is missing!"), std::string::npos) << Error();
}

}  // namespace
