/*
 * Switches a sensor's log file on and off and checks what is then on disk. The fixture gives each
 * test its own folder and a TestSensor; Enable packs the IP_ parameters and calls EnableLogging,
 * and OnlyFile flushes the logs and reads back the one file written. The tests compare the
 * folder's content, the file's text and the IA_ values that GetLoggingInfo fills in. Where only
 * the logged lines matter, a LogCapture hangs in the log list instead.
 */
#include "TestSensor.h"

#include "Src/Core/ZKSensor.h"
#include "Support/FakeHWInterface.h"
#include "Support/LogCapture.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives bare names without the path, in the order readdir happens to deliver them. A folder that
// cannot be opened gives an empty list, just as an empty folder does.
std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    return names;
}

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A folder of its own for each test, removed with everything in it.
class SensorLoggingTest : public ::testing::Test {
protected:
    // If the folder could not be made, the assertion leaves SetUp before the sensor exists; the
    // test body is then skipped, but TearDown still runs and resets empty pointers.
    void SetUp() override
    {
        m_Folder = std::make_unique<nivoratest::TempFolder>("nivora_core_log");
        ASSERT_TRUE(m_Folder->Ok());
        m_Dir = m_Folder->Path();
        m_Sensor = std::make_unique<TestSensor>(m_Parent);
    }
    void TearDown() override
    {
        // The sensor goes first, because it may still hold a log file open in the folder that the
        // next line removes.
        m_Sensor.reset();
        m_Folder.reset();
    }

    // A negative mask leaves IP_LogType out altogether, so the sensor uses its own default. A test
    // that wants to send a negative mask must therefore build its parameters by hand.
    ERR_CODE Enable(int32 enable, const std::string& file, int32 deletePrevious = 0, int32 types = -1)
    {
        ParamExchange p(XJStringA("Enable_Logging"));
        p.SetParameter("IP_EnableLogging", enable, true);
        p.SetParameter("IP_LogFile", XJStringA(file.c_str()), true);
        p.SetParameter("IP_DeletePreviousLogfile", deletePrevious, true);
        if (types >= 0) {
            p.SetParameter("IP_LogType", types, true);
        }
        return m_Sensor->EnableLogging(p);
    }

    // Flushes first, since lines may still be buffered. With no file or more than one the result
    // is empty, so a search for an expected line then fails.
    std::string OnlyFile()
    {
        m_Sensor->GetSensorLogs().Flush();
        const std::vector<std::string> files = FilesIn(m_Dir);
        return files.size() == 1 ? ReadFile(m_Dir + "/" + files[0]) : std::string();
    }

    // Declared before the sensor, so it is destroyed after it: the sensor is constructed with this
    // list.
    XJLogFileList m_Parent;
    std::unique_ptr<nivoratest::TempFolder> m_Folder;
    std::string m_Dir;
    std::unique_ptr<TestSensor> m_Sensor;
};

}  // namespace

TEST_F(SensorLoggingTest, WithoutTheSwitchNothingChanges)
{
    ParamExchange p(XJStringA("Enable_Logging"));
    p.SetParameter("IP_LogFile", XJStringA((m_Dir + "/").c_str()), true);
    EXPECT_EQ(m_Sensor->EnableLogging(p), 0);
    // IP_LogFile alone opens nothing; it takes IP_EnableLogging to act on the name.
    EXPECT_EQ(m_Sensor->GetSensorLogs().GetCount(), 0);
    EXPECT_TRUE(FilesIn(m_Dir).empty());
    // A collected error is the result.
    m_Sensor->m_SensorErrorMsgAsync.SetError(ERR_WARNING, "Test", "pending");
    // The parameters are those that gave 0 above; only the error waiting in the asynchronous store
    // changes the result.
    EXPECT_EQ(m_Sensor->EnableLogging(p), ERR_WARNING);
}

TEST_F(SensorLoggingTest, AFolderGetsTheDefaultNameAndTheIdentificationLine)
{
    // The trailing slash marks the name as a folder, to which the default file name is added.
    ASSERT_EQ(Enable(1, m_Dir + "/"), 0);
    const std::vector<std::string> files = FilesIn(m_Dir);
    ASSERT_EQ(files.size(), 1u);
    // The default pattern with its fields filled in: four digits for %yyyy, two each for %MM, %dd,
    // %hh, %mm and %ss, and six for %Us.
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(SensorLog_\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}\.\d{6}\.txt)")))
        << files[0];
    const std::string text = OnlyFile();
    EXPECT_TRUE(
        std::regex_search(text, std::regex("Nivora is located at /[^,]+, loaded address is 0x[0-9A-F]{16}, "
                                           "version is 5\\.5\\.0\\.400 \\(64 Bit\\), current sensor instance is "
                                           "TSENSOR, OS .*Linux")))
        << text;
    EXPECT_NE(text.find("IP_EnableLogging=1"), std::string::npos);

    ParamExchange info;
    m_Sensor->GetLoggingInfo(info);
    EXPECT_EQ(info.FindParameter("IA_EnableLogging")->GetInt(), 1);
    EXPECT_EQ(info.FindParameter("IA_LogAppend")->GetInt(), 1);
    // No IP_LogType was given, so the mask has all 31 value bits of an int32 set.
    EXPECT_EQ(info.FindParameter("IA_LogType")->GetInt(), 2147483647);
    const std::string current = info.ExtractParameterStr("IA_LogCurrentName", m_Sensor->m_SensorErrorMsg).c_str();
    EXPECT_EQ(current, m_Dir + "/" + files[0]);
    // IA_LogFileName keeps the pattern as it was set, while IA_LogCurrentName above holds the name
    // made from it.
    EXPECT_EQ(std::string(info.ExtractParameterStr("IA_LogFileName", m_Sensor->m_SensorErrorMsg).c_str()),
              m_Dir + "/SensorLog_%yyyy-%MM-%dd_%hh-%mm-%ss.%Us.txt");

    // Switching off without the delete parameter closes the file but leaves it in the folder, as
    // the last check shows.
    ASSERT_EQ(Enable(0, ""), 0);
    ParamExchange none;
    m_Sensor->GetLoggingInfo(none);
    EXPECT_EQ(none.FindParameter("IA_EnableLogging")->GetInt(), 0);
    EXPECT_EQ(FilesIn(m_Dir).size(), 1u);
}

TEST_F(SensorLoggingTest, ReopeningClosesAndOptionallyDeletesThePreviousFile)
{
    ASSERT_EQ(Enable(1, m_Dir + "/first.txt"), 0);
    ASSERT_EQ(Enable(1, m_Dir + "/second.txt"), 0);
    EXPECT_EQ(FilesIn(m_Dir).size(), 2u);
    EXPECT_EQ(m_Sensor->GetSensorLogs().GetCount(), 1);
    // Deleting concerns the file open at this moment, second.txt. The file first.txt was closed
    // one call earlier and is no longer known as the previous one, so it stays.
    ASSERT_EQ(Enable(1, m_Dir + "/third.txt", 1), 0);
    std::vector<std::string> files = FilesIn(m_Dir);
    // The folder's order is not fixed, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"first.txt", "third.txt"}));
}

TEST_F(SensorLoggingTest, ACounterInTheNameStartsANewFile)
{
    {
        // The temporary stream ends with the statement, so the file is closed and on disk before
        // logging starts.
        std::ofstream(m_Dir + "/log0.txt") << "old content\n";
    }
    ASSERT_EQ(Enable(1, m_Dir + "/log%[0-9].txt"), 0);
    ParamExchange info;
    m_Sensor->GetLoggingInfo(info);
    // A name with a counter reports append as 0, the plain name below reports 1.
    EXPECT_EQ(info.FindParameter("IA_LogAppend")->GetInt(), 0);
    ParamExchange plain;
    ASSERT_EQ(Enable(1, m_Dir + "/plain.txt", 1), 0);
    m_Sensor->GetLoggingInfo(plain);
    EXPECT_EQ(plain.FindParameter("IA_LogAppend")->GetInt(), 1);
}

TEST_F(SensorLoggingTest, TheTypeMaskFiltersEverythingButTheIdentification)
{
    // Mask 1 lets SENSORLOG_HIGH through and holds SENSORLOG_MIDDLE back; the identification line
    // is written whatever the mask.
    ASSERT_EQ(Enable(1, m_Dir + "/high.txt", 0, 1), 0);
    m_Sensor->LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "Test", "a high line");
    m_Sensor->LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "Test", "a middle line");
    const std::string text = OnlyFile();
    EXPECT_NE(text.find("Nivora is located at"), std::string::npos);
    EXPECT_NE(text.find("a high line"), std::string::npos);
    EXPECT_NE(text.find("High type"), std::string::npos);
    // An empty text would pass this check too; the finds above prove that the file was really
    // read.
    EXPECT_EQ(text.find("a middle line"), std::string::npos);
}

TEST_F(SensorLoggingTest, SeveralFilesAnswerNumberedSettings)
{
    // Attached before the child is made, so that the child starts out with the parent's file and
    // its own comes on top.
    LogCapture parentFile(m_Parent);
    TestSensor child(m_Parent);
    ParamExchange p(XJStringA("Enable_Logging"));
    p.SetParameter("IP_EnableLogging", int32_t(1), true);
    p.SetParameter("IP_LogFile", XJStringA((m_Dir + "/child.txt").c_str()), true);
    ASSERT_EQ(child.EnableLogging(p), 0);
    ParamExchange info;
    child.GetLoggingInfo(info);
    // With two files the plain name is gone and each setting carries a number from 1; a single
    // file answers without a number.
    EXPECT_EQ(info.FindParameter("IA_EnableLogging"), nullptr);
    EXPECT_EQ(info.FindParameter("IA_EnableLogging1")->GetInt(), 1);
    EXPECT_EQ(info.FindParameter("IA_EnableLogging2")->GetInt(), 1);
    EXPECT_NE(info.FindParameter("IA_LogCurrentName2"), nullptr);

    // The parent's file stays with the child when its own file goes.
    ParamExchange off(XJStringA("Enable_Logging"));
    off.SetParameter("IP_EnableLogging", int32_t(0), true);
    ASSERT_EQ(child.EnableLogging(off), 0);
    EXPECT_EQ(child.GetSensorLogs().GetCount(), 1);
    child.LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "Test", "still in the parent's file");
    child.m_SensorErrorMsg.SetError(ERR_WARNING, "Test", "error line for the parent");
    EXPECT_TRUE(parentFile.Contains("still in the parent's file"));
    EXPECT_TRUE(parentFile.Contains("error line for the parent"));
}

TEST_F(SensorLoggingTest, AFileThatCannotBeOpenedIsReported)
{
    // Neither folder in the path exists, and opening a log does not create them.
    const std::string name = m_Dir + "/missing/dir/log.txt";
    EXPECT_EQ(Enable(1, name), ERR_CANNOT_OPEN);
    const std::string text = m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(text.find("-2 (ERR_CANNOT_OPEN): ZKSensor::EnableLogging, "), 0u) << text;
    EXPECT_NE(text.find("Log file '" + name + "' could not be opened"), std::string::npos) << text;
    // The system's reason goes with it.
    EXPECT_NE(text.find("(ERROR_FILE_NOT_FOUND)"), std::string::npos) << text;
    // The unopened file is no obstacle to the next try.
    ASSERT_EQ(Enable(1, m_Dir + "/found.txt"), 0) << m_Sensor->m_SensorErrorMsg.GetText().c_str();
    EXPECT_EQ(m_Sensor->GetSensorLogs().GetCount(), 1);
    ParamExchange bad(XJStringA("Enable_Logging"));
    bad.SetParameter("IP_EnableLogging", int32_t(1), true);
    // Enable would drop a negative mask, so this one is set directly.
    bad.SetParameter("IP_LogType", int32_t(-1), true);
    EXPECT_EQ(m_Sensor->EnableLogging(bad), ERR_WRONG_PARAMETER);
}

TEST_F(SensorLoggingTest, InterfacesWriteIntoTheLogAndLetGoOfIt)
{
    // The maker is static, shared by all sensors, so the earlier one is put back at the end.
    auto previous = ZKSensor::SetHWInterfaceMaker(9, &FakeHWInterface::Make);
    m_Sensor->AcceptInterface(9);
    ParamExchange open;
    open.SetParameter("IP_Interface", XJStringA("Generic"), true);
    open.SetParameter("CP_CheckMatchingSensor", int32_t(0), true);
    ASSERT_EQ(m_Sensor->Open(open), 0);
    ASSERT_EQ(Enable(1, m_Dir + "/interfaces.txt"), 0);
    static_cast<FakeHWInterface*>(m_Sensor->CmdHWDev())->SimulateClose();
    const std::string text = OnlyFile();
    EXPECT_NE(text.find("HWInterface::InterfaceClosed"), std::string::npos);
    EXPECT_NE(text.find("Error type"), std::string::npos);
    XJStringA closed;
    // GetError also takes the error out of the store. Left there, it would become the result of
    // the Enable call below, which must be 0.
    EXPECT_EQ(m_Sensor->GetError(closed), ERR_HW_COMMUNICATION);
    // Closing the log while the interface lives on: it must not write there any more.
    ASSERT_EQ(Enable(0, "", 1), 0);
    EXPECT_EQ(m_Sensor->Close(), 0);
    ZKSensor::SetHWInterfaceMaker(9, previous);
}

TEST_F(SensorLoggingTest, LogTimeoutAndLeaveReportsTheBudget)
{
    LogCapture log(m_Sensor->GetSensorLogs());
    ParamExchange p;
    p.SetParameter("CP_SensorAnswerTimeout", int32_t(100), true);
    EXPECT_EQ(m_Sensor->LogTimeoutAndLeave(p, "Where", "Step", 100.0, 40.0), 0);
    // The entry went in as the integer 100 and comes back as the double 40.0: what is left of the
    // budget is what the next step may use.
    EXPECT_EQ(p.FindParameter("CP_SensorAnswerTimeout", ParamExchange::DOUBLE)->GetDouble(), 40.0);
    EXPECT_EQ(p.FindParameter("CA_CompleteSensorAnswerTimeout"), nullptr);
    EXPECT_TRUE(log.Contains("Where, Step, LogTimeoutAndLeave"));
    EXPECT_TRUE(log.Contains("timeout= 100.000 ms, restTime= 40.000 ms, returned VerifyNoSensorError()"));

    ParamExchange shown;
    shown.SetParameter("CP_ShowTimeouts", int32_t(1), true);
    shown.SetParameter("CA_RestSensorAnswerTimeout", 7.0, true);
    EXPECT_EQ(m_Sensor->LogTimeoutAndLeave(shown, "Where", "", 10.0, 5.0), 0);
    EXPECT_EQ(shown.FindParameter("CA_CompleteSensorAnswerTimeout")->GetDouble(), 10.0);
    // The complete time is filled in with 10.0, but a rest that is already present keeps its 7.0
    // and is not replaced by 5.0.
    EXPECT_EQ(shown.FindParameter("CA_RestSensorAnswerTimeout")->GetDouble(), 7.0);

    // The temporary vector lives until the end of the statement, so the pointer is valid
    // throughout the call.
    m_Sensor->LogTransmittedData(3, std::vector<int32>{0, 2, 5}.data());
    EXPECT_TRUE(log.Contains("transmittedDataCnt= 3, selectedData[]= 0, 2, 5\r\n"));
}
