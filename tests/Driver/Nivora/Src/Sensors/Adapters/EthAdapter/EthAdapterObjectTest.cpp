// The Ethernet adapter's object without an adapter: the lines it builds and
// refuses, the answers it reads, the settings it keeps, and its data path on
// hand-made words.
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterQJ8662.h"
#include "Src/Sensors/Adapters/EthAdapter/EthAdapterText.h"
#include "Support/FakeHWInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Drives an EthAdapterQJ8662 directly with small tables of cases and compares exact results. Rows
// of P, a name with an int, double or string value, are turned by Fill into a ParamExchange.
// Build, ReadGeneric and Apply then pass that exchange to the command builder, the answer reader
// or the settings store. The data tests skip these helpers: they set the adapter's atomic members
// themselves and feed it bytes packed by hand. An exchange carries input and output alike, so
// tests inspect the one they passed in. Adapters are made fresh per call or test, except where a
// test needs settings to carry over.
struct P {
    P(const char* n, int v) : name(n), kind(0), i(v) {}
    P(const char* n, double v) : name(n), kind(1), d(v) {}
    P(const char* n, const std::string& v) : name(n), kind(2), s(v) {}
    const char* name;
    // Says which of the three value fields counts: 0 for i, 1 for d, 2 for s. The constructor
    // overload picks it from the literal's type, so 1 and 1.0 in a table produce different
    // parameter types. The refusal of SP_ChannelMode1 given as 1.0 depends on this.
    int kind;
    int i = 0;
    double d = 0.0;
    std::string s;
};

// Puts the command name under S_Command first, then one typed parameter per row. An int row is
// stored as int32 and a double row as double, without conversion between them.
void Fill(ParamExchange& params, const char* command, const std::vector<P>& ps)
{
    params.SetParameter("S_Command", XJStringA(command), true);
    for (const P& p : ps) {
        if (p.kind == 0) {
            params.SetParameter(p.name, int32_t(p.i), true);
        } else if (p.kind == 1) {
            params.SetParameter(p.name, p.d, true);
        } else {
            // The explicit length keeps zero bytes inside the value. The tunnel case "A\0B" would
            // otherwise end after the A.
            params.SetParameter(p.name, XJStringA(p.s.data(), int(p.s.size())), true);
        }
    }
}

struct Built {
    ERR_CODE code;
    std::string line;
    std::string error;
};

// Runs BuildCommand on a new adapter, so no setting or error text from an earlier row can leak
// into this one. Pass keep to look afterwards at the parameters that BuildCommand wrote back;
// without it they are lost with the local exchange.
Built Build(const char* command, const std::vector<P>& ps, ParamExchange* keep = nullptr)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    ParamExchange local;
    ParamExchange& params = keep ? *keep : local;
    Fill(params, command, ps);
    XJBinaryBuffer out;
    Built b;
    b.code = adapter.BuildCommand(params, out);
    // Taken by length and not as a C string, so a raw zero byte in the output would show up as a
    // difference and not cut the comparison short.
    b.line.assign(out.c_str(), size_t(out.GetLength()));
    // Copied out here because the adapter and its message end with this function.
    b.error = adapter.m_SensorErrorMsg.GetText().c_str();
    return b;
}

TEST(EthAdapterCommands, OwnLinesByteForByte)
{
    struct Case {
        const char* command;
        std::vector<P> params;
        const char* line;
    };
    // Enumerations go out as keywords, not as their index: interpolation 3 becomes "4" and 0
    // becomes COUNTER. For the trigger start, -1.0 and -0.6 both mean NONE, while -10.0 and -100.0
    // must stay numbers although their text also begins with "-1". The last SETDEFAULT row expects
    // two blanks before NODEVICE, since the lines are compared byte for byte.
    const Case cases[] = {
        {"Set_EncoderInterpolation2", {{"SP_EncoderInterpolation2", 3}}, "ENCINTERPOL2 4\r\n"},
        {"Set_EncoderInterpolation2", {{"SP_EncoderInterpolation2", 0}}, "ENCINTERPOL2 COUNTER\r\n"},
        {"Set_EncoderLatchSource5", {{"SP_EncoderLatchSource5", 17}}, "ENCLATCHSRC5 ENCODER8\r\n"},
        {"Clear_Encoder8", {}, "ENCCLEAR 8\r\n"},
        {"Load_Encoder4", {}, "ENCSET 4\r\n"},
        {"EnableRef_Encoder6", {}, "ENCRESET 6\r\n"},
        {"Set_TimerRatio2", {{"SP_TimerRatio2", 0.5}}, "TIMERPULSEWIDTH2 0.500\r\n"},
        {"Set_TimerFrequency1", {{"SP_TimerFrequency1", 1000.0}}, "TIMERFREQUENCY1 1000.000\r\n"},
        {"Set_EncoderPreload6", {{"SP_EncoderPreload6", 1234.0}}, "ENCVALUE6 1234\r\n"},
        {"Set_Baudrate3", {{"SP_SensorBaudrate3", 921600}}, "BAUDRATE3 921600\r\n"},
        {"Set_TriggerEncoderStart7", {{"SP_TriggerEncoderStart7", -1.0}}, "ENCTRIGGERSTART7 NONE\r\n"},
        {"Set_TriggerEncoderStart7", {{"SP_TriggerEncoderStart7", -0.6}}, "ENCTRIGGERSTART7 NONE\r\n"},
        {"Set_TriggerEncoderStart7", {{"SP_TriggerEncoderStart7", -10.0}}, "ENCTRIGGERSTART7 -10\r\n"},
        {"Set_TriggerEncoderStart7", {{"SP_TriggerEncoderStart7", -100.0}}, "ENCTRIGGERSTART7 -100\r\n"},
        {"Set_TriggerEncoderPulseWidth5", {{"SP_TriggerEncoderPulseWidth5", 12}}, "ENCTRIGGERPULSEWIDTH5 12\r\n"},
        {"Set_ChannelMode3", {{"SP_ChannelMode3", 2}}, "CHANNELMODE3 SENSOR\r\n"},
        {"Set_LaserPower4", {{"SP_LaserPower4", 1}}, "LASERPOW4 ON\r\n"},
        {"Set_TriggerOutput8", {{"SP_TriggerOutput8", 12}}, "TRIGGEROUTPUT8 ENCODER8\r\n"},
        {"Set_DigitalOutSource4", {{"SP_DigitalOutSource4", 5}}, "EXTOUTSRC4 ENCODER5\r\n"},
        {"Set_DigitalLevel", {{"SP_DigitalLevel", 1}}, "EXTLEVEL HLL\r\n"},
        {"Set_DigitalInLatchSource", {{"SP_DigitalInLatchSource", 7}}, "EXTINLATCHSRC SENSOR4\r\n"},
        {"Set_DigitalInMode1", {{"SP_DigitalInMode1", 1}}, "EXTINPUTMODE1 LASERPOW\r\n"},
        {"Set_DigitalInMode3", {{"SP_DigitalInMode3", 1}}, "EXTINPUTMODE3 FIFOGATE\r\n"},
        {"Set_IPDataTransferMode", {{"SP_Protocol", 3}}, "MEASTRANSFER NONE\r\n"},
        {"Set_IPDataTransferMode", {{"SP_Protocol", 0}, {"SP_Port", 1024}}, "MEASTRANSFER SERVER/TCP 1024\r\n"},
        {"Set_IPDataTransferMode",
         {{"SP_Protocol", 2}, {"SP_RemoteAddress", std::string("10.0.0.7")}, {"SP_Port", 5000}},
         "MEASTRANSFER CLIENT/UDP 10.0.0.7 5000\r\n"},
        {"Set_Default", {{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 0}}, "SETDEFAULT ALL\r\n"},
        {"Set_Default", {{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 1}}, "SETDEFAULT ALL NODEVICE\r\n"},
        {"Set_Default", {{"SP_JustActualSetup", 1}, {"SP_KeepDevice", 0}}, "SETDEFAULT\r\n"},
        {"Set_Default", {{"SP_JustActualSetup", 1}, {"SP_KeepDevice", 1}}, "SETDEFAULT  NODEVICE\r\n"},
        // Shared rows of the same families keep the shared forms.
        {"Set_EncoderDirection1", {{"SP_EncoderDirection1", 1}}, "ENCDIR1 REVERSE\r\n"},
        {"Load_Encoder2", {}, "ENCSET 2\r\n"},
        {"Get_ChannelMode5", {}, "CHANNELMODE5\r\n"},
    };
    for (const Case& c : cases) {
        // Code and line are checked with EXPECT, so one wrong row does not hide the rows after it.
        const Built b = Build(c.command, c.params);
        EXPECT_EQ(b.code, 0) << c.command << ": " << b.error;
        EXPECT_EQ(b.line, c.line) << c.command;
    }
}

TEST(EthAdapterCommands, TunnelledCommandIsQuotedWithEscapes)
{
    // Ten bytes, "GETINFO" plus CR, LF and 0xE4, followed by a quote, a backslash and 0x01.
    // Together they cover the named escapes, the escaped delimiters and the hex form.
    const std::string value = std::string("GETINFO\r\n\xe4", 10) + std::string("\"\\\x01", 3);
    const Built b = Build("SensorCommand3", {{"SP_Command3", value}});
    ASSERT_EQ(b.code, 0) << b.error;
    // CR and LF inside the payload become the two-character forms \r and \n, so the one raw CR LF
    // left is the end of the line. The quote and the backslash get a backslash in front, and 0xE4
    // and 0x01 become \xe4 and \x01.
    EXPECT_EQ(b.line, "TUNNEL3 \"GETINFO\\r\\n\\xe4\\\"\\\\\\x01\"\r\n");
    // Embedded zero bytes travel too.
    const Built zero = Build("SensorCommand8", {{"SP_Command8", std::string("A\0B", 3)}});
    EXPECT_EQ(zero.line, "TUNNEL8 \"A\\x00B\"\r\n");
}

TEST(EthAdapterCommands, RefusedParametersSendNothing)
{
    struct Case {
        const char* command;
        std::vector<P> params;
        ERR_CODE code;
        const char* text;
    };
    // A value outside its range or of the wrong type gives -18, a parameter that is absent gives
    // -25. The row with protocol 1 also supplies an address and a port, so the protocol value
    // alone can be the reason for its refusal. The row with 1.0 is refused for its double type,
    // although the number itself would be a valid mode.
    const Case cases[] = {
        {"Set_EncoderInterpolation2", {{"SP_EncoderInterpolation2", 4}}, -18, "(0 - 3)"},
        {"Set_EncoderLatchSource5", {{"SP_EncoderLatchSource5", 18}}, -18, "(0 - 17)"},
        {"Set_IPDataTransferMode",
         {{"SP_Protocol", 1}, {"SP_RemoteAddress", std::string("a")}, {"SP_Port", 1}},
         -18,
         "Parameter 'SP_Protocol' (1) is invalid!"},
        {"Set_IPDataTransferMode", {{"SP_Protocol", 0}}, -25, "SP_Port"},
        {"Set_IPDataTransferMode", {{"SP_Protocol", 2}, {"SP_Port", 1}}, -25, "SP_RemoteAddress"},
        {"Set_Default", {{"SP_JustActualSetup", 1}}, -25, "SP_KeepDevice"},
        {"Set_TimerRatio2", {}, -25, "SP_TimerRatio2"},
        {"Set_ChannelMode1", {{"SP_ChannelMode1", 1.0}}, -18, "int32"},
        {"SensorCommand2", {}, -25, "SP_Command2"},
    };
    for (const Case& c : cases) {
        const Built b = Build(c.command, c.params);
        EXPECT_EQ(b.code, c.code) << c.command;
        // A refused command must leave no partial text in the buffer, for instance a keyword
        // written before the missing port was noticed.
        EXPECT_TRUE(b.line.empty()) << c.command << ": " << b.line;
        EXPECT_NE(b.error.find(c.text), std::string::npos) << c.command << ": " << b.error;
    }
}

// BuildCommand also writes CP_ parameters into the caller's exchange, which is why both calls pass
// their own. Resetting with SP_KeepDevice 0 reports an interface change and asks for an answer
// timeout of at least 800; with SP_KeepDevice 1 the change flag is present but 0.
TEST(EthAdapterCommands, FactoryResetRaisesTimeoutAndTellsInterfaceChange)
{
    ParamExchange params;
    Build("Set_Default", {{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 0}}, &params);
    EXPECT_EQ(params.FindParameter("CP_InterfaceParamsChange")->GetInt(), 1);
    EXPECT_GE(params.FindParameter("CP_InternalSensorAnswerTimeout")->GetDouble(), 800.0);
    ParamExchange keep;
    Build("Set_Default", {{"SP_JustActualSetup", 0}, {"SP_KeepDevice", 1}}, &keep);
    EXPECT_EQ(keep.FindParameter("CP_InterfaceParamsChange")->GetInt(), 0);
}

// Holds copies of the outcome, so it can be used after the adapter that produced it is gone.
struct Read {
    ERR_CODE code;
    ParamExchange answers;
    std::string error;
};

// Looks the command up by the S_Command entry and hands the resulting index to
// InterpretGenericAnswer. The body is the answer text after the command word. One exchange serves
// both steps, so the SA_ values end up beside the command name in answers.
Read ReadGeneric(const char* command, const char* body)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    Read r;
    r.answers.SetParameter("S_Command", XJStringA(command), true);
    const SCmd_t index = adapter.FindSensorCmd(r.answers, nullptr);
    const char* cursor = body;
    // The cursor is passed by address, so the interpreter can move it forward through the body;
    // body itself stays unchanged.
    r.code = adapter.InterpretGenericAnswer(r.answers, &cursor, index);
    r.error = adapter.m_SensorErrorMsg.GetText().c_str();
    return r;
}

TEST(EthAdapterAnswers, ValuesOfTheOwnAnswers)
{
    // One double column covers int and double answers. The integers used here are exactly
    // representable, so comparing with EXPECT_EQ is sound.
    struct Case {
        const char* command;
        const char* body;
        const char* name;
        double value;
    };
    // These rows run the keyword tables backwards: interpolation "4" reads as 3, the index that
    // Set_EncoderInterpolation2 sends as "4". NONE for a trigger start comes back as -1.0, the
    // text "inf" as infinity, and a blank before a number is skipped.
    const Case cases[] = {
        {"Get_EncoderReference1", "FIRST", "SA_EncoderReference1", 1},
        {"Get_EncoderInterpolation7", "4", "SA_EncoderInterpolation7", 3},
        {"Get_EncoderLatchSource2", "ANYREF", "SA_EncoderLatchSource2", 13},
        {"Get_ChannelMode8", "ENCODER", "SA_ChannelMode8", 1},
        {"Get_LaserPower1", "ON", "SA_LaserPower1", 1},
        {"Get_TriggerEncoderStart5", "NONE", "SA_TriggerEncoderStart5", -1.0},
        {"Get_TriggerEncoderStart6", "-10", "SA_TriggerEncoderStart6", -10.0},
        {"Get_TimerFrequency3", "250.500", "SA_TimerFrequency3", 250.5},
        {"Get_EncoderValue4", "inf", "SA_EncoderValue4", HUGE_VAL},
        {"Get_Baudrate6", " -5", "SA_SensorBaudrate6", -5},
        {"Get_DigitalInValue", "13", "SA_DigitalInValueValue", 13},
        {"Get_SensorErrorInputs", "6", "SA_SensorErrorBits", 6},
        {"Get_IPDataTransferMode", "NONE", "SA_Protocol", 3},
        {"Get_IPDataTransferMode", "SERVER/TCP 1024", "SA_Port", 1024},
        {"Get_IPDataTransferMode", "CLIENT/UDP 10.1.1.1 99", "SA_Port", 99},
    };
    for (const Case& c : cases) {
        const Read r = ReadGeneric(c.command, c.body);
        // ASSERT ends the test here, because the lines below read an entry that a failed answer
        // may not have.
        ASSERT_EQ(r.code, 0) << c.command << ": " << r.error;
        const ParamExchange::Entry* e = r.answers.FindParameter(c.name);
        ASSERT_NE(e, nullptr) << c.command;
        // Reads the entry by the type it was stored with and widens an int32, so both kinds
        // compare with the same column.
        const double got = e->m_Type == ParamExchange::INT32 ? double(e->GetInt()) : e->GetDouble();
        EXPECT_EQ(got, c.value) << c.command;
    }
    const Read udp = ReadGeneric("Get_IPDataTransferMode", "CLIENT/UDP 10.1.1.1 99");
    EXPECT_EQ(udp.answers.FindParameter("SA_RemoteAddress")->m_StringValue, "10.1.1.1");
    // With protocol NONE no port is stored at all, so a caller has to check for the entry and not
    // for a value such as 0.
    EXPECT_EQ(ReadGeneric("Get_IPDataTransferMode", "NONE").answers.FindParameter("SA_Port"), nullptr);
}

TEST(EthAdapterAnswers, FailuresNameTheParameter)
{
    struct Case {
        const char* command;
        const char* body;
        const char* text;
        const char* minusOne;
    };
    // Two kinds of failure share the code -15. An unknown keyword is quoted in the text and leaves
    // -1 in its parameter. Text that does not fit the expected form counts as a missing parameter,
    // as with "fast" for a baud rate or "NONE more", where the keyword is right but something
    // follows it. Keywords are case-sensitive: "encoder" fails where "ENCODER" reads as 1.
    const Case cases[] = {
        {"Get_TriggerEncoderStart5", "NONE more", "Missing parameter SA_TriggerEncoderStart5 in sensor answer",
         nullptr},
        {"Get_IPDataTransferMode", "CLIENT/TCP", "Value 'CLIENT/TCP' for parameter 'SA_Protocol' is unknown at Nivora",
         "SA_Protocol"},
        {"Get_IPDataTransferMode", "SERVER/TCP", "Missing parameter SA_Port in sensor answer", nullptr},
        {"Get_ChannelMode2", "encoder", "Value 'encoder' for parameter 'SA_ChannelMode2' is unknown at Nivora",
         "SA_ChannelMode2"},
        {"Get_Baudrate1", "fast", "Missing parameter SA_SensorBaudrate1 in sensor answer", nullptr},
    };
    for (const Case& c : cases) {
        const Read r = ReadGeneric(c.command, c.body);
        EXPECT_EQ(r.code, -15) << c.command;
        EXPECT_NE(r.error.find(c.text), std::string::npos) << c.command << ": " << r.error;
        // Rows with a null name make no statement about a stored value.
        if (c.minusOne) {
            EXPECT_EQ(r.answers.FindParameter(c.minusOne)->GetInt(), -1) << c.command;
        }
    }
    EXPECT_NE(
        ReadGeneric("Get_TriggerEncoderStart5", "NONE more").error.find("EthAdapterQJ8662::InterpretGenericAnswer"),
        std::string::npos);
}

TEST(EthAdapterAnswers, UploadStatusAndChecksum)
{
    struct Case {
        const char* answer;
        ERR_CODE code;
        int checkSum;  // -1: none set
    };
    // In "UPLOAD END 17 x1F" the 17 is the error number and x1F a hexadecimal checksum, 1 * 16 +
    // 15 = 31. The other rows succeed and must not create SA_CheckSum.
    const Case cases[] = {
        {"UPLOAD END OK", 0, -1},
        {"UPLOAD END 17 x1F", -16, 31},
        {"UPLOAD DATA OK", 0, -1},
        {"GETINFO Name: x", 0, -1},
    };
    for (const Case& c : cases) {
        XJLogFileList logs;
        EthAdapterQJ8662 adapter(logs);
        ParamExchange params(XJStringA("Get_Info"));
        params.SetParameter("SA_CompleteAnswer", XJStringA(c.answer), true);
        EXPECT_EQ(adapter.ReadAnswer(params), c.code) << c.answer;
        const ParamExchange::Entry* sum = params.FindParameter("SA_CheckSum");
        // A missing entry is mapped to -1, which matches the marker in the table.
        EXPECT_EQ(sum ? sum->GetInt() : -1, c.checkSum) << c.answer;
        // The numbers below belong to the one failing row. A second failing row would need its own
        // expected error number and text.
        if (c.code != 0) {
            EXPECT_EQ(params.FindParameter("SA_ErrorNumber")->GetInt(), 17);
            // The error text is the number itself written as a string.
            EXPECT_EQ(params.FindParameter("SA_ErrorText")->m_StringValue, "17");
            EXPECT_EQ(adapter.m_SensorErrorMsg.GetText().Find("Sensor command (Get_Info) failed at sensor!") >= 0,
                      true);
        }
    }
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    ParamExchange none(XJStringA("Get_Info"));
    // Without SA_CompleteAnswer there is nothing to read, and the code is the same -25 that a
    // missing command parameter gives.
    EXPECT_EQ(adapter.ReadAnswer(none), -25);
}

TEST(EthAdapterText, FirmwareDigits)
{
    struct Case {
        const char* version;
        const char* digits;
    };
    // The dots are dropped and the last four digits kept: "12.34.56" becomes 123456 and then
    // "3456". Shorter versions are filled with zeros on the left, so "7" gives "0007".
    const Case cases[] = {{"1.2.3", "0123"}, {"12.34.56", "3456"}, {"7", "0007"}, {"", "0000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(EthAdapterText::FirmwareDigits(XJStringA(c.version)).c_str()), c.digits) << c.version;
    }
}

// --- settings kept in the object ------------------------------------------

ERR_CODE Apply(EthAdapterQJ8662& adapter, const char* command, const std::vector<P>& ps, ParamExchange* out = nullptr)
{
    ParamExchange local;
    ParamExchange& params = out ? *out : local;
    Fill(params, command, ps);
    // Cleared before the call, so a set flag afterwards can come from this command alone and not
    // from an earlier one on the same adapter.
    adapter.m_SettingsChanged.store(false);
    return adapter.ApplySensorParams(params);
}

TEST(EthAdapterApply, SingleSettingsAndTheDataChangedFlag)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    ParamExchange p;
    ASSERT_EQ(Apply(adapter, "Set_ChannelMode3", {{"SP_ChannelMode3", 2}}, &p), 0);
    // Channels count from 1 in command and parameter names but from 0 in the arrays, so channel 3
    // is element 2.
    EXPECT_EQ(adapter.m_ChannelMode[2].load(), 2);
    EXPECT_TRUE(adapter.m_SettingsChanged.load());
    EXPECT_EQ(p.FindParameter("CP_SensorDataChanged")->GetInt(), 1);

    ParamExchange same;
    ASSERT_EQ(Apply(adapter, "Set_ChannelMode3", {{"SP_ChannelMode3", 2}}, &same), 0);
    EXPECT_FALSE(adapter.m_SettingsChanged.load()) << "an equal value changes nothing";
    EXPECT_EQ(same.FindParameter("CP_SensorDataChanged")->GetInt(), 1) << "but the data may still have changed";

    ParamExchange baud;
    ASSERT_EQ(Apply(adapter, "Set_Baudrate5", {{"SP_SensorBaudrate5", 921600}}, &baud), 0);
    EXPECT_EQ(adapter.m_SensorBaudrate[4].load(), 921600);
    EXPECT_TRUE(adapter.m_SettingsChanged.load());
    // A new baud rate changes the settings but not the meaning of the data, so this flag stays
    // absent and m_SettingsChanged is set on its own.
    EXPECT_EQ(baud.FindParameter("CP_SensorDataChanged"), nullptr);

    ParamExchange get;
    // For a Get_ command the value is taken from the SA_ answer parameter, where a Set_ command
    // uses the SP_ parameter.
    ASSERT_EQ(Apply(adapter, "Get_TimerRatio2", {{"SA_TimerRatio2", 0.25}}, &get), 0);
    EXPECT_EQ(adapter.m_Timer[1].m_Ratio.load(), 0.25);
    EXPECT_EQ(get.FindParameter("CP_SensorDataChanged"), nullptr) << "Get_ commands never set it";

    ASSERT_EQ(Apply(adapter, "Get_DigitalInLatchSource", {{"SA_DigitalInLatchSource", 6}}), 0);
    EXPECT_EQ(adapter.m_DigInSrc.load(), 6);
    EXPECT_EQ(Apply(adapter, "Set_EncoderLatchSource2", {{"SP_EncoderLatchSource2", 18}}), -18);
    // 17 is the highest latch source, as in the command table. The refused 18 leaves the stored
    // value at 0.
    EXPECT_EQ(adapter.m_EncoderSrc[1].load(), 0);
}

TEST(EthAdapterApply, TheLinkObjectKeepsItsStreamWhenAChannelSettingChanges)
{
    // The link object's stream carries every channel's words: its clear after
    // one channel's setting dropped the words of an encoder on another one.
    struct Case {
        const char* command;
        P param;
    };
    const Case cases[] = {
        {"Set_ChannelMode3", {"SP_ChannelMode3", 2}},
        {"Set_EncoderLatchSource6", {"SP_EncoderLatchSource6", 2}},
        {"Set_TimerFrequency1", {"SP_TimerFrequency1", 100.0}},
        {"Set_TimerRatio2", {"SP_TimerRatio2", 0.5}},
    };
    for (const bool link : {false, true}) {
        XJLogFileList logs;
        EthAdapterQJ8662 adapter(logs);
        // This driver setting decides which kind of object the adapter acts as, so it has to be
        // applied before the channel settings.
        ASSERT_EQ(Apply(adapter, "Use_Defaults", {{"CP_OpenSensorAsInterface", link ? 1 : 0}}), 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (link ? " on the link object" : " on the device object"));
            // A new exchange per command, since a CP_SensorDataChanged left by the previous one
            // would spoil the check for absence.
            ParamExchange p;
            ASSERT_EQ(Apply(adapter, c.command, {c.param}, &p), 0);
            // Tests presence, not value: the device object must have the entry and the link object
            // must not have it at all.
            EXPECT_EQ(p.FindParameter("CP_SensorDataChanged") != nullptr, !link);
        }
    }
}

TEST(EthAdapterApply, AllParametersStopAtTheFirstBadValue)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    // Values come from several channels in one answer: channel 4's mode goes to element 3 and
    // timer 2's frequency to element 1.
    ASSERT_EQ(Apply(adapter, "Get_AllParameters", {{"SA_ChannelMode4", 1}, {"SA_TimerFrequency2", 50.0}}), 0);
    EXPECT_EQ(adapter.m_ChannelMode[3].load(), 1);
    EXPECT_EQ(adapter.m_ChannelMode[0].load(), 0) << "channels missing from the answer stay";
    EXPECT_EQ(adapter.m_Timer[1].m_Frequency.load(), 50.0);

    // Channel 1's mode and baud rate are stored before channel 2's -1 is refused, and they are not
    // rolled back. Channel 3's mode is never reached. -1 is also what an unknown keyword leaves in
    // the answers, so such an answer ends here with -18 and does not become a setting.
    EXPECT_EQ(
        Apply(adapter, "Get_AllParameters",
              {{"SA_ChannelMode1", 2}, {"SA_SensorBaudrate1", 9600}, {"SA_ChannelMode2", -1}, {"SA_ChannelMode3", 2}}),
        -18);
    EXPECT_EQ(adapter.m_ChannelMode[0].load(), 2);
    EXPECT_EQ(adapter.m_SensorBaudrate[0].load(), 9600);
    EXPECT_EQ(adapter.m_ChannelMode[2].load(), 0) << "nothing after the failing step";
}

TEST(EthAdapterApply, DefaultsAndDriverSettings)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    ParamExchange fresh;
    // Read on an untouched object, so these are the start values: a count factor of 1.0 and zeros
    // for the rest that is checked.
    ASSERT_EQ(Apply(adapter, "Get_DrvSetting", {}, &fresh), 0);
    EXPECT_EQ(fresh.FindParameter("IA_EncoderCountFactor")->GetDouble(), 1.0);
    EXPECT_EQ(fresh.FindParameter("CA_OpenSensorAsInterface")->GetInt(), 0);
    EXPECT_EQ(fresh.FindParameter("IA_ChannelMode8")->GetInt(), 0);
    EXPECT_EQ(fresh.FindParameter("IA_TimerRatio3")->m_Type, ParamExchange::DOUBLE);
    // The digital input's latch source is reported under an SA_ name, unlike its neighbours with
    // IA_, and callers must look it up that way.
    ASSERT_NE(fresh.FindParameter("SA_DigitalInLatchSource"), nullptr);
    EXPECT_EQ(fresh.FindParameter("IA_DigitalInLatchSource"), nullptr);

    EXPECT_EQ(Apply(adapter, "Use_Defaults", {{"IP_TimerFrequency2", -1.0}}), -18);
    EXPECT_GE(adapter.m_SensorErrorMsg.GetText().Find("is out of range"), 0);
    // Drops the text of the refused call, so the next command starts without an old error.
    adapter.m_SensorErrorMsg.Clear();
    // The count factor may be negative, while a negative timer frequency was refused just above.
    ASSERT_EQ(Apply(adapter, "Use_Defaults",
                    {{"IP_EncoderCountFactor", -2.5},
                     {"CP_OpenSensorAsInterface", 1},
                     {"IP_ChannelMode6", 1},
                     {"IP_EncoderLatchSource6", 2},
                     {"IP_DigitalInLatchSource", 3}}),
              0);
    EXPECT_EQ(adapter.m_EncoderCountFactor.load(), -2.5);
    // CP_OpenSensorAsInterface is what this query reflects, and Get_DrvSetting reports it again as
    // CA_OpenSensorAsInterface.
    EXPECT_TRUE(adapter.IsLowlevelInterface());
    ParamExchange after;
    ASSERT_EQ(Apply(adapter, "Get_DrvSetting", {}, &after), 0);
    EXPECT_EQ(after.FindParameter("CA_OpenSensorAsInterface")->GetInt(), 1);
    EXPECT_EQ(after.FindParameter("IA_EncoderLatchSource6")->GetInt(), 2);
    EXPECT_EQ(after.FindParameter("SA_DigitalInLatchSource")->GetInt(), 3);
}

TEST(EthAdapterApply, LatchSourceRates)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    // Mode 1 is ENCODER. Latch source 2 stands for timer 2, which is element 1 of m_Timer, so the
    // frequency has to be stored there.
    adapter.m_ChannelMode[1].store(1);
    adapter.m_EncoderSrc[1].store(2);
    adapter.m_Timer[1].m_Frequency.store(100.0);
    struct Case {
        double ratio;
        double rate;
    };
    // A ratio between the ends gives the timer's frequency unchanged. At 0.0 and at 1.0 the rate
    // is 0.0, which differs from -1.0, the result when no rate can be given.
    for (const Case& c : {Case{0.5, 100.0}, Case{1.0, 0.0}, Case{0.0, 0.0}}) {
        adapter.m_Timer[1].m_Ratio.store(c.ratio);
        EXPECT_EQ(adapter.LatchSrcDatarate(1), c.rate) << c.ratio;
    }
    adapter.m_ChannelMode[1].store(2);
    EXPECT_EQ(adapter.LatchSrcDatarate(1), -1.0) << "a sensor channel has no latch rate";
    // The eight channels are 0 to 7, so index 8 must be turned away before the arrays are read.
    EXPECT_EQ(adapter.LatchSrcDatarate(8), -1.0);
    adapter.m_ChannelMode[3].store(1);
    adapter.m_EncoderSrc[3].store(5);
    EXPECT_EQ(adapter.LatchSrcDatarate(3), -1.0) << "a sensor source without a driver";
    // The digital input counts timers the same way: source 3 is timer 3, element 2.
    adapter.m_DigInSrc.store(3);
    adapter.m_Timer[2].m_Frequency.store(7.0);
    adapter.m_Timer[2].m_Ratio.store(0.3);
    EXPECT_EQ(adapter.DigInLatchSrcDatarate(), 7.0);
    adapter.m_DigInSrc.store(0);
    EXPECT_EQ(adapter.DigInLatchSrcDatarate(), -1.0);
}

// --- data path -------------------------------------------------------------

std::vector<uint8> Words(const std::vector<uint16>& words)
{
    std::vector<uint8> bytes;
    for (uint16 w : words) {
        // Low byte first, so the word 0x1801 becomes the bytes 01 18.
        bytes.push_back(uint8(w & 0xFF));
        bytes.push_back(uint8(w >> 8));
    }
    return bytes;
}

// Packs the channel from bit 11 upwards, the tag from bit 8 and one byte of the count at the
// bottom. EncoderWord(3, 1, 2) is 0x1800 + 0x100 + 2 = 0x1902. The tag must stay below 8 and the
// byte below 256, or they spill into the neighbouring field.
uint16 EncoderWord(int channel, int tag, int byte)
{
    return uint16((channel << 11) | (tag << 8) | byte);
}

TEST(EthAdapterData, EncoderFrameBehindAStrayWord)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    adapter.m_ChannelNumber.store(3);
    adapter.m_EncoderCountFactor.store(0.5);
    // The first word carries tag 2 and belongs to a frame whose start is lost. The complete frame
    // follows with tags 0 to 3, least significant byte first: 1 + 2 * 256 = 513.
    const std::vector<uint8> bytes = Words(
        {EncoderWord(3, 2, 9), EncoderWord(3, 0, 1), EncoderWord(3, 1, 2), EncoderWord(3, 2, 0), EncoderWord(3, 3, 0)});
    // An encoder count takes four words of two bytes, one word per byte of the 32-bit value.
    ASSERT_EQ(adapter.BytesPerFrameInRingBuffer(), 8);
    int32 position = 0;
    ASSERT_TRUE(adapter.CheckFrameStart(bytes.data(), int32(bytes.size()), position));
    // CheckFrameStart moves the position over the stray word to the word with tag 0.
    // ExtractRawValue relies on that position and then advances it by the 8 bytes of the frame,
    // from 2 to 10.
    EXPECT_EQ(position, 2);
    double companion = 0.0;
    const int32 raw = adapter.ExtractRawValue(bytes.data(), position, 0, companion);
    EXPECT_EQ(raw, 513);
    EXPECT_EQ(position, 10);
    EXPECT_EQ(adapter.RawToScaled(raw, 0), 256.5);
    EXPECT_EQ(adapter.RawToScaled(-1, 0), 4294967295.0 * 0.5) << "the count is unsigned";
    // From byte 4 there are 6 of the 10 bytes left, fewer than the 8 a frame needs.
    position = 4;
    EXPECT_FALSE(adapter.CheckFrameStart(bytes.data(), int32(bytes.size()), position)) << "too few bytes left";

    adapter.m_ChannelNumber.store(8);
    EXPECT_EQ(adapter.BytesPerFrameInRingBuffer(), 2);
    // Channel 8 is the digital input, sent as a single word. It is marked by the top bit, not by 8
    // in the encoder's channel field, which would give 0x4000. The low bits hold the input state,
    // here 13.
    const std::vector<uint8> input = Words({uint16(0x8000 | 13)});
    position = 0;
    ASSERT_TRUE(adapter.CheckFrameStart(input.data(), 2, position));
    EXPECT_EQ(adapter.ExtractRawValue(input.data(), position, 0, companion), 13);
    // The count factor is still 0.5 here, so this also shows that it is not applied to the digital
    // input.
    EXPECT_EQ(adapter.RawToScaled(-1, 0), -1.0) << "only encoder counts are unsigned";
    adapter.m_ChannelNumber.store(-1);
    // With no channel chosen there is no frame, and the size is 0.
    EXPECT_EQ(adapter.BytesPerFrameInRingBuffer(), 0);
}

TEST(EthAdapterData, TransmittedValuesByChannel)
{
    struct Case {
        int channel;
        int values;
        const char* rawName;
        double rawMax;
    };
    // The index counts from 0 and the name from 1, so channel 4 is "Encoder5". The raw maximum is
    // 2^32 - 1 for an encoder, and 15 for the digital input, the largest value of four bits.
    const Case cases[] = {{-1, 0, nullptr, 0}, {4, 1, "Encoder5 (raw)", 4294967295.0}, {8, 1, "Digital In", 15.0}};
    for (const Case& c : cases) {
        XJLogFileList logs;
        EthAdapterQJ8662 adapter(logs);
        adapter.m_ChannelNumber.store(c.channel);
        adapter.m_EncoderCountFactor.store(2.0);
        ParamExchange info;
        ASSERT_EQ(adapter.GetTransmittedDataInfo(info), 0) << adapter.m_SensorErrorMsg.GetText().c_str();
        EXPECT_EQ(info.FindParameter("IA_ValuesPerFrame")->GetInt(), c.values);
        if (c.rawName) {
            EXPECT_EQ(std::string(info.FindParameter("IA_Raw_Name1")->m_StringValue.c_str()), c.rawName);
            EXPECT_EQ(info.FindParameter("IA_Raw_RangeMax1")->GetDouble(), c.rawMax);
        }
    }
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    adapter.m_ChannelNumber.store(0);
    adapter.m_EncoderCountFactor.store(2.0);
    ParamExchange info;
    adapter.GetTransmittedDataInfo(info);
    EXPECT_EQ(std::string(info.FindParameter("IA_Scaled_Name1")->m_StringValue.c_str()), "Encoder1 (scaled)");
    // The scaled range is the raw range times the count factor, so it moves with the factor of 2.0
    // set above.
    EXPECT_EQ(info.FindParameter("IA_Scaled_RangeMax1")->GetDouble(), 2.0 * 4294967295.0);
}

TEST(EthAdapterData, FifoOverflowFlagWarnsWithoutDroppingThePacket)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    std::vector<uint8> header(28, 0);
    // Both start as true, so reading false afterwards proves that the call writes them and does
    // not just leave them alone.
    bool skip = true;
    bool overflow = true;
    EXPECT_FALSE(adapter.CheckDataOutputChanged(header.data(), skip, overflow));
    EXPECT_FALSE(skip);
    EXPECT_FALSE(overflow);
    EXPECT_FALSE(adapter.m_SensorErrorMsgAsync.HasError());
    // The overflow flag is the top bit of header byte 15. It is reported as -26 through the
    // asynchronous message, while the return value and skip stay false.
    header[15] = 0x80;
    EXPECT_FALSE(adapter.CheckDataOutputChanged(header.data(), skip, overflow));
    EXPECT_FALSE(skip) << "the words are still stored";
    EXPECT_EQ(adapter.m_SensorErrorMsgAsync.GetErrorCode(), -26);
    EXPECT_GE(adapter.m_SensorErrorMsgAsync.GetText().Find(
                  "Internal FIFO overflow at QJ8662/ETH. Reduce amount of transferred data."),
              0);
}

TEST(EthAdapterData, RawWordsAreWholeAndAnOddByteWaitsForTheNextCall)
{
    XJLogFileList logs;
    EthAdapterQJ8662 adapter(logs);
    FakeHWInterface* dev = new FakeHWInterface(&adapter, adapter.GetSensorLogs());
    ParamExchange params;
    params.SetParameter("IP_RingBufferSize", int32_t(65536), true);
    ASSERT_EQ(dev->InitBuffer(params), 0);
    // ReadRawWords takes its bytes from the ring buffer of the interface stored here, so this has
    // to come after InitBuffer.
    adapter.m_hwIf[0].store(dev);
    // Filled beforehand to show that the call replaces the vector's content and does not append to
    // it.
    std::vector<uint16> words(100, 0xFFFF);
    double last = -1.0;
    adapter.ReadRawWords(words, last);
    EXPECT_TRUE(words.empty()) << "nothing waits";

    // Five bytes make two whole words, 0x1801 and 0x1902. The fifth byte, 0x03, is half a word and
    // must not be returned or lost.
    const uint8 first[] = {0x01, 0x18, 0x02, 0x19, 0x03};
    dev->m_RingBuffer.Write(first, 5, false);
    adapter.ReadRawWords(words, last);
    EXPECT_EQ(words, (std::vector<uint16>{0x1801, 0x1902}));
    // 0x1A completes the waiting 0x03 to 0x1A03, and 04 1B gives 0x1B04. Dropping the odd byte
    // would shift the pairing of the bytes that follow.
    const uint8 rest[] = {0x1A, 0x04, 0x1B};
    dev->m_RingBuffer.Write(rest, 3, false);
    adapter.ReadRawWords(words, last);
    EXPECT_EQ(words, (std::vector<uint16>{0x1A03, 0x1B04})) << "the odd byte began the next word";
    EXPECT_EQ(dev->m_RingBuffer.BufferFilled(), 0);
    // The adapter outlives the device in this scope, so its pointer is cleared before the delete
    // and cannot dangle while the adapter is destroyed.
    adapter.m_hwIf[0].store(nullptr);
    delete dev;
}

}  // namespace
