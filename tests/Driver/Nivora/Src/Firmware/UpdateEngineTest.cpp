// Prepare, start and poll an update through the driver API, with the update
// thread's body put in by the test.
#include "UpdateApiFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using fwtest::Answers;

constexpr int32_t kSerialSensor = 60;  // a serial boot-loader sensor

// Seam bodies.
void SleepThenSucceed(UpdateFirmware& u)
{
    u.SleepWithProgress(1000.0);
    u.IncProgress(u.m_CompleteProgress, "Update successfully finished");
}

// Set by the test once a poll saw the failed step.
std::atomic<bool> g_FailureSeen{false};

void FailingCommandThenFail(UpdateFirmware& u)
{
    ParamExchange command = UpdateFirmware::MakeUpdateCommand("Set_Baudrate");
    if (u.UPDATE_COMMAND(command) != ERR_NOERROR) {
        // The failed step stays until a poll saw it (a loaded machine may
        // hold the poller back), at most 20 s.
        for (int i = 0; i < 1000 && !g_FailureSeen.load(); ++i)
            u.SleepWithProgress(20.0);
        u.IncProgress(u.m_CompleteProgress, "Update failed (x)");
        return;
    }
    u.IncProgress(u.m_CompleteProgress, "Update successfully finished");
}

void SleepUntilStopped(UpdateFirmware& u)
{
    // Ends only because the waits see the stop flag.
    u.SleepWithProgress(1.0e9);
}

void PromptThenSucceed(UpdateFirmware& u)
{
    if (u.ShowGuiPrompt("Switch the sensor off and on"))
        u.IncProgress(u.m_CompleteProgress, "Update successfully finished");
}

std::string LastLine(const std::string& text)
{
    const size_t cut = text.rfind("\r\n");
    return cut == std::string::npos ? text : text.substr(cut + 2);
}

// Each poll hands out the lines written since the one before, so the final
// line may come with a poll before the thread is idle.
void Collect(std::string& lines, const std::string& description)
{
    if (description.empty())
        return;
    if (!lines.empty())
        lines += "\r\n";
    lines += description;
}

class UpdateEngine : public fwtest::UpdateApiFixture {
protected:
    // A type-60 sensor in its firmware, with a file of one XMODEM part.
    void PrepareSerialSensor()
    {
        Create(kSerialSensor);
        UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "PRK8836"}, {"SA_ArticleNumber", "6093174"}}));
        const std::string file =
            Generate({{"CP_Name", "PRK"}, {"CP_ArticleNumber", "6093174"}, {"CP_XModemData", std::string(1500, 'x')}});
        ASSERT_FALSE(file.empty()) << Error();
        ASSERT_EQ(PrepareText(file), 0) << Error();
    }
};

TEST_F(UpdateEngine, ProgressRisesToTheEndThenTheUpdaterIsGone)
{
    UpdateFirmware::SetUpdateThreadBody(&SleepThenSucceed);
    PrepareSerialSensor();

    // Before the start: the thread is idle, the progress below 1, the
    // updater stays.
    Poll before = GetProgress();
    EXPECT_EQ(before.result, 0);
    EXPECT_EQ(before.progress, 0.0);
    EXPECT_EQ(before.finished, 1);

    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    double last = 0.0;
    std::string lines;
    Poll p;
    for (int i = 0; i < 400; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        p = GetProgress();
        ASSERT_EQ(p.result, 0) << Error();
        ASSERT_GE(p.progress, last);
        last = p.progress;
        Collect(lines, p.description);
        if (p.finished == 1 && p.progress == 1.0)
            break;
        EXPECT_LE(p.progress, 0.99);
        EXPECT_EQ(p.ok, 1);
    }
    EXPECT_EQ(p.finished, 1);
    EXPECT_EQ(p.progress, 1.0);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(LastLine(lines), "Update successfully finished");
    EXPECT_EQ(lines.rfind("Starting Update", 0), 0u) << lines;

    Poll idle = GetProgress();
    EXPECT_EQ(idle.result, 0);
    EXPECT_EQ(idle.finished, -1);
    EXPECT_EQ(idle.ok, 0);
    EXPECT_EQ(idle.progress, 1.0);
    // Nothing is prepared any more.
    EXPECT_EQ(Command("Start_UpdateFirmware"), -1);
}

TEST_F(UpdateEngine, AFailedStepStaysReportedUntilTheEndingPollReturnsIt)
{
    UpdateFirmware::SetUpdateThreadBody(&FailingCommandThenFail);
    PrepareSerialSensor();
    UpdateTestSensor::Fail("Set_Baudrate", -16, "x");
    g_FailureSeen = false;
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();

    bool failed = false;
    std::string lines;
    Poll p;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p = GetProgress();
        Collect(lines, p.description);
        if (p.finished == 1 && p.progress == 1.0)
            break;
        // A running update's polls succeed; once the step failed, every
        // poll says so.
        ASSERT_EQ(p.result, 0) << Error();
        if (p.ok == 0)
            failed = true;
        else
            EXPECT_FALSE(failed) << "a poll after the failure reported success";
        if (failed)
            g_FailureSeen = true;
    }
    EXPECT_TRUE(failed) << "no poll saw the failure before the end";
    EXPECT_EQ(p.result, -16);
    EXPECT_EQ(p.ok, 0);
    EXPECT_EQ(LastLine(lines), "Update failed (x)");
    EXPECT_NE(Error().find("x"), std::string::npos);
    EXPECT_EQ(GetProgress().finished, -1);
}

TEST_F(UpdateEngine, AGuiPromptWaitsForTheCallersContinue)
{
    UpdateFirmware::SetUpdateThreadBody(&PromptThenSucceed);
    PrepareSerialSensor();
    // An answer sent before any prompt is not taken for the prompt.
    GetProgress("GUI_PROMPT:Continue");
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    Poll p;
    const auto prompted = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < prompted && p.description.rfind("GUI_PROMPT:", 0) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p = GetProgress();
    }
    EXPECT_EQ(p.description, "GUI_PROMPT:Switch the sensor off and on");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    p = GetProgress();
    EXPECT_EQ(p.finished, 0) << "the update went on without an answer";
    p = GetProgress("GUI_PROMPT:Continue");
    std::string lines;
    Collect(lines, p.description);
    const auto finished = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < finished && !(p.finished == 1 && p.progress == 1.0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        p = GetProgress();
        Collect(lines, p.description);
    }
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.ok, 1);
    EXPECT_EQ(LastLine(lines), "Update successfully finished");
}

TEST_F(UpdateEngine, CommandsAreRefusedWhilePreparedOrRunning)
{
    Create(38);
    // Without an updater.
    EXPECT_EQ(Command("Start_UpdateFirmware"), -1);
    EXPECT_NE(Error().find("Firmware update is not prepared, call Prepare_UpdateFirmware first"), std::string::npos);

    UpdateFirmware::SetUpdateThreadBody(&SleepUntilStopped);
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "RPAK-BL"}}));
    const std::string file = Generate({{"CP_Name", "R"}, {"CP_ArticleNumber", "1"}, {"CP_WebpageData", "abc"}});
    ASSERT_EQ(PrepareText(file), 0) << Error();

    EXPECT_EQ(Command("Get_Info"), -1);
    EXPECT_NE(Error().find("Firmware update is prepared, only another Prepare_UpdateFirmware or Start_UpdateFirmware "
                           "or Get_UpdateFirmwareProgress is allowed"),
              std::string::npos);
    SetParameterInt(m_Handle, "CP_InsideFirmwareUpdate", 1);
    EXPECT_EQ(Command("Get_Info"), 0) << Error();

    // A start or prepare while the thread runs is refused; the update stays.
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    EXPECT_EQ(Command("Start_UpdateFirmware"), -1);
    EXPECT_NE(Error().find("Firmware update is running"), std::string::npos);
    EXPECT_EQ(PrepareText(file), -1);
    Poll p = GetProgress();
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.finished, 0);
    // Closing the sensor ends the update before its interfaces go.
    EXPECT_EQ(CloseSensor(m_Handle), 0);
    EXPECT_EQ(GetProgress().finished, -1);
}

TEST_F(UpdateEngine, ReleasingTheInstanceStopsARunningUpdate)
{
    UpdateFirmware::SetUpdateThreadBody(&SleepUntilStopped);
    PrepareSerialSensor();
    ASSERT_EQ(Command("Start_UpdateFirmware"), 0) << Error();
    EXPECT_EQ(GetProgress().finished, 0);
    // The waiting body ends at the stop flag; the fixture's release would
    // hang otherwise.
    EXPECT_EQ(ReleaseSensorInstance(m_Handle), 0);
    m_Handle = 0;
}

TEST_F(UpdateEngine, UnsupportedTypesAndSerialSensorFilesAreRefusedAtPrepare)
{
    Create(43, 99);
    EXPECT_EQ(PrepareText("anything"), -1);
    EXPECT_NE(Error().find("Sensor type 99 currently not supported"), std::string::npos);
    EXPECT_EQ(GetProgress().finished, -1);
}

TEST_F(UpdateEngine, SerialSensorFileNeedsExactlyOneXmodemPart)
{
    Create(kSerialSensor);
    UpdateTestSensor::Answer("Get_Info", Answers({{"SA_Sensor", "PRK8836"}, {"SA_ArticleNumber", "1"}}));
    const std::string file = Generate({{"CP_Name", "P"}, {"CP_ArticleNumber", "1"}, {"CP_WebpageData", "abc"}});
    EXPECT_EQ(PrepareText(file), -18);
    EXPECT_NE(Error().find("must hold exactly one XMODEM part, it holds 0"), std::string::npos);
    EXPECT_EQ(GetProgress().finished, -1);
}

TEST_F(UpdateEngine, ABootLoaderQueryTimeOutEndsThePrepare)
{
    Create(kSerialSensor);
    UpdateTestSensor::Fail("Get_Info", -8, "no answer");
    EXPECT_EQ(PrepareText("x"), -8);
    EXPECT_EQ(String("SA_CompleteAnswer"), "");
    EXPECT_EQ(GetProgress().finished, -1);
}

}  // namespace
