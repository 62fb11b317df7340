// libNivora.so from outside, against the simulated PRK446x/443x (Optarin
// module) on a pseudo-terminal: the framed command bytes, ACK and NAK, lines
// of other kinds in front of an answer, the parameter listing and the units
// and values of the distance stream. Only the public header is used.
#include "Nivora.h"
#include "Support/ApiReads.h"

#include "AsciiSensorSim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using NivoraSim::AsciiSensorSim;

// A complete answer to "GAP" with values that differ from each other where they can, so that a
// mix-up shows. "RS422 38 8 1 single" holds baud rate, data bits, stop bits and mode, "10 MIL" is
// the output format, and the error status is written in binary: 00000101 is 5.
const char* const kListing = "PRK4462 V2.3\r\npilot laser is off\r\nRS422 38 8 1 single\r\n"
                             "Q1: ON mode= 1 limit1= 1000 limit2= 2000 hysteresis= 10 norm= OFF\r\n"
                             "Q2: OFF mode= 2 limit1= 3000 limit2= 4000 hysteresis= 20 norm= ON\r\n"
                             "Qana value= 7 limit1= -100 limit2= 96000 norm= ON\r\noutput = 10 MIL\r\noffset = -25\r\n"
                             "password enabled\r\nError-Status = 00000101\r\n";

// Each test has its own simulator and one sensor handle. Open() must succeed before the other
// helpers are of use, as they work on that handle and on the command log of the simulator.
class OptarinOverTheApi : public ::testing::Test {
protected:
    // The handle is released first, while the other end of the pseudo-terminal still exists. It
    // may be 0 or negative if Open() stopped early.
    void TearDown() override
    {
        if (m_Handle > 0) {
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // Loads the model, lets the test change it, starts the terminal and opens the sensor. The
    // prepare step runs before the start, so its entries already hold for the first bytes of the
    // stream. A failed preparation gives -1, which the callers see as a failed open.
    int32_t Open(const std::function<void(AsciiSensorSim&)>& prepare = {})
    {
        std::string error;
        if (!m_Sim.LoadModel("PRK446x_443x", &error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        if (prepare) {
            prepare(m_Sim);
        }
        if (!m_Sim.StartPty()) {
            return -1;
        }
        m_Handle = CreateSensorInstance(19);
        if (m_Handle <= 0) {
            return -1;
        }
        // Added to every answer time-out, for a loaded machine.
        SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 3000.0);
        return OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str());
    }

    // The commands received after a mark, which is the log size noted earlier. The mark is limited
    // to the present size, so a too large one gives an empty list and no iterator beyond the end.
    std::vector<std::string> SentSince(size_t mark) const
    {
        const std::vector<std::string> all = m_Sim.Commands();
        return std::vector<std::string>(all.begin() + std::min(mark, all.size()), all.end());
    }

    // The return code is not looked at: if nothing is written, -12345 remains, a number that no
    // test expects.
    int32_t Int(const char* name)
    {
        int32_t v = -12345;
        GetParameterInt(m_Handle, name, &v);
        return v;
    }
    // "<missing>" tells an absent parameter from an empty text.
    std::string Text(const char* name)
    {
        char text[1024] = {};
        // On the call this is the size of the buffer.
        uint32_t length = sizeof text;
        if (GetParameterString(m_Handle, name, text, &length) != 0) {
            return "<missing>";
        }
        return text;
    }

    AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

TEST_F(OptarinOverTheApi, OpeningReadsTheListing)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    const std::vector<std::string> sent = m_Sim.Commands();
    ASSERT_FALSE(sent.empty());
    // The open ends with the request for the listing. Commands on the wire stand between the bytes
    // 0x02 and 0x04.
    EXPECT_EQ(sent.back(), "\x02GAP\x04");
    char version[256] = {};
    uint32_t length = sizeof version;
    ASSERT_EQ(ExecSCmdGetString(m_Handle, "Get_Version", "SA_Version", version, &length), 0) << ApiError(m_Handle);
    // This longer text comes from the version command; the version line of the listing is shorter.
    EXPECT_STREQ(version, "PRK4462 Optarin distance module V2.3");
}

TEST_F(OptarinOverTheApi, CommandBytesAndAcknowledgements)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // A command by its public name and the exact bytes it must put on the line. A null param marks
    // a command without a value.
    struct Row {
        const char* command;
        const char* param;
        int32_t value;
        const char* wire;
    };
    // The value follows the keyword in decimal without a separator: "IL5" and 4000 make "IL54000".
    // The literals for "ECM" and "EPW" are split after \x02 because E and C are hexadecimal digits
    // and would be taken into the escape.
    const Row rows[] = {
        {"Set_Offset", "SP_Offset", -25, "\x02IDO-25\x04"},
        {"Set_VisibleLaser", "SP_PilotLaser", 1, "\x02IVL1\x04"},
        {"Set_LimitQ2-2", "SP_LimitQ2-2", 4000, "\x02IL54000\x04"},
        {"Exec_ContMeasure", nullptr, 0,
         "\x02"
         "ECM\x04"},
        {"Save_Parameters", nullptr, 0,
         "\x02"
         "EPW\x04"},
    };
    for (const Row& row : rows) {
        const size_t mark = m_Sim.Commands().size();
        const int32_t r =
            row.param ? SetIntExecSCmd(m_Handle, row.command, row.param, row.value) : ExecSCmd(m_Handle, row.command);
        EXPECT_EQ(r, 0) << row.command << ": " << ApiError(m_Handle);
        // The whole list is compared, so an additional command would fail as well as a wrong one.
        EXPECT_EQ(SentSince(mark), std::vector<std::string>{row.wire}) << row.command;
    }

    // A required parameter that is missing: nothing goes out.
    size_t mark = m_Sim.Commands().size();
    // The driver finds the missing value itself, with the code -25, before it writes to the line.
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_ModeQ1"), -25);
    EXPECT_TRUE(SentSince(mark).empty());

    // Makes the simulator refuse this keyword with a NAK.
    m_Sim.SetEntry("error", "IM1", "");
    mark = m_Sim.Commands().size();
    // A refusal by the sensor has its own code, -16, apart from the -25 of the driver's own check.
    EXPECT_EQ(SetIntExecSCmd(m_Handle, "Set_ModeQ1", "SP_ModeQ1", 2), -16);
    EXPECT_NE(ApiError(m_Handle).find("Sensor command (Set_ModeQ1) failed at sensor!"), std::string::npos)
        << ApiError(m_Handle);
    EXPECT_EQ(Text("SA_ErrorText"), "<NAK> (0x15)");
    // Unlike the case before, the command did go out, and once: a NAK does not lead to a
    // repetition.
    EXPECT_EQ(SentSince(mark), std::vector<std::string>{"\x02IM12\x04"});

    // This name fails with a third code, -14.
    EXPECT_EQ(ExecSCmd(m_Handle, "Set_Gain"), -14);
}

TEST_F(OptarinOverTheApi, LinesOfOtherKindsBeforeAnAnswerAreDropped)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // A distance frame and a line of free text arrive before the temperature. Both must be passed
    // over by their form, as neither is a valid answer to this command.
    m_Sim.SetEntry("noise", "GTE", "   1234\r\nsomething else\r\n");
    int32_t temperature = 0;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_Temperature", "SA_Temperature", &temperature), 0) << ApiError(m_Handle);
    EXPECT_EQ(temperature, 25);

    // A signed number is not a status: the result must be 5 from the real answer and not 25 from
    // this line.
    m_Sim.SetEntry("noise", "GSI", "+025\r\n");
    int32_t status = 0;
    ASSERT_EQ(ExecSCmdGetInt(m_Handle, "Get_ErrorStatus", "SA_ErrorStatus", &status), 0) << ApiError(m_Handle);
    EXPECT_EQ(status, 5);

    // Without a line end the junk stands directly before the answer, so the head of the answer has
    // to be found inside the line.
    m_Sim.SetEntry("noise", "GVE", "junk");
    char version[256] = {};
    uint32_t length = sizeof version;
    ASSERT_EQ(ExecSCmdGetString(m_Handle, "Get_Version", "SA_Version", version, &length), 0) << ApiError(m_Handle);
    EXPECT_STREQ(version, "PRK4462 Optarin distance module V2.3");

    // No answer of its kind at all: a time-out.
    m_Sim.SetEntry("raw", "GDB", "no energy here\r\n");
    // Shortens the wait, since this command is meant to run into it. The base time-out set in
    // Open() still counts on top.
    SetParameterDouble(m_Handle, "CP_SensorAnswerTimeout", 200.0);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Energy"), -8);
}

TEST_F(OptarinOverTheApi, ParameterListingAndUnits)
{
    ASSERT_EQ(Open(), 0) << ApiError(m_Handle);
    // Taken before the special listing is in place, so that the change of unit below is visible.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    EXPECT_EQ(Text("IA_Scaled_Unit1"), "mm");

    m_Sim.SetEntry("raw", "GAP", kListing);
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_Parameters"), 0) << ApiError(m_Handle);
    struct Expected {
        const char* name;
        int32_t value;
    };
    // The listing above, turned into numbers. The baud rate is a short form, 38 for 38400;
    // "single" becomes 1; ON and OFF become 1 and 0; and the "MIL" format becomes 1.
    const Expected expected[] = {
        {"SA_SensorBaudrate", 38400}, {"SA_SensorDatabits", 8}, {"SA_SensorStopbits", 1}, {"SA_ContinuousMode", 1},
        {"SA_PilotLaser", 0},         {"SA_Q1Value", 1},        {"SA_ModeQ1", 1},         {"SA_LimitQ1-2", 2000},
        {"SA_HysteresisQ2", 20},      {"SA_NormQ1", 0},         {"SA_NormQ2", 1},         {"SA_AnalogValue", 7},
        {"SA_LimitQA-1", -100},       {"SA_NormQA", 1},         {"SA_OutputFormat", 1},   {"SA_Offset", -25},
        {"SA_Password", 1},           {"SA_ErrorStatus", 5},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(Int(e.name), e.value) << e.name;
    }
    EXPECT_EQ(Text("SA_Version"), "PRK4462 V2.3");
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << ApiError(m_Handle);
    // The format read with the listing changes the unit of the stream, for raw and scaled values
    // alike.
    EXPECT_EQ(Text("IA_Scaled_Unit1"), "1/100 * inch");
    EXPECT_EQ(Text("IA_Raw_Unit1"), "1/100 * inch");
    EXPECT_EQ(Int("IA_ValuesPerFrame"), 1);

    std::string unknown = kListing;
    // An unknown short form is an error that names value and parameter; it is not passed on as a
    // number. The searched text must occur in the listing, because replace() throws for a position
    // of npos.
    unknown.replace(unknown.find("RS422 38"), 8, "RS422 11");
    m_Sim.SetEntry("raw", "GAP", unknown);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Parameters"), -15);
    EXPECT_NE(ApiError(m_Handle).find("Parameter value 11 of SA_SensorBaudrate is unknown"), std::string::npos)
        << ApiError(m_Handle);

    std::string missing = kListing;
    // A text that is no number counts as missing. The code is -15 as for the unknown baud rate, so
    // the message is what tells the two apart.
    missing.replace(missing.find("offset = -25"), 12, "offset = x");
    m_Sim.SetEntry("raw", "GAP", missing);
    EXPECT_EQ(ExecSCmd(m_Handle, "Get_Parameters"), -15);
    EXPECT_NE(ApiError(m_Handle).find("Missing parameter SA_Offset in sensor answer"), std::string::npos)
        << ApiError(m_Handle);
}

TEST_F(OptarinOverTheApi, StreamedDistances)
{
    // A fixed distance makes the check independent of which frames are read.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("value", "distance", "12345"); }), 0) << ApiError(m_Handle);
    ASSERT_EQ(ExecSCmd(m_Handle, "Exec_ContMeasure"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw(64);
    std::vector<double> scaled(64);
    std::vector<double> values;
    // The limit keeps a silent stream from hanging the test. The steady clock does not jump when
    // the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (values.size() < 20 && std::chrono::steady_clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), 64, &read, &stamp);
        // -26 is a warning about lost data, possible because the module streams while it is being
        // opened. The values that come with it are still good and are counted.
        ASSERT_TRUE(r == 0 || r == -26) << ApiError(m_Handle);
        // Only the first "read" entries are new; the rest of the buffer is left from earlier
        // calls.
        values.insert(values.end(), scaled.begin(), scaled.begin() + read);
        // Waits only when nothing came, so a full buffer is emptied without delay.
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_GE(values.size(), 20u);
    for (double v : values) {
        EXPECT_DOUBLE_EQ(v, 12345.0);
    }
    // A single measurement mode ends the stream; one frame comes per trigger.
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Set_ContinousMode", "SP_ContinuousMode", 1), 0) << ApiError(m_Handle);
    // Checks that the trigger is accepted; the value it causes is not read here.
    ASSERT_EQ(ExecSCmd(m_Handle, "Trg_SingleMeasure"), 0) << ApiError(m_Handle);
}

TEST_F(OptarinOverTheApi, StreamedValuesCountUp)
{
    // A module kept in single measurement mode streams once "ECM" starts it.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("stream", "start", "off"); }), 0) << ApiError(m_Handle);
    // The stream begins here, after the open, so no frame can be lost while opening.
    ASSERT_EQ(ExecSCmd(m_Handle, "Exec_ContMeasure"), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw(64);
    std::vector<double> scaled(64);
    std::vector<double> values;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (values.size() < 100 && std::chrono::steady_clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        // For that reason -26 is not accepted in this loop, unlike in the tests with a running
        // stream.
        ASSERT_EQ(TransferDataTS(m_Handle, raw.data(), scaled.data(), 64, &read, &stamp), 0) << ApiError(m_Handle);
        values.insert(values.end(), scaled.begin(), scaled.begin() + read);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_GE(values.size(), 100u);
    // Frame n carries n: no frame is lost or read twice.
    for (size_t i = 1; i < values.size(); ++i) {
        // Differences are compared, so the number of the first frame does not matter. A lost frame
        // would give 2 and a repeated one 0.
        ASSERT_DOUBLE_EQ(values[i] - values[i - 1], 1.0) << i;
    }
}

// A module whose stored mode is continuous streams from power-up: the
// driver sends no "ECM" and still receives values (as the program, which
// never sends it, needs).
TEST_F(OptarinOverTheApi, AContinuousModuleStreamsWithoutBeingStarted)
{
    // No "stream" entry is changed here, so the simulator sends as the model has it from the
    // start.
    ASSERT_EQ(Open([](AsciiSensorSim& sim) { sim.SetEntry("value", "distance", "4321"); }), 0) << ApiError(m_Handle);
    std::vector<int32_t> raw(64);
    std::vector<double> scaled(64);
    size_t count = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (count < 20 && std::chrono::steady_clock::now() < deadline) {
        int32_t read = 0;
        double stamp = 0.0;
        const int32_t r = TransferDataTS(m_Handle, raw.data(), scaled.data(), 64, &read, &stamp);
        // Frames sent during the open may be dropped, so the warning is allowed here as well.
        ASSERT_TRUE(r == 0 || r == -26) << ApiError(m_Handle);
        for (int32_t i = 0; i < read; ++i) {
            EXPECT_DOUBLE_EQ(scaled[size_t(i)], 4321.0);
        }
        // Counts the values alone; each was compared above as it arrived.
        count += size_t(read);
        if (read == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_GE(count, 20u);
    // A mark of 0 takes the whole log, including the commands of the open.
    for (const std::string& line : SentSince(0)) {
        EXPECT_EQ(line.find("ECM"), std::string::npos);
    }
}

}  // namespace
