// EnableLogging through the sensor's "Enable_Logging" command, into files.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"

#include "ApiTestSensor.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Switches logging on and off through the exports and then reads the written files back to see
// which lines reached them. Each test gets its own temporary folder and a newly registered sensor.
// A file is read only after logging has ended, either by a disabling call or by the release of the
// instance, so that its content is complete.
class LoggingExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::make_unique<nivoratest::TempFolder>("nivora_api_logs");
        // A failure here leaves SetUp early, but TearDown still runs, then with handle 0.
        ASSERT_TRUE(folder->Ok());
        dir = folder->Path();
        handle = InstanceRegistry::Instance().AddSensor(new ApiTestSensor, 0);
    }
    void TearDown() override
    {
        // Releasing ends the logging, so it comes before the folder with the log file is removed.
        ReleaseSensorInstance(handle);
        folder.reset();
    }

    std::vector<std::string> Files() const { return folder->Files(); }

    // A file that cannot be opened gives an empty string.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(dir + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<nivoratest::TempFolder> folder;
    std::string dir;
    int32 handle = 0;
};

TEST_F(LoggingExports, OpensTheDefaultFileInAFolderAndWarnsAboutUnreadParameters)
{
    // Logging has no use for this parameter, so it must turn up in the file as never used.
    ASSERT_EQ(0, SetParameterInt(handle, "IP_NotForLogging", 3));
    // Flags are true for any value other than 0.
    ASSERT_EQ(0, EnableLogging(handle, 5, 0x7FFFFFFF, 0x7FFFFFFF, (dir + "/").c_str(), 0, 7, 0));
    // Runs while the file is open: the call must be logged, but without its value.
    SetParameterString(handle, "SP_Password", "hidden-value");
    ASSERT_EQ(0, EnableLogging(handle, 0, 0, 0, "", 0, 0, 0));

    const std::vector<std::string> files = Files();
    ASSERT_EQ(1u, files.size());
    // Searching backwards from position 0 tests for a prefix only.
    EXPECT_EQ(0u, files[0].rfind("SensorLog_", 0)) << files[0];
    const std::string text = Read(files[0]);
    EXPECT_NE(std::string::npos, text.find("Never used parameter IP_NotForLogging deleted")) << text;
    // The opening call's Enter line went before the file was open.
    EXPECT_NE(std::string::npos, text.find("EnableLogging, Leave, returned ERR_NOERROR"));
    EXPECT_NE(std::string::npos, text.find("EnableLogging, Enter, instanceHandle= " + std::to_string(handle) +
                                           ", enableLogging= false, logTypes= 0, logLevels= 0, logFile= '', "
                                           "logAppend= false, logFlush= false, logSplitSize= 0"));
    EXPECT_NE(std::string::npos, text.find("SetParameterString, Enter"));
    EXPECT_EQ(std::string::npos, text.find("hidden-value"));

    uint32 length = 0;
    EXPECT_EQ(0, GetParameters(handle, nullptr, &length));
    char left[64] = {};
    // The size query changed length, so the capacity is set again.
    length = sizeof left;
    GetParameters(handle, left, &length);
    // What was sent is gone; the command's answer stays for the caller.
    EXPECT_STREQ("SA_CompleteAnswer=\"\"", left);
}

TEST_F(LoggingExports, WideFileNamesAndLoggingEndsWithTheRelease)
{
    const std::string name = dir + "/M\xc3\xa4rz.txt";
    const std::u16string wide = u"/M\u00e4rz.txt";
    // Widening byte by byte suits an ASCII folder path; the umlaut is therefore added from a wide
    // literal.
    std::u16string path(dir.begin(), dir.end());
    path += wide;
    ASSERT_EQ(0, EnableLoggingU(handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, path.c_str(), 1, 1, 0));
    EXPECT_EQ(0, LogToFile(handle, 16, "Test::Wide", "before the release"));
    EXPECT_EQ(0, ReleaseSensorInstance(handle));
    const std::string text = Read("M\xc3\xa4rz.txt");
    EXPECT_NE(std::string::npos, text.find("Test::Wide, before the release"));
    // The release logs its own entry before it ends the logging.
    EXPECT_NE(std::string::npos, text.find("ReleaseSensorInstance, Enter, instanceHandle= " + std::to_string(handle)));
}

}  // namespace
