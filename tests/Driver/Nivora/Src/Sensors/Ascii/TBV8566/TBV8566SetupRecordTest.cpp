// The TBV8566's setup record on its simulator over a pty: written, replayed
// and written again it is the same; its statistic and master tables are
// lines the Set_ commands take; a changed setting comes back; records
// written with the table in one line still load.
#include "Src/Sensors/Ascii/TBV8566/SensorTBV8566.h"
#include "Support/AsciiSensorOnPty.h"
#include "Support/SetupRecordCalls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The tests look at the simulator's own table text through m_Sim.Body, so they see what reached
// the device and not just what the driver believes it set.
class TBV8566SetupRecord : public AsciiSensorOnPty<SensorTBV8566> {
protected:
    void SetUp() override { OpenOnPty("TBV8566"); }
};

}  // namespace

TEST_F(TBV8566SetupRecord, ReplaysToTheSameRecordAndRestoresAChangedSetting)
{
    // Taken before anything is changed, so it holds the simulator's starting values, which the
    // checks after the replay expect: ROI 0 2047 and SEG1_A INFINITE.
    const std::string first = SetupRecordOf(*m_Sensor);
    ASSERT_FALSE(first.empty());
    // A read that failed leaves this mark in the record. Two records with the same failure would
    // compare equal, so its absence is checked on both.
    EXPECT_EQ(first.find("!!ERROR!!"), std::string::npos) << first;

    // Changed behind the record's back: the replay must bring it back.
    ParamExchange roi;
    roi.SetParameter("SP_ROIStart", int32_t(10), true);
    roi.SetParameter("SP_ROIEnd", int32_t(1000), true);
    ASSERT_EQ(Run("Set_ROI", roi), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    ParamExchange stat;
    // Signal 4 is SEG1_A. Depth 50 replaces its INFINITE, so the replay has a table entry to
    // restore as well as a plain setting.
    stat.SetParameter("SP_StatisticSignal", int32_t(4), true);
    stat.SetParameter("SP_StatisticDepth", int32_t(50), true);
    ASSERT_EQ(Run("Set_StatisticSignal", stat), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    // Proves the change arrived; without it the checks after the replay could pass on values that
    // had never moved.
    ASSERT_NE(m_Sim.Body("ROI").find("10 1000"), std::string::npos);

    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, first), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_GT(m_Sim.Commands().size(), mark);
    EXPECT_NE(m_Sim.Body("ROI").find("0 2047"), std::string::npos);
    EXPECT_NE(m_Sim.Body("STATISTICSIGNAL").find("SEG1_A INFINITE"), std::string::npos);

    const std::string second = SetupRecordOf(*m_Sensor);
    EXPECT_EQ(second.find("!!ERROR!!"), std::string::npos) << second;
    // Only the part below the header is compared, so the test makes no demand on the header text
    // itself.
    EXPECT_EQ(BelowSetupHeader(first), BelowSetupHeader(second));
}

TEST_F(TBV8566SetupRecord, TablesAreWrittenEntryByEntry)
{
    // Signal 0 is A. The simulator shows the value with three decimals, 1.500, while the record
    // writes 1.5.
    ParamExchange master;
    master.SetParameter("SP_MasterSignal", int32_t(0), true);
    master.SetParameter("SP_MasterValue", 1.5, true);
    ASSERT_EQ(Run("Set_MasterSignal", master), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::string record = SetupRecordOf(*m_Sensor);
    // Each entry has to be a complete Set_ line of its own, with the signal's number and its name.
    // Depth 16385 is how the record writes INFINITE. The search looks for presence only, so the
    // order of the lines is left open.
    for (const char* line :
         {"S_Command=\"Set_StatisticSignal\" SP_StatisticSignal=4 SP_StatisticSignalName=\"SEG1_A\" "
          "SP_StatisticDepth=16385\r\n",
          "S_Command=\"Set_StatisticSignal\" SP_StatisticSignal=2 SP_StatisticSignalName=\"D\" "
          "SP_StatisticDepth=100\r\n",
          "S_Command=\"Set_MasterSignal\" SP_MasterSignal=0 SP_MasterSignalName=\"A\" SP_MasterValue=1.5\r\n"}) {
        EXPECT_NE(record.find(line), std::string::npos) << line << record;
    }
    // No line carries a whole table.
    EXPECT_EQ(record.find("SignalTable="), std::string::npos) << record;

    // A master signal taken away comes back with the record.
    ParamExchange reset;
    reset.SetParameter("SP_MasterSignal", int32_t(0), true);
    ASSERT_EQ(Run("Reset_MasterSignal", reset), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    // The entry must really be gone before the load, or finding it afterwards would prove nothing.
    ASSERT_EQ(m_Sim.Body("MASTERSIGNAL").find("A 1.500"), std::string::npos);
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, record), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_NE(m_Sim.Body("MASTERSIGNAL").find("MASTERSIGNAL A 1.500"), std::string::npos) << m_Sim.Body("MASTERSIGNAL");
    EXPECT_EQ(BelowSetupHeader(SetupRecordOf(*m_Sensor)), BelowSetupHeader(record));
}

TEST_F(TBV8566SetupRecord, RecordsWithATableInOneLineStillLoad)
{
    // As records were written before: the answers of the table reads as the
    // parameters of one Set_ line each.
    XJStringA header;
    // The header comes from the sensor under test, so the hand-written lines below sit under a
    // heading that fits the connected device.
    m_Sensor->MakeSetupHeader(header);
    // The doubled backslashes put the characters \r\n into the quoted table text instead of real
    // line ends, so each table stays on one line of the record. The numbered parameters count from
    // 1 up to the Entries value. The ROI line at the end shows that loading goes on after the
    // tables.
    const std::string old = std::string(header.c_str()) +
                            "\r\n# Current Setup (RAM)\r\n"
                            "S_Command=\"Set_StatisticSignal\" SP_StatisticSignalTable=\"STATISTICSIGNAL A 20\\r\\n"
                            "STATISTICSIGNAL SEG2_B INFINITE\\r\\n\" SP_StatisticSignalEntry1=\"STATISTICSIGNAL A 20\" "
                            "SP_StatisticSignalName1=\"A\" SP_StatisticSignalIndex1=0 SP_StatisticDepth1=20 "
                            "SP_StatisticSignalEntry2=\"STATISTICSIGNAL SEG2_B INFINITE\" "
                            "SP_StatisticSignalName2=\"SEG2_B\" SP_StatisticSignalIndex2=9 SP_StatisticDepth2=16385 "
                            "SP_StatisticSignalEntries=2\r\n"
                            "S_Command=\"Set_MasterSignal\" SP_MasterSignalTable=\"MASTERSIGNAL B 2.250\\r\\n\" "
                            "SP_MasterSignalEntry1=\"MASTERSIGNAL B 2.250\" SP_MasterSignalName1=\"B\" "
                            "SP_MasterSignalIndex1=1 SP_MasterValue1=2.25 SP_MasterSignalTableEntries=1\r\n"
                            "S_Command=\"Set_ROI\" SP_ROIStart=5 SP_ROIEnd=500\r\n";
    // Commands sent while the link was opened come before this mark and are cut off below.
    const size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(LoadSetupRecord(*m_Sensor, old), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    const std::vector<std::string> sent = m_Sim.Commands();
    const std::vector<std::string> tail(sent.begin() + long(mark), sent.end());
    const std::vector<std::string> expected = {"STATISTICSIGNAL A 20\r\n", "STATISTICSIGNAL SEG2_B INFINITE\r\n",
                                               "MASTERSIGNAL B 2.250\r\n", "ROI 5 500\r\n"};
    // An exact match: the one Set_StatisticSignal line becomes two commands, the order of the
    // record is kept, and nothing else is sent. Depth 16385 goes out as INFINITE and 2.25 as
    // 2.250.
    EXPECT_EQ(tail, expected);
}
