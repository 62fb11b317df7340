// libNivora.so from outside, against the simulated PRK4474 (LDM301 module)
// on a pseudo-terminal: speed and distance tracking and their stop, the
// baud-rate change without an echo, and every form of its stream (binary
// 7-bit groups, decimal and hexadecimal lines, lost synchronisation)
// through TransferDataTS. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace prk4474_api {

using NivoraSim::AsciiSensorSim;

// Holds one simulated module and one driver instance at a time. Open sets both up and Release
// takes both down, so a test can go through several pairs in turn.
class PRK4474OverTheApi : public ::testing::Test {
protected:
    void TearDown() override { Release(); }

    // Can be called more than once, because the handle and the log path are reset after use. The
    // instance is released while the simulator still runs, so the driver does not lose its peer
    // first, and the log file is removed after the instance that was told to write it.
    void Release()
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
            m_Handle = 0;
        }
        m_Sim.Stop();
        if (!m_Log.empty()) {
            std::remove(m_Log.c_str());
            m_Log.clear();
        }
    }

    // The simulated module with the given settings, opened over RS-232.
    int32_t Open(const std::function<void(AsciiSensorSim&)>& prepare = {}, int32_t baudrate = 115200,
                 bool withLog = false)
    {
        // Returns -1 when the simulator or the instance cannot be set up, otherwise the result of
        // OpenSensorRS232.
        std::string error;
        if (!m_Sim.LoadModel("PRK4474", &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        // Set before prepare runs, so a test can still replace this answer.
        m_Sim.SetEntry("answer", "BR", std::to_string(baudrate));
        // Runs after the model is loaded and before the pty starts, so the entries are in place
        // when the driver's first command arrives.
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(21);
        if (m_Handle <= 0) {
            return -1;
        }
        if (withLog) {
            // mkstemp writes the generated name into this array, so it must be writable. The
            // descriptor is closed at once because just the name is needed.
            char name[] = "/tmp/prk4474-log-XXXXXX";
            const int fd = mkstemp(name);
            if (fd >= 0) {
                close(fd);
            }
            m_Log = name;
            // Switched on before the port is opened, so that the opening can be logged as well.
            EnableLogging(m_Handle, 1, 0x7FFFFFFF, 0x7FFFFFFF, m_Log.c_str(), 0, 1, 0);
        }
        // With the value 3 an error code reaches the scaled values as a large negative number, for
        // example -10000000004 for code 2.
        SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3);
        SetParameterInt(m_Handle, "IP_Baudrate", baudrate);
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    std::string LogText() const
    {
        std::ifstream in(m_Log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Commands logged after mark, a count taken earlier. Limiting mark to the size of the log
    // gives an empty list instead of an invalid range when mark lies beyond it.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // Values until count arrived (or twenty seconds passed); warnings counts
    // the transfers answered -26 (their text in lastWarning).
    void Collect(size_t count, std::vector<int32_t>& raw, std::vector<double>& scaled, int* warnings = nullptr,
                 std::string* lastWarning = nullptr)
    {
        // An ASSERT in this helper leaves the helper alone and not the calling test, so callers
        // check how many values they got. Whole blocks are appended, so there can be more than
        // count.
        std::vector<int32_t> r(64);
        std::vector<double> s(64);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (raw.size() < count && std::chrono::steady_clock::now() < deadline) {
            int32_t read = 0;
            double stamp = 0.0;
            const int32_t result = TransferDataTS(m_Handle, r.data(), s.data(), 64, &read, &stamp);
            ASSERT_TRUE(result == 0 || result == -26) << ApiError(m_Handle);
            if (result == -26) {
                if (warnings) {
                    ++*warnings;
                }
                if (lastWarning) {
                    *lastWarning = ApiError(m_Handle);
                }
            }
            // Runs for -26 as well, since a warning can come with values. Both vectors grow by the
            // same amount, which is why the loop needs to watch just raw.
            raw.insert(raw.end(), r.begin(), r.begin() + read);
            scaled.insert(scaled.end(), s.begin(), s.begin() + read);
            if (read == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }

    int32_t Int(const char* name)
    {
        // A value no test expects, so a call that leaves v untouched shows up as a mismatch and
        // not as a plausible zero.
        int32_t v = -12345;
        GetParameterInt(m_Handle, name, &v);
        return v;
    }
    double Dbl(const char* name)
    {
        double v = -12345.0;
        GetParameterDouble(m_Handle, name, &v);
        return v;
    }

    AsciiSensorSim m_Sim;
    // 0 while there is no instance; Release acts on positive handles.
    int32_t m_Handle = 0;
    // Path of the temporary log, empty when the test runs without one.
    std::string m_Log;
};

TEST_F(PRK4474OverTheApi, SpeedTrackingAllowsOnlyTheStop)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Opening starts with the stop character and the identification and ends with the parameter
    // list; what goes in between is left open here.
    const std::vector<std::string> opened = m_Sim.Commands();
    ASSERT_GE(opened.size(), 3u);
    EXPECT_EQ(opened[0], "\x1B");
    EXPECT_EQ(opened[1], "ID\r");
    EXPECT_EQ(opened.back(), "PA\r");

    size_t mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "SpeedTracking"), 0) << ApiError(m_Handle);
    // The open ended with the module stopped: nothing goes before the command.
    // It has no answer, so the module may not have read it yet.
    WaitUntil([&] { return !SentSince(mark).empty(); });
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"VT\r"}));

    // The refusal must come from the driver itself. The sleep gives a wrongly sent command time to
    // reach the simulator before the list is checked.
    mark = m_Sim.Commands().size();
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Info"), -14);
    EXPECT_NE(ApiError(m_Handle).find("Sensor is in mode SpeedTracking (VT), only command StopTracking is allowed"),
              std::string::npos)
        << ApiError(m_Handle);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(SentSince(mark).empty());

    mark = m_Sim.Commands().size();
    ASSERT_EQ(ExecSCmd(m_Handle, "StopTracking"), 0) << ApiError(m_Handle);
    // Both flags are clear: the next command goes out without a stop in front.
    char version[256] = {};
    uint32_t length = sizeof version;
    ASSERT_EQ(ExecSCmdGetString(m_Handle, "Get_Info", "SA_Version", version, &length), 0) << ApiError(m_Handle);
    // The mark dates from before StopTracking, so the single escape is that command's own. A
    // tracking flag left set would put a second one in front of ID.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B", "ID\r"}));
}

TEST_F(PRK4474OverTheApi, StopWaitsTwoFramePeriodsOfTheStream)
{
    // Opened with a log because the length of the wait can be seen nowhere else but in the log
    // text.
    ASSERT_EQ(Open({}, 115200, true), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(20, raw, scaled);
    ASSERT_GE(scaled.size(), 20u);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(Dbl("IA_Datarate"), 200.0);

    const size_t mark = m_Sim.Commands().size();
    // The answer time-out of 1000 is given to show that the wait does not follow it.
    ASSERT_EQ(SetDoubleExecSCmd(m_Handle, "StopTracking", "CP_SensorAnswerTimeout", 1000.0), 0) << ApiError(m_Handle);
    WaitUntil([&] { return !SentSince(mark).empty(); });
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"\x1B"}));
    // At 200 frames per second one period is 5 ms. Two periods make 10 ms, and the expected text
    // has another 0.5 ms on top.
    EXPECT_NE(LogText().find("Wait= 10.500 ms at StopTracking"), std::string::npos);
}

TEST_F(PRK4474OverTheApi, DatarateFollowsTheLineAtLowBaudrates)
{
    // The line sets the limit here: 9600 / (12 * 10) = 80 frames per second. At 115200 it could
    // carry 960, so the 200 expected in the stop test is not bound by the line.
    ASSERT_EQ(Open({}, 9600), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "DistanceTracking"), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // 12 bytes of 10 bits per frame at 9600 Bd.
    EXPECT_DOUBLE_EQ(Dbl("IA_Datarate"), 80.0);
}

TEST_F(PRK4474OverTheApi, UnechoedBaudrateCountsOnlyWhenTheModuleAnswersThere)
{
    // The module changes its rate but does not confirm it. The command must still succeed, with
    // the port and the simulated device both at 460800 afterwards.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("noecho", "BR", ""); }), 0) << ApiError(m_Handle);
    int32_t rate = 0;
    // The parameter is set on its own because the call below already uses its one value for the
    // result.
    SetParameterInt(m_Handle, "SP_SensorBaudrate", 460800);
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Set_Baudrate", "SA_SensorBaudrate", &rate), 0) << ApiError(m_Handle);
    EXPECT_EQ(rate, 460800);
    EXPECT_EQ(m_Sim.PortBaudrate(), 460800);
    EXPECT_EQ(m_Sim.DeviceBaudrate(), 460800);

    // Back to 115200 with an echo, then a module that stays silent.
    m_Sim.RemoveEntry("noecho", "BR");
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_Baudrate", "SP_SensorBaudrate", 115200), 0) << ApiError(m_Handle);
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
    // With no reply at all the command fails with -8 and the port must be back at 115200.
    // Otherwise the driver would talk at a rate the module never took.
    m_Sim.SetEntry("silent", "BR", "");
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_Baudrate", "SP_SensorBaudrate", 460800), -8);
    EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
    // The module may speak again, and a temperature read at the old rate shows that the failed
    // change left the link usable.
    m_Sim.RemoveEntry("silent", "BR");
    double temperature = 0.0;
    EXPECT_EQ(ExecSCmdGetDouble(m_Handle, "Get_Temperature", "SA_Temperature", &temperature), 0) << ApiError(m_Handle);
    EXPECT_DOUBLE_EQ(temperature, 21.5);
}

// One stream of frames, as the module answers the tracking command.
struct StreamCase {
    const char* name;
    const char* outputFormat;  // the "SD" state: format and content
    const char* command;
    // Built with an explicit length where the bytes include zeros, which would otherwise end the
    // string early.
    std::string frames;
    // One entry per expected value: 0 for a measurement, the module's error code otherwise. It
    // runs parallel to scaled.
    std::vector<int32_t> raw;
    std::vector<double> scaled;
};

TEST_F(PRK4474OverTheApi, StreamValuesOfEveryForm)
{
    const StreamCase cases[] = {
        {"binary distance",
         "2 0",
         "DistanceTracking",
         std::string("\x80\x01\x02\xC0\x00\x02", 6),
         {0, 2},
         {0.130, -10000000004.0}},
        {"binary temperature",
         "2 2",
         "DistanceTracking",
         std::string("\x80\x01\x02\x01\x7F", 5),
         {0, 0},
         {0.130, 25.5}},
        {"decimal error", "0 0", "DistanceTracking", "D    1.500\r\nDE04\r\n", {0, 4}, {1.5, -10000000032.0}},
        {"hexadecimal", "1 0", "DistanceTracking", "H003039\r\nHFFFFFF\r\n", {0, 0}, {12.345, -0.001}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda may hold c by reference because prepare runs inside this call to Open.
        ASSERT_EQ(Open([&](AsciiSensorSim& sim) {
                      sim.SetEntry("answer", "SD", c.outputFormat);
                      sim.SetEntry("raw", "DT", c.frames);
                  }),
                  0)
            << ApiError(m_Handle);
        ASSERT_EQ(ExecSCmd(m_Handle, c.command), 0) << ApiError(m_Handle);
        std::vector<int32_t> raw;
        std::vector<double> scaled;
        Collect(c.raw.size(), raw, scaled);
        // Compares whole vectors, so surplus values in the last block fail the case too.
        EXPECT_EQ(raw, c.raw);
        ASSERT_EQ(scaled.size(), c.scaled.size());
        for (size_t i = 0; i < scaled.size(); ++i) {
            // Doubles near 1e10 are about 2e-6 apart, so this tolerance still tells the error
            // numbers from one another.
            EXPECT_NEAR(scaled[i], c.scaled[i], 1e-5) << i;
        }
        // Frees the instance and stops the simulator, so the next case opens with its own
        // settings.
        Release();
    }
}

TEST_F(PRK4474OverTheApi, TextWithoutTerminatorBetweenFramesIsDroppedWithAWarning)
{
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("answer", "SD", "2 0");
                  // The literal is split because a hexadecimal escape takes in all hex digits that
                  // follow: without the break, abcde would become part of \x05. The length counts
                  // 3 + 5 + 3 = 11 bytes and keeps the zeros.
                  sim.SetEntry("raw", "DT",
                               std::string("\x80\x00\x05"
                                           "abcde"
                                           "\x80\x00\x07",
                                           11));
              }),
              0)
        << ApiError(m_Handle);
    // The frames come with the command's answer: its result may carry the warning already.
    const int32_t tracking = ExecSCmd(m_Handle, "DistanceTracking");
    ASSERT_TRUE(tracking == 0 || tracking == -26) << ApiError(m_Handle);
    // The warning may come with the tracking command or with a later transfer. Counting starts
    // from the command's result, so the total must be 1 either way.
    int warnings = tracking == -26 ? 1 : 0;
    std::string warning = tracking == -26 ? ApiError(m_Handle) : std::string();
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(2, raw, scaled, &warnings, &warning);
    ASSERT_EQ(scaled.size(), 2u);
    // 0 * 128 + 5 = 5 gives 0.005, and the frame behind the text gives 0.007: both neighbours of
    // the dropped text survive.
    EXPECT_NEAR(scaled[0], 0.005, 1e-6);
    EXPECT_NEAR(scaled[1], 0.007, 1e-6);
    EXPECT_EQ(warnings, 1);
    EXPECT_NE(warning.find("Synchronization lost: 5 bytes."), std::string::npos) << warning;
}

TEST_F(PRK4474OverTheApi, DecimalSpeedLinesWithSignalStrength)
{
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("answer", "SD", "0 1");
                  sim.SetEntry("answer", "SA", "1");
                  sim.SetEntry("value", "speed", "1.234");
                  sim.SetEntry("value", "distance", "12.345");
                  sim.SetEntry("value", "signal", "250");
              }),
              0)
        << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "SpeedTracking"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    Collect(9, raw, scaled);
    ASSERT_GE(scaled.size(), 9u);
    // A frame is speed, distance and signal. The bound leaves out an incomplete frame at the end
    // of what was collected.
    for (size_t i = 0; i + 3 <= scaled.size(); i += 3) {
        EXPECT_NEAR(scaled[i], 1.234, 1e-6) << i;
        EXPECT_NEAR(scaled[i + 1], 12.345, 1e-6) << i;
        EXPECT_NEAR(scaled[i + 2], 250.0, 1e-9) << i;
    }
    // The rate expected below is 2000 / 25 = 80, with the 2000 Hz that the parameter list test
    // reads from the same model.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Int("IA_ValuesPerFrame"), 3);
    EXPECT_EQ(Int("IA_Index1"), 0);
    EXPECT_EQ(Int("IA_Index2"), 1);
    EXPECT_EQ(Int("IA_Index3"), 2);
    // Speed tracking divides the measuring frequency by 25.
    EXPECT_DOUBLE_EQ(Dbl("IA_Datarate"), 80.0);
}

TEST_F(PRK4474OverTheApi, StreamedSpeedsAndDistancesFromTheModule)
{
    ASSERT_EQ(Open([](AsciiSensorSim& sim) {
                  sim.SetEntry("answer", "SD", "2 3");
                  sim.SetEntry("answer", "SA", "1");
              }),
              0)
        << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "SpeedTracking"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw;
    std::vector<double> scaled;
    // Forty values are ten frames of four.
    Collect(40, raw, scaled);
    ASSERT_GE(scaled.size(), 40u);
    // Speed, distance, signal, temperature per frame; speed and distance
    // step by one millimetre in opposite directions.
    for (size_t i = 0; i + 4 <= scaled.size(); i += 4) {
        EXPECT_NEAR(scaled[i + 2], 2048.0, 1e-9) << i;
        EXPECT_NEAR(scaled[i + 3], 25.5, 1e-5) << i;
        // The first frame has no predecessor. Comparing steps instead of absolute values makes the
        // starting point irrelevant, while a lost or repeated frame breaks the step. Index i - 3
        // is the distance of the frame before, (i + 1) - 4.
        if (i >= 4) {
            EXPECT_NEAR(scaled[i] - scaled[i - 4], -0.001, 1e-6) << i;
            EXPECT_NEAR(scaled[i + 1] - scaled[i - 3], 0.001, 1e-6) << i;
        }
    }
    ASSERT_EQ(ExecSCmd(m_Handle, "StopTracking"), 0) << ApiError(m_Handle);
}

TEST_F(PRK4474OverTheApi, ParameterListWithAndWithoutHeaterLine)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_AllParameters"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Int("SA_MeasFrequency"), 2000);
    EXPECT_EQ(Int("SA_TriggerMode"), 1);
    EXPECT_EQ(Int("SA_Q2Negation"), 1);
    EXPECT_EQ(Int("SA_HeaterThresholdValueY"), 20);
    EXPECT_EQ(Int("SA_AutostartCommand"), 0);

    // Without the heater line the list ends after the autostart line.
    m_Sim.SetEntry("raw", "PA",
                   "measure frequency [MF]..........1000 Hz\r\naverage value [SA]..............5\r\n"
                   "output format [SD]..............format (1), content (2)\r\n"
                   "autostart command [AS]..........VT\r\n");
    // The 3000 of CP_BaseLevelTimeout set in Open still comes on top of this value.
    SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 300.0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_AllParameters"), 0) << ApiError(m_Handle);
    // The second list must replace what the first one left: 1000 instead of 2000 here, and the
    // autostart text VT becomes 5 where the first list gave 0.
    EXPECT_EQ(Int("SA_MeasFrequency"), 1000);
    EXPECT_EQ(Int("SA_OutputContent"), 2);
    EXPECT_EQ(Int("SA_AutostartCommand"), 5);
}

}  // namespace prk4474_api
