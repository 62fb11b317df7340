// The TBV8366's option data, measuring programs and setup records against
// the simulator's memory on a pty.
#include "../../ByteFrame/PRXTestSupport.h"

#include "PRXSensorSim.h"

#include "Src/Drivers/RS232Drv.h"
#include "Src/Interfaces/HWRS232.h"
#include "Src/Sensors/FramedBinary/TBV/SensorTBV8366.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using NivoraSim::PRXSensorSim;

// Holds the simulator and a sensor opened on its pty for one test. On teardown the destructor body
// stops the simulator first. The members then go in reverse order, so holder releases the sensor
// while the sim object still exists; keep sim declared before holder.
struct Rig {
    PRXSensorSim sim;
    PRXSensorPtr holder;
    // Borrowed from holder, which owns the object, so it must not be deleted here.
    SensorTBV8366* sensor = nullptr;

    Rig()
    {
        std::string error;
        // A constructor cannot use the ASSERT macros, since they return from the function. A
        // failed load, start or open is recorded and the test body still runs, so each test
        // asserts its first command itself.
        EXPECT_TRUE(sim.LoadModel("TBV8366", &error)) << error;
        EXPECT_TRUE(sim.Start());
        sensor = MakePRX<SensorTBV8366>(holder, 8);
        ParamExchange p;
        PRXSetText(p, "IP_Interface", "RS232");
        PRXSetText(p, "IP_Port", sim.PortPath());
        p.SetParameter("IP_AutomaticMode", int32_t(0), true);
        EXPECT_EQ(sensor->Open(p), 0) << PRXError(*sensor);
    }
    ~Rig() { sim.Stop(); }

    ERR_CODE Run(ParamExchange& p) { return sensor->SensorCommand(p); }
    // Command codes in the order of the simulator's log, so back() is the latest one and size()
    // tells how many were sent.
    std::vector<int> Codes() const
    {
        std::vector<int> out;
        for (const PRXSensorSim::Command& c : sim.Commands()) {
            out.push_back(c.code);
        }
        return out;
    }
};

TEST(TBV8366Setup, RecordListsStoredDataAndTheActiveProgramLast)
{
    Rig rig;
    // Program 8 is made active first because it decides the order of the record, and because the
    // last check needs a known program to find active again after Get_Setup.
    ParamExchange choose = PRXCommand("Choose_MeasProg");
    choose.SetParameter("SP_MeasProgNumber", int32_t(8), true);
    ASSERT_EQ(rig.Run(choose), 0) << PRXError(*rig.sensor);

    ParamExchange get = PRXCommand("Get_Setup");
    get.SetParameter("SP_IncludeSavedSetups", int32_t(1), true);
    ASSERT_EQ(rig.Run(get), 0) << PRXError(*rig.sensor);
    const std::string record = PRXText(get, "SA_SetupRecord");
    std::vector<size_t> at;
    // The headings stand in the order expected in the record. Programs 7, 8 and 9 are user
    // programs #2, #3 and #4, so with 8 active #3 moves behind #4. The line ends around each
    // heading make the search match a whole line only.
    for (const char* heading : {"\r\n# Stored OptionData\r\n", "\r\n# Stored UserMeasProgData #1\r\n",
                                "\r\n# Stored UserMeasProgData #2\r\n", "\r\n# Stored UserMeasProgData #4\r\n",
                                "\r\n# Stored UserMeasProgData #3\r\n", "\r\n# Current Setup (RAM)\r\n"}) {
        at.push_back(record.find(heading));
        ASSERT_NE(at.back(), std::string::npos) << heading << "\n" << record;
    }
    // Each heading must start after the one before it. Finding them all would not show that the
    // active program comes last.
    for (size_t i = 1; i < at.size(); ++i) {
        EXPECT_LT(at[i - 1], at[i]) << record;
    }
    // Visits every Write_MeasProgData line; line + 1 steps past the current match so the search
    // moves on. The text checked runs from the S_Command key to the line end, so parameters placed
    // before that key are not looked at.
    for (size_t line = record.find("S_Command=\"Write_MeasProgData\""); line != std::string::npos;
         line = record.find("S_Command=\"Write_MeasProgData\"", line + 1)) {
        const std::string text = record.substr(line, record.find("\r\n", line) - line);
        // The leading space makes the search match the complete parameter name. A stored program
        // has to be addressed by its user program number and not by the other parameter.
        EXPECT_EQ(text.find(" SP_MeasProgNumber="), std::string::npos) << text;
        EXPECT_NE(text.find(" SP_UserMeasProgNumber="), std::string::npos) << text;
    }
    EXPECT_NE(record.find("SP_UserMeasProgNumber=9"), std::string::npos) << record;
    EXPECT_NE(record.find("S_Command=\"Save_OptionData\""), std::string::npos);
    EXPECT_NE(record.find("S_Command=\"Save_MeasProgData\""), std::string::npos);

    // Program 8 is active again.
    ParamExchange options = PRXCommand("Read_OptionData");
    ASSERT_EQ(rig.Run(options), 0) << PRXError(*rig.sensor);
    EXPECT_EQ(PRXInt(options, "SA_MeasProgNumber"), 8);
}

TEST(TBV8366Setup, UpdateOptionDataChangesOneFieldAndWriteTakesThePortAlong)
{
    Rig rig;
    ParamExchange update = PRXCommand("Update_OptionData");
    update.SetParameter("SP_Contrast", int32_t(77), true);
    ASSERT_EQ(rig.Run(update), 0) << PRXError(*rig.sensor);
    ParamExchange options = PRXCommand("Read_OptionData");
    ASSERT_EQ(rig.Run(options), 0) << PRXError(*rig.sensor);
    EXPECT_EQ(PRXInt(options, "SA_Contrast"), 77);
    // Laser intensity and baud rate were not given in the update, so they must still hold the
    // values from before it.
    EXPECT_EQ(PRXInt(options, "SA_LaserIntensity"), 100);
    EXPECT_EQ(PRXInt(options, "SA_RS232_Baudrate"), 115200);

    // RS-232 active with odd parity and two stop bits: the port follows.
    ParamExchange write = PRXCommand("Update_OptionData");
    write.SetParameter("SP_RS232_Parity", int32_t(1), true);
    write.SetParameter("SP_RS232_StopBits", int32_t(2), true);
    ASSERT_EQ(rig.Run(write), 0) << PRXError(*rig.sensor);
    // Odd parity is 1 in the sensor's option data but 2 in the port parameters, so the value has
    // to be translated on the way. Stop bits are 2 in both. The port values come back in the same
    // ParamExchange that carried the command.
    EXPECT_EQ(PRXInt(write, "IP_Parity"), 2);
    EXPECT_EQ(PRXInt(write, "IP_Stopbits"), 2);
    // The pty keeps the stop bits; parity it drops (Linux ptys clear
    // PARENB), so that is read from the port settings the driver applied.
    EXPECT_EQ(rig.sim.PortStopBits(), 2);
    // The cast gives null when the command device is not an RS-232 one, so the pointer is asserted
    // before use.
    const HWRS232* port = dynamic_cast<const HWRS232*>(rig.sensor->CmdHWDev());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetDriver()->GetParity(), 2);
    EXPECT_EQ(port->GetDriver()->GetStopBits(), 2);
    ParamExchange after = PRXCommand("Read_OptionData");
    ASSERT_EQ(rig.Run(after), 0) << PRXError(*rig.sensor);
    // The sensor reports its own coding again, 1 for odd, and not the port's 2.
    EXPECT_EQ(PRXInt(after, "SA_RS232_Parity"), 1);
    EXPECT_EQ(PRXInt(after, "SA_RS232_StopBits"), 2);

    // A rate the RS-232 side cannot take: -18 and nothing sent.
    const size_t before = rig.sim.Commands().size();
    ParamExchange tooFast = PRXCommand("Update_OptionData");
    tooFast.SetParameter("SP_RS232_Baudrate", int32_t(230400), true);
    EXPECT_EQ(rig.Run(tooFast), ERR_WRONG_PARAMETER);
    const std::vector<int> codes = rig.Codes();
    ASSERT_EQ(codes.size(), before + 1);
    EXPECT_EQ(codes.back(), 0x25);  // only the read of the current data
    EXPECT_EQ(rig.sim.Rate(), 115200);
}

TEST(TBV8366Setup, StoredProgramIndexesAndUnknownOnes)
{
    Rig rig;
    XJStringA text;
    XJStringA heading;
    EXPECT_TRUE(rig.sensor->LoadSetup(text, 8, heading, false, nullptr));
    EXPECT_STREQ(heading.c_str(), "\r\n# Stored UserMeasProgData #2\r\n");
    // The word sent is one less than the index: index 8 asks for 7, which the heading calls #2.
    EXPECT_EQ(rig.sim.Commands().back().words, (std::vector<uint32_t>{7}));
    const size_t before = rig.sim.Commands().size();
    // Index 3 names no stored program. The call fails before anything is sent and leaves heading
    // as the successful call above filled it, so this check depends on that call having run first.
    EXPECT_FALSE(rig.sensor->LoadSetup(text, 3, heading, false, nullptr));
    EXPECT_STREQ(heading.c_str(), "\r\n# Stored UserMeasProgData #2\r\n");
    EXPECT_EQ(rig.sim.Commands().size(), before);
    EXPECT_EQ(rig.sensor->GetActParamSetIndex(text, nullptr), 8);
}

}  // namespace
