// Service operations of the ASCII command set that run one command on the
// link: the data output query, the empty line, the setting names, the
// interface lines of a setup record and the sensor information, and the
// answers of several gathered into one text.
#include "VQOnPty.h"

#include "Base/DriverUtil.h"
#include "Src/Interfaces/HWInterface.h"

#include <string>
#include <vector>

namespace {

// A confocal controller answers its data outputs as one flag each.
class VQFlagsSensor : public VQTestSensor {
public:
    VQFlagsSensor(XJLogFileList& logs, int32 rs422, int32 ethernet)
        : VQTestSensor(logs, 64), m_RS422(rs422), m_Ethernet(ethernet)
    {
    }
    ERR_CODE CheckInternalCommand(ParamExchange& params, const XJStringA& command, double* specialTimeout) override
    {
        if (command == "Get_DataOutInterface") {
            params.SetParameter("SA_OutputRS422", m_RS422, true);
            params.SetParameter("SA_OutputEthernet", m_Ethernet, true);
            return ERR_NOERROR;
        }
        return VQTestSensor::CheckInternalCommand(params, command, specialTimeout);
    }

private:
    int32 m_RS422;
    int32 m_Ethernet;
};

}  // namespace

TEST_F(VQOnPty, DataOutputQuery)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    struct Case {
        int32 asked;
        bool active;
    };
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        bool active = !c.active;
        ParamExchange p;
        EXPECT_EQ(m_Sensor->CheckDataOutInterface(p, c.asked, &active, nullptr, nullptr), ERR_NOERROR) << Error();
        EXPECT_EQ(active, c.active) << "interface " << c.asked;
    }
    // A failed query hands its error parameters to the caller.
    m_Sim.SetEntry("error", "OUTPUT", "E104 locked");
    ParamExchange p;
    bool active = true;
    EXPECT_EQ(m_Sensor->CheckDataOutInterface(p, 1, &active, nullptr, nullptr), ERR_SENSOR_ANSWER_ERROR);
    EXPECT_EQ(VqpInt(p, "SA_ErrorNumber"), 104);
    EXPECT_TRUE(active);

    XJLogFileList logs;
    VQFlagsSensor flags(logs, 0, 1);
    ParamExchange q;
    q.SetParameter("IP_Interface", XJStringA("RS232"), true);
    q.SetParameter("IP_Port", XJStringA(m_Sim.PortPath().c_str()), true);
    m_Sensor->Close();
    ASSERT_EQ(flags.Open(q), ERR_NOERROR) << flags.m_SensorErrorMsg.GetText().c_str();
    struct FlagCase {
        int32 asked;
        bool before;
        bool after;
    };
    // Interface 5 is not one the answer tells about: the output stays.
    for (const FlagCase& c :
         {FlagCase{1, true, false}, FlagCase{2, false, true}, FlagCase{5, true, true}, FlagCase{5, false, false}}) {
        bool value = c.before;
        ParamExchange r;
        EXPECT_EQ(flags.CheckDataOutInterface(r, c.asked, &value, nullptr, nullptr), ERR_NOERROR);
        EXPECT_EQ(value, c.after) << "interface " << c.asked;
    }
    flags.Close();
}

TEST_F(VQOnPty, EmptyLineAndSettingNames)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    double timeout = 1500.0;
    EXPECT_TRUE(m_Sensor->EmptyCommand(&timeout));
    m_Sim.SetEntry("silent", "", "-");
    timeout = 100.0;
    EXPECT_FALSE(m_Sensor->EmptyCommand(&timeout));
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError()) << Error();
    EXPECT_EQ(m_Sensor->CmdHWDev()->m_RingBuffer.BufferFilled(), 0);

    m_Sim.SetEntry("answer", "MEASSETTINGS LIST", "\"Setting A\" B");
    XJStringA setup;
    std::vector<XJStringA> names;
    ASSERT_TRUE(m_Sensor->GetMeasSettingsList(setup, names, nullptr)) << Error();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_STREQ(names[0].c_str(), "Setting A");
    EXPECT_STREQ(names[1].c_str(), "B");
    EXPECT_TRUE(setup.IsEmpty());

    m_Sim.SetEntry("error", "MEASSETTINGS LIST", "E200 not now");
    EXPECT_FALSE(m_Sensor->GetMeasSettingsList(setup, names, nullptr));
    EXPECT_NE(std::string(setup.c_str()).find("# !!ERROR!! Command \"Get_MeasureSettingsList\" returned"),
              std::string::npos)
        << setup.c_str();
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError());
}

// The empty line in front of the identification is answered long after its
// time-out: its prompt must not be read as the identification's answer,
// nor the identification's answer be left for the next command.
TEST_F(VQOnPty, LatePromptOfTheEmptyLineIsNotTakenForTheNextAnswer)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    m_Sim.SetEntry("hold", "", "1500");
    ParamExchange p;
    // Room for the held empty line and the identification behind it.
    p.SetParameter("CP_SensorAnswerTimeout", 6000.0, true);
    ASSERT_EQ(m_Sensor->SensorVQ::DetectSensor(p, true, nullptr), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(p, "SA_Sensor"), "PRX4886");

    m_Sim.SetEntry("hold", "", "0");
    ParamExchange q;
    ASSERT_EQ(Run("Get_Info", q), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpText(q, "SA_SerialNumber"), "2301001");
    EXPECT_EQ(m_Sensor->CmdHWDev()->m_RingBuffer.BufferFilled(), 0);
}

TEST_F(VQOnPty, InterfaceLinesLaserPowerAndInformation)
{
    m_Sim.SetEntry("answer", "BAUDRATE", "115200");
    m_Sim.SetEntry("answer", "LASERPOW", "1");
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();

    // Of the four interface settings this type has the baud rate only.
    size_t mark = m_Sim.Commands().size();
    XJStringA setup;
    EXPECT_TRUE(m_Sensor->BuildIfParams(setup, 0, nullptr));
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"BAUDRATE\r\n"}));
    EXPECT_NE(std::string(setup.c_str()).find("Set_Baudrate"), std::string::npos) << setup.c_str();
    EXPECT_NE(std::string(setup.c_str()).find("115200"), std::string::npos) << setup.c_str();

    int32 power = -1;
    EXPECT_TRUE(m_Sensor->GetLaserPower(&power, nullptr, nullptr, -1));
    EXPECT_EQ(power, 1);
    // A model that cannot read the answer: false, the output kept, no error left.
    m_Sensor->m_ReadsLaserPower = false;
    power = 7;
    EXPECT_FALSE(m_Sensor->GetLaserPower(&power, nullptr, nullptr, -1));
    EXPECT_EQ(power, 7);
    EXPECT_FALSE(m_Sensor->m_SensorErrorMsg.HasError()) << Error();

    mark = m_Sim.Commands().size();
    XJStringA info;
    m_Sensor->LogSensorInformation(info);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"GETINFO\r\n"}));
    m_Sensor->Close();

    // The HMQ8662 is asked nothing.
    m_Sensor.reset();
    ASSERT_EQ(Open(32), ERR_NOERROR) << Error();
    mark = m_Sim.Commands().size();
    m_Sensor->LogSensorInformation(info);
    EXPECT_TRUE(SentSince(mark).empty());
}

// Answers gathered into one text (an automatic set-up's answer, the sensor
// information): each command's answer on a line of its own, so that the
// reader splits them again and no answer runs into the next command's name.
TEST_F(VQOnPty, GatheredAnswersKeepALineEach)
{
    m_Sim.SetEntry("answer", "LASERPOW", "1");
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    XJStringA all;
    int32 power = -1;
    ASSERT_TRUE(m_Sensor->GetLaserPower(&power, &all, nullptr, -1)) << Error();
    ParamExchange p;
    bool active = false;
    ASSERT_EQ(m_Sensor->CheckDataOutInterface(p, 1, &active, &all, nullptr), ERR_NOERROR) << Error();
    ASSERT_TRUE(m_Sensor->GetLaserPower(&power, &all, nullptr, -1)) << Error();

    const std::vector<XJStringA> lines = SplitLines(all.c_str());
    ASSERT_EQ(lines.size(), 3u) << all.c_str();
    const char* const commands[] = {"Get_LaserPower", "Get_DataOutInterface", "Get_LaserPower"};
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line(lines[i].c_str());
        EXPECT_EQ(line.rfind(std::string("S_Command=\"") + commands[i] + "\"", 0), 0u) << line;
        EXPECT_EQ(line.find("S_Command=", 1), std::string::npos) << "two answers on one line: " << line;
    }
}
