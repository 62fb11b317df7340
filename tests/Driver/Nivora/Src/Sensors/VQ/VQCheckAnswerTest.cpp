// Checking an answer as read: prompt, echo, error and warning forms.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <string>

TEST(VQCheckAnswer, PromptEchoErrorsAndWarnings)
{
    struct Case {
        const char* command;
        const char* answer;
        ERR_CODE code;
        const char* rest;
        int32 errorNumber;  // -1: none set
        const char* errorText;
    };
    const Case cases[] = {
        {"Get_Echo", "ECHO ON\r\n->", ERR_NOERROR, "ON", -1, ""},
        {"Set_Echo", "ECHO OK \r\r\n->", ERR_NOERROR, "", -1, ""},
        {"Set_Echo", "ECHO E123 bad value\r\n->", ERR_SENSOR_ANSWER_ERROR, "", 123, "bad value"},
        {"Set_Echo", "ECHO W7 x\r\n->", ERR_SENSOR_ANSWER_WARNING, "", 7, "x"},
        {"Get_Echo", "ECHO ON\r\n->\r\n->", ERR_UNKNOWN_SENSOR_ANSWER, "", -1, ""},
        {"Get_Echo", "ECHO ON", ERR_UNKNOWN_SENSOR_ANSWER, "", -1, ""},
        // No echo: the body is read from the start.
        {"Get_Echo", "OFF\r\n->", ERR_NOERROR, "OFF", -1, ""},
        // A two-word keyword echoed with its first word only.
        {"Get_MeasureSettingsList", "MEASSETTINGS \"A\" \"B\"\r\n->", ERR_NOERROR, "\"A\" \"B\"", -1, ""},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        VQTestSensor sensor(logs, 56);
        ParamExchange params;
        params.SetParameter("S_Command", XJStringA(c.command), true);
        SCmd_t index = -1;
        XJStringA rest;
        EXPECT_EQ(sensor.CheckValidAnswer(XJStringA(c.answer), params, &index, &rest), c.code) << c.answer;
        EXPECT_NE(index, 0) << c.answer;
        const std::string error = sensor.m_SensorErrorMsg.GetText().c_str();
        if (c.code == ERR_NOERROR) {
            EXPECT_STREQ(rest.c_str(), c.rest) << c.answer;
        }
        if (c.code == ERR_UNKNOWN_SENSOR_ANSWER) {
            EXPECT_NE(error.find("Answer does not end with prompt"), std::string::npos) << error;
        }
        ErrorMsg err;
        int32 number = -1;
        params.ExtractParameter("SA_ErrorNumber", number, err, false);
        EXPECT_EQ(number, c.errorNumber) << c.answer;
        if (c.errorNumber >= 0) {
            EXPECT_STREQ(params.ExtractParameterStr("SA_ErrorText", err).c_str(), c.errorText);
            const char* expected = c.code == ERR_SENSOR_ANSWER_ERROR
                                       ? "Sensor command (Set_Echo) failed at sensor!"
                                       : "Sensor returned a warning after sensor command (Set_Echo)!";
            EXPECT_NE(error.find(expected), std::string::npos) << error;
        }
    }
}
