// Checking an answer as read: prompt, echo, error and warning forms.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Runs the answer checking and interpreting of a VQTestSensor on fixed texts, without opening a
// connection. The command goes in as S_Command in a ParamExchange, and CheckValidAnswer or
// InterpretAnswer writes its SA_ results back into the same exchange. The outcome is therefore
// read in three places: the returned ERR_CODE, the parameters and the text in m_SensorErrorMsg.
TEST(VQCheckAnswer, PromptEchoErrorsAndWarnings)
{
    struct Case {
        const char* command;
        const char* answer;
        ERR_CODE code;
        // Compared only in rows with ERR_NOERROR; in the others the empty string is a filler.
        const char* rest;
        int32 errorNumber;  // -1: none set
        const char* errorText;
    };
    // An E or W directly followed by digits after the echo marks an error or a warning: "E123 bad
    // value" gives number 123 and text "bad value", "W7 x" gives 7 and "x".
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
        // 0 is the table lookup's value for a command not found, so it is ruled out even for rows
        // whose answer is bad.
        EXPECT_NE(index, 0) << c.answer;
        const std::string error = sensor.m_SensorErrorMsg.GetText().c_str();
        if (c.code == ERR_NOERROR) {
            EXPECT_STREQ(rest.c_str(), c.rest) << c.answer;
        }
        // Both a missing prompt and a doubled one end in this same message.
        if (c.code == ERR_UNKNOWN_SENSOR_ANSWER) {
            EXPECT_NE(error.find("Answer does not end with prompt"), std::string::npos) << error;
        }
        ErrorMsg err;
        // Preset to the table's "none set" value: the row passes only if a missing parameter
        // leaves the variable untouched.
        int32 number = -1;
        params.ExtractParameter("SA_ErrorNumber", number, err, false);
        EXPECT_EQ(number, c.errorNumber) << c.answer;
        if (c.errorNumber >= 0) {
            EXPECT_STREQ(params.ExtractParameterStr("SA_ErrorText", err).c_str(), c.errorText);
            // The texts name Set_Echo, so a new row with an error number has to use that command.
            const char* expected = c.code == ERR_SENSOR_ANSWER_ERROR
                                       ? "Sensor command (Set_Echo) failed at sensor!"
                                       : "Sensor returned a warning after sensor command (Set_Echo)!";
            EXPECT_NE(error.find(expected), std::string::npos) << error;
        }
    }
}

namespace {

// Holds the error text as its own copy, because the sensor it comes from is gone when Interpret
// returns.
struct Interpreted {
    ERR_CODE code;
    std::string error;
};

// Builds a new sensor for each call, so only params carries state in and out. A caller can preset
// options there, as the lenient case below does with CP_IgnoreParsingErrors.
Interpreted Interpret(int32 type, const char* command, const char* answer, ParamExchange& params)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, type);
    params.SetParameter("S_Command", XJStringA(command), true);
    // The length comes from strlen, so the terminating zero is not part of the answer.
    params.SetParameter("SA_CompleteAnswer", XJBinaryBuffer(answer, int(std::strlen(answer))), true);
    Interpreted i;
    i.code = sensor.InterpretAnswer(params);
    i.error = sensor.m_SensorErrorMsg.GetText().c_str();
    return i;
}

// The preset -99 means "never set" and stays distinct from -1, which the interpreter stores for a
// word that matches no choice.
int32 IntOf(ParamExchange& params, const char* name)
{
    ErrorMsg err;
    int32 v = -99;
    params.ExtractParameter(name, v, err, false);
    return v;
}

}  // namespace

TEST(VQInterpretAnswer, InfoLinesAndChoices)
{
    ParamExchange info;
    const Interpreted i = Interpret(
        56, "Get_Info",
        "GETINFO\r\nName:            PRX4886\r\nVersion:         1.04.2\r\nMeasuring range: 10.000 mm\r\n->", info);
    EXPECT_EQ(i.code, ERR_NOERROR) << i.error;
    ErrorMsg err;
    EXPECT_STREQ(info.ExtractParameterStr("SA_Sensor", err).c_str(), "PRX4886");
    EXPECT_STREQ(info.ExtractParameterStr("SA_Softwareversion", err).c_str(), "1.04.2");
    // The unit after the number is not part of the value: "10.000 mm" reads as 10.0.
    EXPECT_DOUBLE_EQ(info.ExtractParameterDbl("SA_Range", err), 10.0);

    ParamExchange echo;
    EXPECT_EQ(Interpret(56, "Get_Echo", "ECHO ON\r\n->", echo).code, ERR_NOERROR);
    EXPECT_EQ(IntOf(echo, "SA_Echo"), 1);
    ParamExchange maybe;
    const Interpreted m = Interpret(56, "Get_Echo", "ECHO MAYBE\r\n->", maybe);
    EXPECT_EQ(m.code, ERR_UNKNOWN_SENSOR_ANSWER);
    EXPECT_EQ(IntOf(maybe, "SA_Echo"), -1);
    ParamExchange extra;
    const Interpreted x = Interpret(56, "Get_Echo", "ECHO ON junk\r\n->", extra);
    EXPECT_EQ(x.code, ERR_UNKNOWN_SENSOR_ANSWER);
    // "ON" is taken as the choice first, so the message names just the leftover word.
    EXPECT_NE(x.error.find("Part of sensor answer cannot be interpreted: 'junk'"), std::string::npos) << x.error;
}

TEST(VQInterpretAnswer, AllParametersSetEverySetting)
{
    ParamExchange all;
    EXPECT_EQ(Interpret(58, "Get_AllParameters", "PRINT\r\nECHO ON\r\nTERMINATION OFF\r\n->", all).code, ERR_NOERROR);
    EXPECT_EQ(IntOf(all, "SA_Echo"), 1);
    EXPECT_EQ(IntOf(all, "SA_Termination"), 0);

    ParamExchange strict;
    const char* bad = "PRINT\r\nECHO MAYBE\r\nTERMINATION ON\r\n->";
    EXPECT_EQ(Interpret(58, "Get_AllParameters", bad, strict).code, ERR_UNKNOWN_SENSOR_ANSWER);
    // Strict reading ends at the first bad line: TERMINATION ON follows ECHO MAYBE and is not
    // reached, so the value is still -99.
    EXPECT_EQ(IntOf(strict, "SA_Termination"), -99);

    ParamExchange lenient;
    // With this option the bad line no longer ends the reading: echo becomes -1, the line after it
    // is still taken, and the result is ERR_NOERROR.
    lenient.SetParameter("CP_IgnoreParsingErrors", int32_t(1), true);
    EXPECT_EQ(Interpret(58, "Get_AllParameters", bad, lenient).code, ERR_NOERROR);
    EXPECT_EQ(IntOf(lenient, "SA_Echo"), -1);
    EXPECT_EQ(IntOf(lenient, "SA_Termination"), 1);
}
