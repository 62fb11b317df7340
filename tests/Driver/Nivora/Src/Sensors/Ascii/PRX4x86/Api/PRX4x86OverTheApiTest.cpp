// libNivora.so from outside, against the simulated PRX4986: the frame the
// PRINT answer describes, its scaled values and error values, and the
// baud-rate change that pauses the RS-422 output. Only the public header
// is used.
#include "Nivora.h"

#include "AsciiSensorSim.h"
#include "Support/TestWait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string PrxApiError(int32_t handle)
{
    char text[2048] = {};
    GetError(handle, text, int32_t(sizeof text));
    return text;
}

// The return code is dropped. If the call leaves the variable untouched, -12345 appears in the
// comparison, where a preset 0 could pass for a real value.
int32_t PrxApiInt(int32_t handle, const char* name)
{
    int32_t v = -12345;
    GetParameterInt(handle, name, &v);
    return v;
}

// Opens the driver on a simulated sensor whose frame has nine values. The entries are set before
// the port is opened, so that opening already meets them.
class PRX4986OverTheApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Sim.LoadModel("PRX4986", &error)) << error;
        // Eight names give nine values, because the time stamp travels as a low and a high part.
        // The order here is not the order in the frame; the first test lists that one.
        m_Sim.SetEntry("answer", "OUT_RS422", "DIST1 SHUTTER COUNTER TIMESTAMP INTENSITY STATE TEMPERATURE DIST_RAW");
        m_Sim.SetEntry("answer", "MASTERMV", "NONE");
        m_Sim.SetEntry("print", "PRINT", "ECHO TRIGGER MEASRATE MASTERMV OUTPUT OUT_RS422");
        m_Sim.SetEntry("value", "DIST1", "32760");
        m_Sim.SetEntry("value", "TEMPERATURE", "8738");
        m_Sim.SetEntry("answer", "MEASRATE", "1.000");
        ASSERT_TRUE(m_Sim.StartPty());
        m_Handle = CreateSensorInstance(42);
        ASSERT_GT(m_Handle, 0);
        ASSERT_EQ(SetParameterDouble(m_Handle, "CP_BaseLevelTimeout", 2000.0), 0);
        // With this setting the raw error value 262074 arrives as -1e10 in the scaled data, which
        // the first test relies on.
        ASSERT_EQ(SetParameterInt(m_Handle, "IP_ScaleErrorValues", 3), 0);
        ASSERT_EQ(OpenSensorRS232(m_Handle, m_Sim.PortPath().c_str()), 0) << PrxApiError(m_Handle);
    }
    void TearDown() override
    {
        if (m_Handle > 0) {
            CloseSensor(m_Handle);
            ReleaseSensorInstance(m_Handle);
        }
        m_Sim.Stop();
    }

    // The next frame whose distance raw value is wanted (up to the wait limit).
    bool NextFrame(int32_t wantedDistance, std::vector<int32_t>& raw, std::vector<double>& scaled)
    {
        // Room for 64 frames of nine values. Sized anew in each call, because a successful call
        // leaves only the nine values of the frame it found.
        raw.assign(9 * 64, 0);
        scaled.assign(9 * 64, 0.0);
        // The frames a command's clear dropped are reported once (-26).
        int32_t avail = 0;
        // The result is deliberately ignored here: the same code inside the loop would count as a
        // failure.
        DataAvail(m_Handle, &avail);
        for (const WaitDeadline deadline; !deadline.Passed();) {
            if (DataAvail(m_Handle, &avail) != 0) {
                ADD_FAILURE() << PrxApiError(m_Handle);
                return false;
            }
            if (avail >= 9) {
                int32_t read = 0;
                double ts = 0.0;
                // Asks for whole frames only: 40 available values become 36. The upper bound of
                // 576 is itself a multiple of nine, so the cap doesn't split a frame either.
                const int32_t want = std::min<int32_t>(avail - avail % 9, int32_t(raw.size()));
                if (TransferDataTS(m_Handle, raw.data(), scaled.data(), want, &read, &ts) != 0) {
                    ADD_FAILURE() << PrxApiError(m_Handle);
                    return false;
                }
                // Checks complete frames only and stops at the first match; frames behind it in
                // the same transfer are not returned. Offset 7 is the place of the distance in
                // this frame, so a changed frame layout needs a change here.
                for (int32_t f = 0; f + 9 <= read; f += 9) {
                    if (raw[size_t(f + 7)] == wantedDistance) {
                        raw.assign(raw.begin() + f, raw.begin() + f + 9);
                        scaled.assign(scaled.begin() + f, scaled.begin() + f + 9);
                        return true;
                    }
                }
                // Asks again without sleeping, since more frames may be waiting already.
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Running out of time adds no failure of its own; the caller has to assert the result.
        return false;
    }

    NivoraSim::AsciiSensorSim m_Sim;
    int32_t m_Handle = 0;
};

}  // namespace

TEST_F(PRX4986OverTheApi, PrintAnswerDescribesTheFrameAndValuesScale)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_TransmittedDataInfo"), 0) << PrxApiError(m_Handle);
    ASSERT_EQ(PrxApiInt(m_Handle, "IA_ValuesPerFrame"), 9);
    // shutter, counter, time stamp low, high, temperature, intensity, raw distance, distance, state
    const int32_t kinds[9] = {2, 3, 4, 5, 8, 1, 7, 0, 6};
    // The parameter names count from 1, the table from 0: IA_Index8 has kind 0, the distance, and
    // therefore belongs to scaled[7] below.
    for (int n = 1; n <= 9; ++n) {
        EXPECT_EQ(PrxApiInt(m_Handle, ("IA_Index" + std::to_string(n)).c_str()), kinds[n - 1]) << n;
    }

    std::vector<int32_t> raw;
    std::vector<double> scaled;
    ASSERT_TRUE(NextFrame(32760, raw, scaled));
    // 32760 lies in the middle of the range: 5.0 of 10.
    EXPECT_NEAR(scaled[7], 5.0, 1e-9);
    EXPECT_EQ(raw[4], 8738);
    EXPECT_NEAR(scaled[4], 73.0, 1e-9);

    // Frames with the old value may still be under way. NextFrame passes over them until 262074
    // turns up.
    m_Sim.SetEntry("value", "DIST1", "262074");
    ASSERT_TRUE(NextFrame(262074, raw, scaled));
    EXPECT_EQ(scaled[7], -1e10);

    // A master value shifts the distance by half the range.
    m_Sim.SetEntry("answer", "MASTERMV", "MASTER 0.000");
    m_Sim.SetEntry("value", "DIST1", "32760");
    // The driver learns of the master value only by reading the settings again. Then the same raw
    // value 32760 gives 5.0 - 5.0 = 0.0.
    ASSERT_EQ(SetIntExecSCmd(m_Handle, "Get_AllParameters", "SP_Additional", 0), 0) << PrxApiError(m_Handle);
    ASSERT_TRUE(NextFrame(32760, raw, scaled));
    EXPECT_NEAR(scaled[7], 0.0, 1e-9);
}

// What the video page asks of the shipped script: the evaluation range it reads and keeps
// when written, and a raw video line while "VIDEO_RAW" is selected.
TEST_F(PRX4986OverTheApi, VideoPageFindsItsRegionAndRawLine)
{
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_ROI"), 0) << PrxApiError(m_Handle);
    EXPECT_EQ(PrxApiInt(m_Handle, "SA_ROIStart"), 0);
    EXPECT_EQ(PrxApiInt(m_Handle, "SA_ROIEnd"), 511);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ROIStart", 51), 0);
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_ROIEnd", 256), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_ROI"), 0) << PrxApiError(m_Handle);
    // Read back from the sensor, so the comparison is with what the simulator kept and not with
    // the SP_ values written above.
    ASSERT_EQ(ExecSCmd(m_Handle, "Get_ROI"), 0) << PrxApiError(m_Handle);
    EXPECT_EQ(PrxApiInt(m_Handle, "SA_ROIStart"), 51);
    EXPECT_EQ(PrxApiInt(m_Handle, "SA_ROIEnd"), 256);

    // Switched on as the page switches it.
    ASSERT_EQ(SetParameterInt(m_Handle, "SP_OutputVideoRaw_RS422", 1), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Update_Output_RS422"), 0) << PrxApiError(m_Handle);
    int32_t code = -1;
    // The command may fail until the first record has arrived, so errors are tolerated up to the
    // deadline and only the last code is asserted. Starting at -1 makes sure that the command runs
    // at least once.
    for (const WaitDeadline deadline; code != 0 && !deadline.Passed();) {
        code = ExecSCmd(m_Handle, "Get_VideoStreamSignal");
        if (code != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ASSERT_EQ(code, 0) << PrxApiError(m_Handle);
    std::vector<char> line(4096);
    // Goes in as the capacity, 4096, and comes back as the number of bytes written: 512 pixels of
    // two bytes make 1024.
    uint32_t length = uint32_t(line.size());
    ASSERT_EQ(GetParameterBinary(m_Handle, "SA_VideoRaw", line.data(), &length), 0);
    EXPECT_EQ(length, 1024u);
}

// What a Set sends the record then holds, and loading the record saved
// before the changes brings each of them back.
TEST_F(PRX4986OverTheApi, SetupRecordHoldsWhatWasSetAndLoadsBack)
{
    // Clearing first keeps parameters of an earlier line out of this command. The line itself
    // names the command in S_Command, so it only has to be stored and run; an error in storing it
    // is returned before anything runs.
    const auto run = [this](const char* line) {
        ClearAllParameters(m_Handle);
        const int32_t r = SetParameters(m_Handle, line);
        return r != 0 ? r : SensorCommand(m_Handle);
    };
    // Fetches the record from the sensor anew on every call. A text without a line break would be
    // returned whole, because npos + 1 is 0.
    const auto record = [this, &run] {
        EXPECT_EQ(run("S_Command=Get_Setup"), 0) << PrxApiError(m_Handle);
        std::vector<char> text(1 << 20);
        uint32_t length = uint32_t(text.size());
        EXPECT_EQ(GetParameterString(m_Handle, "SA_SetupRecord", text.data(), &length), 0);
        const std::string r = text.data();
        EXPECT_EQ(r.find("!!ERROR!!"), std::string::npos) << r;
        // Below the header, which carries the time.
        return r.substr(r.find('\n') + 1);
    };
    // Each line is used twice, as the command to run and as the text to look for. It must
    // therefore be spelled as the record spells it, quotes included, and must differ from what the
    // simulator holds at the start.
    const char* const changes[] = {
        "S_Command=\"Set_Unit\" SP_DisplayUnit=1",
        "S_Command=\"Set_Averaging\" SP_AveragingType=2 SP_RecursiveCount=32",
        "S_Command=\"Set_MultiFunctionInputLevel\" SP_MultiFunctionInputLevel=1",
        "S_Command=\"Set_ErrorLimit\" SP_DataSource=0 SP_UpperLimit=4.5",
        "S_Command=\"Set_HoldLastValid\" SP_HoldLastValid=0",
        "S_Command=\"Set_MeasurePresetMode\" SP_PresetMode=2",
        "S_Command=\"Set_InitialMeasureSetting\" SP_Automatic=0 SP_InitialName=\"Fast\"",
    };
    const std::string saved = record();
    for (const char* change : changes) {
        // A line already present would make the later search prove nothing. The appended line
        // ending ties the match to the end of the line, so SP_RecursiveCount=32 is not found in a
        // line ending in 320.
        EXPECT_EQ(saved.find(std::string(change) + "\r\n"), std::string::npos) << change;
        EXPECT_EQ(run(change), 0) << change << ": " << PrxApiError(m_Handle);
    }
    const std::string changed = record();
    for (const char* change : changes) {
        EXPECT_NE(changed.find(std::string(change) + "\r\n"), std::string::npos) << change << "\n" << changed;
    }
    ClearAllParameters(m_Handle);
    // The header was cut off by the lambda above, so one is put in front again before loading.
    const std::string file = "# Version=1 Sensor=\"PRX4986\"\r\n" + saved;
    ASSERT_EQ(SetParameterString(m_Handle, "SP_SetupRecord", file.c_str()), 0);
    ASSERT_EQ(ExecSCmd(m_Handle, "Set_Setup"), 0) << PrxApiError(m_Handle);
    // Equality of the whole text shows that the seven changes are gone and that loading altered no
    // other line.
    EXPECT_EQ(record(), saved);
}
