// Commands and answers of the ASCII command set on a serial link, against
// the simulated sensor: reading up to the prompt, error and warning
// answers, data bytes in front of an answer, and the RS-422 pause around a
// baud-rate change.
#include "VQOnPty.h"

#include "Support/LogCapture.h"

#include <string>

// Each reply the simulator gives to GETINFO carries the four noise bytes in front. They are built
// with an explicit length because the third one is zero, and a plain literal would end after two
// bytes.
TEST_F(VQOnPty, InfoLinesAndSettings)
{
    // Control bytes of measurement data in front; a unit with an 8-bit
    // character inside the answer must not cut the echo off.
    m_Sim.SetEntry("noise", "GETINFO", std::string("\x01\x7F\x00\x02", 4));
    m_Sim.SetEntry("answer", "GETINFO",
                   "Name:            PRX4886\r\nVersion:         1.04.2\r\nMeasuring range: 10.000 \xB5m");
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    LogCapture log(m_Sensor->GetSensorLogs());

    ParamExchange info;
    ASSERT_EQ(Run("Get_Info", info), ERR_NOERROR) << Error();
    EXPECT_TRUE(log.Contains("m_Range= 10.000 (from SA_Range)"));
    EXPECT_EQ(VqpText(info, "SA_Sensor"), "PRX4886");
    EXPECT_EQ(VqpText(info, "SA_Softwareversion"), "1.04.2");
    EXPECT_DOUBLE_EQ(VqpDouble(info, "SA_Range"), 10.0);
    // The complete answer has to begin with the echoed keyword: the noise bytes are gone and the
    // echo is still there. The 7 is the length of GETINFO.
    const std::string complete = VqpText(info, "SA_CompleteAnswer");
    EXPECT_EQ(complete.compare(0, 7, "GETINFO"), 0) << complete;

    // The mark is the number of lines the simulator has received so far, so SentSince(mark)
    // compares just the two echo commands and not the traffic of Open and Get_Info.
    size_t mark = m_Sim.Commands().size();
    ParamExchange echo;
    echo.SetParameter("SP_Echo", int32_t(0), true);
    ASSERT_EQ(Run("Set_Echo", echo), ERR_NOERROR) << Error();
    ParamExchange get;
    ASSERT_EQ(Run("Get_Echo", get), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(get, "SA_Echo"), 0);
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"ECHO OFF\r\n", "ECHO\r\n"}));

    ParamExchange all;
    // With SP_Additional at 0 the driver asks for all settings with a plain PRINT, so one answer
    // has to fill every value checked below. SA_Echo is 0 here because Set_Echo switched it off
    // above, and -1 is the number that stands for NONE in the hold setting.
    all.SetParameter("SP_Additional", int32_t(0), true);
    ASSERT_EQ(Run("Get_AllParameters", all), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(all, "SA_Echo"), 0);
    EXPECT_EQ(VqpInt(all, "SA_HoldLastValid"), -1);
    EXPECT_EQ(VqpInt(all, "SA_DataOutInterface"), 1);
    EXPECT_DOUBLE_EQ(VqpDouble(all, "SA_Measrate"), 2.5);
}

TEST_F(VQOnPty, FaultyAnswers)
{
    // One row is a simulator directive with its text, and what Get_Echo must make of it. A null
    // error means the command has to succeed and deliver SA_Echo. A null errorText means no text
    // is compared. The number -12345 marks rows in which the sensor itself reported no error
    // number.
    struct Case {
        const char* directive;
        const char* rest;
        ERR_CODE code;
        const char* error;
        int32 errorNumber;
        const char* errorText;
    };
    // The first two rows show how an answer is taken apart: "E123 bad value" gives number 123 and
    // text "bad value" with an error code, while "W7 x" gives 7 and "x" with a warning code. In
    // the other failing rows the driver finds the fault itself, so no sensor number is expected.
    const Case cases[] = {
        {"error", "E123 bad value", ERR_SENSOR_ANSWER_ERROR, "Sensor command (Get_Echo) failed at sensor!", 123,
         "bad value"},
        {"error", "W7 x", ERR_SENSOR_ANSWER_WARNING, "Sensor returned a warning after sensor command (Get_Echo)!", 7,
         "x"},
        {"prompt2", "-", ERR_UNKNOWN_SENSOR_ANSWER, "Answer does not end with prompt", -12345, nullptr},
        {"answer", "MAYBE", ERR_UNKNOWN_SENSOR_ANSWER, "Value 'MAYBE' for parameter 'SA_Echo' is unknown", -12345,
         nullptr},
        {"silent", "-", ERR_TIMEOUT_READING_FROM_SENSOR, "Waiting for prompt '<CR><LF>->'", -12345, nullptr},
        // Data bytes with bit 7 set in front are dropped.
        {"noise", "\xB5\x81\xFF\x92", ERR_NOERROR, nullptr, -12345, nullptr},
    };
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    for (const Case& c : cases) {
        m_Sim.SetEntry(c.directive, "ECHO", c.rest);
        ParamExchange p;
        // Only the silent row needs its own timeout. It keeps the wait for a prompt that does not
        // come short.
        if (c.code == ERR_TIMEOUT_READING_FROM_SENSOR) {
            p.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
        }
        EXPECT_EQ(Run("Get_Echo", p), c.code) << c.directive << " " << c.rest << ": " << Error();
        // The noise row takes the else branch. Its value 1 comes from the answer ON that the
        // preceding row put back, read from behind the four dropped bytes.
        if (c.error) {
            EXPECT_NE(Error().find(c.error), std::string::npos) << Error();
        } else {
            EXPECT_EQ(VqpInt(p, "SA_Echo"), 1);
        }
        EXPECT_EQ(VqpInt(p, "SA_ErrorNumber"), c.errorNumber) << c.rest;
        if (c.errorText) {
            EXPECT_EQ(VqpText(p, "SA_ErrorText"), c.errorText);
        }
        // Removing comes before setting. In the "answer" row both calls touch the same entry:
        // MAYBE is removed and ON put in its place, and in the reverse order ON would be lost and
        // the next row would start without it.
        m_Sim.RemoveEntry(c.directive, "ECHO");
        m_Sim.SetEntry("answer", "ECHO", "ON");
        // The message object belongs to the sensor and outlives the row. It is emptied so that the
        // text search of the next row cannot be satisfied by an old message.
        m_Sensor->m_SensorErrorMsg.Clear();
    }
    // The link is still in step: the next command gets its own answer.
    ParamExchange p;
    EXPECT_EQ(Run("Get_Echo", p), ERR_NOERROR) << Error();
    EXPECT_EQ(VqpInt(p, "SA_Echo"), 1);
}

TEST_F(VQOnPty, BaudrateChangePausesTheRS422Output)
{
    m_Sim.SetEntry("answer", "BAUDRATE", "9600");
    m_Sim.SetEntry("set", "BAUDRATE", "BAUDRATE");
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();

    // Output on: off before, on again after, also after an error answer.
    for (bool failing : {false, true}) {
        m_Sim.SetEntry("answer", "OUTPUT", "RS422");
        if (failing) {
            m_Sim.SetEntry("error", "BAUDRATE", "E212 not allowed");
        }
        // The mark is taken anew in each pass, so the failing pass is compared with its own four
        // lines only.
        const size_t mark = m_Sim.Commands().size();
        ParamExchange p;
        p.SetParameter("SP_SensorBaudrate", int32_t(115200), true);
        p.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
        // In the failing pass the result must still be the error of the BAUDRATE command, although
        // the OUTPUT RS422 sent after it succeeds. Restoring the output must not overwrite the
        // first error.
        EXPECT_EQ(Run("Set_Baudrate", p), failing ? ERR_SENSOR_ANSWER_ERROR : ERR_NOERROR) << Error();
        // The answer to the OUTPUT query is what gets restored at the end: RS422 is read, NONE is
        // sent for the pause, then the rate, then RS422 again. The last line is expected in both
        // passes, since a refused rate would otherwise leave the sensor with its output switched
        // off.
        EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"OUTPUT\r\n", "OUTPUT NONE\r\n", "BAUDRATE 115200\r\n",
                                                             "OUTPUT RS422\r\n"}))
            << (failing ? "error answer" : "");
        if (failing) {
            EXPECT_EQ(VqpInt(p, "SA_ErrorNumber"), 212);
            EXPECT_NE(Error().find("Sensor command (Set_Baudrate) failed at sensor!"), std::string::npos) << Error();
        } else {
            // The port follows the sensor's new rate.
            EXPECT_EQ(m_Sim.PortBaudrate(), 115200);
        }
        // The part after the loop expects the baud rate to be accepted, so the error entry of the
        // second pass must not stay in place.
        m_Sim.RemoveEntry("error", "BAUDRATE");
        m_Sensor->m_SensorErrorMsg.Clear();
    }

    // Output off: nothing to switch, and the container tells so.
    m_Sim.SetEntry("answer", "OUTPUT", "NONE");
    const size_t mark = m_Sim.Commands().size();
    ParamExchange p;
    p.SetParameter("SP_SensorBaudrate", int32_t(115200), true);
    p.SetParameter("CP_InterruptDataTransfer", int32_t(1), true);
    EXPECT_EQ(Run("Set_Baudrate", p), ERR_NOERROR) << Error();
    // The query answered NONE, so neither the switching off nor the switching back is sent.
    // CP_InterruptDataTransfer works in both directions: it goes in as the request 1 and comes
    // back as 0.
    EXPECT_EQ(SentSince(mark), (std::vector<std::string>{"OUTPUT\r\n", "BAUDRATE 115200\r\n"}));
    EXPECT_EQ(VqpInt(p, "CP_InterruptDataTransfer"), 0);
}

TEST_F(VQOnPty, TimedOutHttpTransferIsAborted)
{
    m_Sim.SetEntry("silent", "GETHTTP", "-");
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    ParamExchange p;
    p.SetParameter("SP_HTTPPath", XJStringA("/index.html"), true);
    p.SetParameter("SP_HTTPMaxLength", int32_t(65536), true);
    p.SetParameter("SP_HTTPeTag", XJStringA(""), true);
    p.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
    EXPECT_EQ(Run("Get_HTTP", p), ERR_TIMEOUT_READING_FROM_SENSOR) << Error();
    // The list must hold exactly one entry, so the transfer is aborted once and not once more
    // while the timeout is being handled.
    EXPECT_EQ(m_Sensor->m_Confirmations, (std::vector<std::string>{"ABORT"}));

    // Other commands that time out confirm nothing.
    m_Sim.SetEntry("silent", "ECHO", "-");
    ParamExchange echo;
    echo.SetParameter("CP_SensorAnswerTimeout", 100.0, true);
    EXPECT_EQ(Run("Get_Echo", echo), ERR_TIMEOUT_READING_FROM_SENSOR);
    // The list is not emptied between the two commands. A size still at 1 therefore proves that
    // the timeout of Get_Echo added nothing to the ABORT above.
    EXPECT_EQ(m_Sensor->m_Confirmations.size(), 1u);
}

TEST_F(VQOnPty, PasswordsStayOutOfTheLog)
{
    ASSERT_EQ(Open(), ERR_NOERROR) << Error();
    // Two logs are watched, the sensor's own and that of the command link's device. A password
    // could show up as a parameter in one or as sent bytes in the other, so both texts are joined
    // before the search.
    LogCapture log(m_Sensor->GetSensorLogs());
    LogCapture hwLog(m_Sensor->CmdHWDev()->GetLogList());
    m_Sim.SetEntry("answer", "PASSWD", "");
    m_Sim.SetEntry("answer", "LOGIN", "");
    const size_t mark = m_Sim.Commands().size();
    ParamExchange set;
    set.SetParameter("SP_OldPassword", XJStringA("Old1x"), true);
    set.SetParameter("SP_NewPassword", XJStringA("N3wPw"), true);
    ASSERT_EQ(Run("Set_Password", set), ERR_NOERROR) << Error();
    ParamExchange login;
    login.SetParameter("SP_Password", XJStringA("Lg1nPw"), true);
    ASSERT_EQ(Run("Login", login), ERR_NOERROR) << Error();
    // The sensor has to receive the real passwords, in quotes and with the new one repeated.
    // Whatever hides them in the log must therefore leave the line on the wire unchanged.
    EXPECT_EQ(SentSince(mark),
              (std::vector<std::string>{"PASSWD \"Old1x\" \"N3wPw\" \"N3wPw\"\r\n", "LOGIN \"Lg1nPw\"\r\n"}));
    // A raw line through the generic command as well.
    ParamExchange raw;
    // Here the password is not in a parameter of its own but inside a ready line, so hiding values
    // by the names of the password parameters would not be enough.
    raw.SetParameter("SP_CmdStr", XJStringA("PASSWD Raw9 Raw8 Raw8\r\n"), true);
    EXPECT_EQ(Run("Cmd_Generic", raw), ERR_NOERROR) << Error();

    ParamExchange echo;
    ASSERT_EQ(Run("Get_Echo", echo), ERR_NOERROR) << Error();
    const std::string text = log.Text() + hwLog.Text();
    // The capture sees the commands and the bytes dumped as sent ("ECHO").
    EXPECT_NE(text.find("Set_Password"), std::string::npos);
    // These positive checks give the loop below its meaning: on an empty capture every search for
    // a password would pass as well.
    EXPECT_NE(text.find("SP_CmdStr <h:6>"), std::string::npos);
    for (const char* secret : {"Old1x", "N3wPw", "Lg1nPw", "Raw9"}) {
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    }
}
