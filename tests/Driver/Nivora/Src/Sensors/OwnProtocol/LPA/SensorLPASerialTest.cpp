// The LPA class on a serial line played by the fake interface: the start-up,
// the detection by "device show", the set-up queries and the serial answer
// forms (status byte and NUL).
#include "LPATestUtil.h"

#include "Support/FakeHWInterface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lpatest::IntParam;
using lpatest::SensorPtr;
using lpatest::TextParam;

// The status byte 0x20 and the NUL that end a good answer. The length 2 is given because the
// constructor without it would stop at the NUL and drop it.
const std::string kEnd("\x20\x00", 2);

// Builds a good answer: echo, line feed, JSON object, status byte, NUL. Envelope("matcher list",
// "[]") gives "matcher list", a line feed, {"data":[],"errors":[]} and then 0x20 0x00. The data
// text is pasted in as it stands, so it must be valid JSON itself.
std::string Envelope(const std::string& echo, const std::string& data)
{
    return echo + "\n{\"data\":" + data + ",\"errors\":[]}" + kEnd;
}

class LPASerial : public ::testing::Test {
protected:
    // Scripts the answers before a test calls Open(), because the start-up and set-up queries go
    // out during the open. The sensor is created here but left closed, so that each test can check
    // the result of the open itself.
    void SetUp() override
    {
        FakeHWInterface::ResetScript();
        m_Previous = ZKSensor::SetHWInterfaceMaker(1, &FakeHWInterface::Make);
        FakeHWInterface::AddAnswer("\x03", "^C");
        // The length 6 covers the two non-text bytes and "junk". They stand in front of "Name:" so
        // that the start-up has to find the beginning of the information text.
        FakeHWInterface::AddAnswer("GETINFO\n", std::string("\x81\x90junk", 6) +
                                                    "Name: LPA866\nSerial: 77\nVersion: 1.6.20\nProtocol: eliza\n"
                                                    "Colorspace: Luv\n" +
                                                    kEnd);
        FakeHWInterface::AddAnswer(
            "device show\n", Envelope("device show", "{\"id\":\"77\",\"model_name\":\"LPA866\",\"model_key\":\"k\"}"));
        FakeHWInterface::AddAnswer(
            "sensor colorspace show\n",
            Envelope("sensor colorspace show",
                     "{\"name\":\"CIE L*u*v*\",\"space_id\":\"Luv\",\"axes\":[{\"label\":\"L*\",\"minimum\":0,"
                     "\"maximum\":100},{\"label\":\"u*\",\"minimum\":-100,\"maximum\":100},{\"label\":\"v*\","
                     "\"minimum\":-90,\"maximum\":90}]}"));
        FakeHWInterface::AddAnswer("firmware version\n", Envelope("firmware version", "{\"version\":\"1.6.20\"}"));
        FakeHWInterface::AddAnswer("matcher list\n", Envelope("matcher list", "[]"));
        FakeHWInterface::AddAnswer("set output-format json\n", Envelope("set output-format json", "null"));
        m_Sensor.reset(ZKSensor::CreateSensor(53));
    }

    // The sensor goes first, while the fake interface and its script still exist. Then the earlier
    // maker is put back, so that later tests do not get the fake one.
    void TearDown() override
    {
        m_Sensor.reset();
        ZKSensor::SetHWInterfaceMaker(1, m_Previous);
        FakeHWInterface::ResetScript();
    }

    // The port name is a placeholder, since the bytes come from the script and not from a device.
    ERR_CODE Open()
    {
        ParamExchange params;
        params.SetParameter("IP_Interface", XJStringA("RS232"), true);
        params.SetParameter("IP_Port", XJStringA("/dev/null"), true);
        return m_Sensor->Open(params);
    }

    ZKSensor::HWInterfaceMaker m_Previous = nullptr;
    SensorPtr m_Sensor;
};

TEST_F(LPASerial, StartUpDetectionAndSetup)
{
    ASSERT_EQ(Open(), 0) << lpatest::ErrorText(*m_Sensor);
    SensorLPA* lpa = lpatest::AsLPA(m_Sensor);
    EXPECT_EQ(lpa->NumHWDev(), 1);
    // The scripted protocol is "eliza", so the line carries JSON and the binary mode must stay
    // off.
    EXPECT_FALSE(lpa->m_BinaryModeActive.load());
    EXPECT_EQ(lpa->m_RemoteDataProtocol.load(), -1);
    // The colour space of the serial sensor comes from "sensor colorspace show".
    EXPECT_EQ(lpa->m_CurrentColorSpace, 1);
    // The v* axis starts at -90 while u* starts at -100, so a mix-up of the two axes would show
    // here.
    EXPECT_EQ(lpa->m_ColorRanges[2][0], -90.0);
    EXPECT_STREQ(lpa->m_AxisLabels[1].c_str(), " (u*)");
    // Version 1.6.20 still uses the old scaling.
    EXPECT_FALSE(lpa->m_CurrentFirmware.newScaling);

    FakeHWInterface* hw = FakeHWInterface::Last();
    ASSERT_NE(hw, nullptr);
    const std::vector<std::string> sent = hw->SentCommands();
    // A lower bound, as just the first three commands are pinned by position; the queries after
    // them may change in number.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(sent[0], "\x03");
    EXPECT_EQ(sent[1], "\n");
    EXPECT_EQ(sent[2], "GETINFO\n");

    ParamExchange info{XJStringA("Get_Info")};
    ASSERT_EQ(m_Sensor->SensorCommand(info), 0) << lpatest::ErrorText(*m_Sensor);
    EXPECT_EQ(TextParam(info, "SA_DeviceModelName"), "LPA866");
    EXPECT_EQ(IntParam(info, "SA_SerialProtocol"), 1);
    EXPECT_EQ(IntParam(info, "SA_ColorSpaceID"), 1);
    // The answer must begin with "Name:", so the six bytes in front of it have been cut off.
    EXPECT_EQ(TextParam(info, "SA_CompleteAnswer").compare(0, 5, "Name:"), 0);
}

TEST_F(LPASerial, StatusBytesOfTheAnswer)
{
    ASSERT_EQ(Open(), 0) << lpatest::ErrorText(*m_Sensor);
    // One scripted answer and what the command makes of it. The byte before the NUL decides: 0x20
    // is success, 0x07 a failure whose text also quotes the "code" member of the JSON, and 0x41 a
    // code the driver does not know. In both failures the byte comes back as SA_ErrorNumber.
    struct Case {
        std::string answer;
        ERR_CODE code;
        int32 errorNumber;
        const char* text;
    };
    const Case cases[] = {
        {"system hostname show\n{\"data\":\"lpa\",\"errors\":[]}" + kEnd, 0, -12345, ""},
        {"system hostname show\n{\"code\":\"busy\"}" + std::string("\x07\x00", 2), ERR_SENSOR_ANSWER_ERROR, 7,
         "Sensor returned failure '0x07' via RS232, code: busy"},
        {"system hostname show\n{}" + std::string("\x41\x00", 2), ERR_SENSOR_ANSWER_ERROR, 0x41,
         "Sensor returned unknown code 0x41 via RS232"},
    };
    for (const Case& c : cases) {
        FakeHWInterface::AddAnswer("system hostname show\n", c.answer);
        ParamExchange params{XJStringA("Get_System")};
        EXPECT_EQ(m_Sensor->SensorCommand(params), c.code) << c.answer;
        EXPECT_EQ(IntParam(params, "SA_ErrorNumber"), c.errorNumber);
        if (c.code == 0) {
            EXPECT_EQ(TextParam(params, "SA_Hostname"), "lpa");
        } else {
            // The error text is searched for a part, so words around it do not matter.
            EXPECT_NE(lpatest::ErrorText(*m_Sensor).find(c.text), std::string::npos) << lpatest::ErrorText(*m_Sensor);
        }
    }
    // A command of the other transport is unknown here.
    ParamExchange user{XJStringA("Add_User")};
    EXPECT_EQ(m_Sensor->SensorCommand(user), ERR_UNKNOWN_SENSOR_COMMAND);
    // Trigger mode cannot be switched off over the serial line.
    ParamExchange trigger{XJStringA("Disable_TriggerMode")};
    EXPECT_EQ(m_Sensor->SensorCommand(trigger), ERR_FUNCTION_NOT_SUPPORTED);
}

}  // namespace
