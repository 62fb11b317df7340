// The exports of instances, parameters, errors and logging, called in
// process on instances of a test sensor.
#include "Api/InstanceRegistry.h"
#include "Api/Nivora.h"

#include "ApiTestSensor.h"
#include "Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Calls the exports on a sensor registered in the process-wide InstanceRegistry and checks return
// codes, output buffers, error texts and log lines against literal expectations. The fixture
// registers a new sensor for each test and attaches a LogCapture to its logs, and the tests reach
// the sensor through its handle. A failed call leaves its text with the instance until GetError
// fetches it, which also clears it. Tests therefore call Error() between steps, so that a later
// check sees only its own failure. Where numbers are searched for in the log, LoggedValues first
// reduces the lines to their text without addresses.
const char* const kNoInstance = "-24 (ERR_INSTANCE_NOT_EXIST): The instance specified by instanceHandle does not exist";

// Registers the sensor as a real instance, which is deleted when its handle is released. The
// destroyed flag records that, so a test may release the handle itself and TearDown will not do it
// again.
class Exports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Parent handle 0 makes this a real instance and not a virtual child. The pointer is kept
        // because the log capture on the next line needs the sensor itself.
        handle = InstanceRegistry::Instance().AddSensor(sensor = new ApiTestSensor(&destroyed), 0);
        log = std::make_unique<LogCapture>(sensor->GetSensorLogs());
    }
    void TearDown() override
    {
        // The capture works on the sensor's logs, so it has to go before the release deletes the
        // sensor.
        log.reset();
        if (!destroyed.load())
            ReleaseSensorInstance(handle);
    }

    // Fetches the pending error text and thereby clears it; without an error the result is empty.
    // Because h = 0 stands for the fixture's handle, handle 0 itself can only be tested by calling
    // GetError directly.
    std::string Error(int32 h = 0)
    {
        char text[512];
        GetError(h ? h : handle, text, sizeof text);
        return text;
    }

    // The sensor holds this address and sets the flag when it is destroyed, so the flag must
    // outlive the sensor. TearDown ensures this by releasing before the members go.
    std::atomic<bool> destroyed{false};
    // Not owned here, and dangling as soon as destroyed is true.
    ApiTestSensor* sensor = nullptr;
    int32 handle = 0;
    std::unique_ptr<LogCapture> log;
};

// GetParameterString and its relatives by the in/out length rules.
TEST_F(Exports, LengthBuffersOfEveryForm)
{
    ASSERT_EQ(0, SetParameterString(handle, "SP_Text", "abcdef"));
    // The zero byte in the middle shows that binary values go by their length and do not end at a
    // terminator.
    ASSERT_EQ(0, SetParameterBinary(handle, "SP_Bin", "ab\0d", 4));
    enum Form { Narrow, Wide, Binary, BinaryU };
    // Lengths count units: bytes for Narrow and both binary forms, 16-bit characters for Wide. For
    // the six characters of SP_Text, 7 units give the text with its terminator, 6 give the text
    // without one, and 4 give "abcd" with -19. The length returned never includes the terminator.
    // A missing name or a wrong type sets the length to 0 and fills the given buffer with zeros.
    struct Case {
        const char* what;
        Form form;
        const char* name;
        bool buffer;
        uint32 maxLenIn;
        int32 result;
        uint32 maxLenOut;
        std::string bytes;  // the first maxLenIn units, as bytes
    } const cases[] = {
        {"cut", Narrow, "SP_Text", true, 4, -19, 4, "abcd"},
        {"exact, no terminator", Narrow, "SP_Text", true, 6, 0, 6, "abcdef"},
        {"terminated", Narrow, "SP_Text", true, 7, 0, 6, std::string("abcdef\0", 7)},
        {"size query", Narrow, "SP_Text", false, 0, 0, 6, ""},
        {"missing", Narrow, "SP_None", true, 3, -25, 0, std::string(3, '\0')},
        {"other type", Narrow, "SP_Int", true, 3, -18, 0, std::string(3, '\0')},
        {"wide cut", Wide, "SP_Text", true, 4, -19, 4, std::string("a\0b\0c\0d\0", 8)},
        {"wide exact", Wide, "SP_Text", true, 6, 0, 6, std::string("a\0b\0c\0d\0e\0f\0", 12)},
        {"wide size query", Wide, "SP_Text", false, 0, 0, 6, ""},
        {"binary", Binary, "SP_Bin", true, 5, 0, 4, std::string("ab\0d\0", 5)},
        {"binary cut", Binary, "SP_Bin", true, 3, -19, 3, std::string("ab\0", 3)},
        {"binary U counts bytes", BinaryU, "SP_Bin", true, 4, 0, 4, std::string("ab\0d", 4)},
    };
    // Needed by the "other type" row: reading an integer as a string must give -18, not the -25 of
    // a missing name.
    ASSERT_EQ(0, SetParameterInt(handle, "SP_Int", 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[32];
        // The filler makes visible both a byte the call failed to write and one it wrote past the
        // limit.
        std::memset(buffer, 'x', sizeof buffer);
        // The call overwrites the length, so each row needs its own copy.
        uint32 maxLen = c.maxLenIn;
        char* b = c.buffer ? buffer : nullptr;
        // Widening char by char is enough because the names in the table are plain ASCII.
        const std::u16string wideName(c.name, c.name + std::strlen(c.name));
        int32 result = 0;
        size_t unit = 1;
        switch (c.form) {
        case Narrow:
            result = GetParameterString(handle, c.name, b, &maxLen);
            break;
        case Wide:
            result = GetParameterStringU(handle, wideName.c_str(), reinterpret_cast<NivoraWChar*>(b), &maxLen);
            unit = 2;
            break;
        case Binary:
            result = GetParameterBinary(handle, c.name, b, &maxLen);
            break;
        case BinaryU:
            // Only the name is wide in this form. The data stays bytes, so unit remains 1.
            result = GetParameterBinaryU(handle, wideName.c_str(), b, &maxLen);
            break;
        }
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.maxLenOut, maxLen);
        if (c.buffer) {
            // Both strings are built with explicit lengths, since the expected bytes may contain
            // zeros that would end a C string comparison.
            EXPECT_EQ(c.bytes, std::string(buffer, c.maxLenIn * unit));
            // The first byte behind the permitted size must still be filler. For "wide cut" that
            // is index 4 * 2 = 8; the largest case, 12 bytes, still leaves room in the buffer of
            // 32.
            EXPECT_EQ('x', buffer[c.maxLenIn * unit]);
        }
        // Drops the error of a failing row so that it cannot reach the text checks after the loop.
        Error();
    }

    uint32 maxLen = 4;
    char buffer[4];
    EXPECT_EQ(-19, GetParameterString(handle, "SP_Text", buffer, &maxLen));
    EXPECT_EQ("-19 (ERR_NOMEMORY): GetParameterString, Parameter 'maxLen' is less than length of parameter!", Error());
    EXPECT_EQ(-18, GetParameterString(handle, "SP_Text", buffer, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): GetParameterString, Parameter maxLen must not be nullptr", Error());
    EXPECT_EQ(-18, GetParameters(handle, buffer, nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): GetParameters, Parameter maxLen must not be nullptr", Error());
}

TEST_F(Exports, ValuesRoundTripAndReadsReportTheContainersText)
{
    int32 i = 0;
    double d = 0;
    uintptr_t p = 0;
    EXPECT_EQ(0, SetParameterInt(handle, "SP_I", 7));
    // Setting the same name again replaces the value. The list checked below shows SP_I once,
    // still in first place.
    EXPECT_EQ(0, SetParameterInt(handle, "SP_I", -7));
    // 0.25 has an exact binary representation, so the comparisons for equality below are sound.
    EXPECT_EQ(0, SetParameterDouble(handle, "SP_D", 0.25));
    EXPECT_EQ(0, SetParameterDWORD_PTR(handle, "SP_P", uintptr_t(0xABCDEF)));
    EXPECT_EQ(0, GetParameterInt(handle, "SP_I", &i));
    EXPECT_EQ(0, GetParameterDouble(handle, "SP_D", &d));
    EXPECT_EQ(0, GetParameterDWORD_PTR(handle, "SP_P", &p));
    EXPECT_EQ(-7, i);
    EXPECT_EQ(0.25, d);
    EXPECT_EQ(uintptr_t(0xABCDEF), p);

    // A marker value: the failed read must leave the caller's variable as it was.
    i = 99;
    EXPECT_EQ(-25, GetParameterInt(handle, "SP_Missing", &i));
    EXPECT_EQ(99, i);
    EXPECT_NE(std::string::npos, Error().find("Parameter 'SP_Missing' is missing!"));
    // Types are not converted on reading, so a double read as an integer is a wrong parameter.
    EXPECT_EQ(-18, GetParameterInt(handle, "SP_D", &i));
    EXPECT_EQ(-18, GetParameterInt(handle, "SP_I", nullptr));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): GetParameterInt, Parameter paramValue must not be nullptr", Error());

    // Null names are refused and store nothing.
    EXPECT_EQ(-18, SetParameterInt(handle, nullptr, 1));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): SetParameterInt, Parameter paramName must not be nullptr", Error());
    EXPECT_EQ(-18, SetParameterString(handle, "SP_S", nullptr));
    EXPECT_EQ(-18, SetParameterBinary(handle, "SP_B", nullptr, 3));
    // A negative size is refused even though the data pointer is valid.
    EXPECT_EQ(-18, SetParameterBinary(handle, "SP_B", "abc", -1));
    Error();
    uint32 length = 0;
    EXPECT_EQ(0, GetParameters(handle, nullptr, &length));
    char text[128] = {};
    // The size query wrote its answer into length, so the capacity has to be set again before the
    // real read.
    length = sizeof text;
    EXPECT_EQ(0, GetParameters(handle, text, &length));
    // Entries appear in the order in which they were first set, and the pointer is padded to 16
    // hex digits. SP_S and SP_B are absent, which proves that the refused calls stored nothing.
    EXPECT_STREQ("SP_I=-7 SP_D=0.25 SP_P=0x0000000000ABCDEF", text);

    EXPECT_EQ(0, ClearAllParameters(handle));
    length = 0;
    EXPECT_EQ(0, GetParameters(handle, nullptr, &length));
    EXPECT_EQ(0u, length);
}

TEST_F(Exports, DwordFunctionsAreRefusedWithTheirText)
{
    // Another marker: the refused read must not write to it.
    uint32_t value = 5;
    EXPECT_EQ(-1, SetParameterDWORD(handle, "SP_W", 1));
    EXPECT_EQ("-1 (ERR_FUNCTION_NOT_SUPPORTED): SetParameterDWORD, This function is not supported at 64 Bit. Use "
              "SetParameterDWORD_PTR instead.",
              Error());
    // The wide export reports its error under the name without the U.
    EXPECT_EQ(-1, GetParameterDWORDU(handle, u"SP_W", &value));
    EXPECT_EQ(5u, value);
    EXPECT_EQ("-1 (ERR_FUNCTION_NOT_SUPPORTED): GetParameterDWORD, This function is not supported at 64 Bit. Use "
              "GetParameterDWORD_PTR instead.",
              Error());
    uint32 length = 0;
    EXPECT_EQ(0, GetParameters(handle, nullptr, &length));
    EXPECT_EQ(0u, length) << "nothing stored";
}

TEST_F(Exports, ParameterListsSetEveryGoodItemAndReportEveryBadOne)
{
    // A bad item does not stop the list. SP_A and SP_C each get a line of their own, joined by a
    // line break, while SP_B between them is stored.
    EXPECT_EQ(-18, SetParameters(handle, "SP_A SP_B=2 SP_C"));
    const std::string text = Error();
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, Parameter 'SP_A' could not be parsed!\r\n"
              "-18 (ERR_WRONG_PARAMETER): ParamExchange::SetParameters, Parameter 'SP_C' could not be parsed!",
              text);
    int32 b = 0;
    EXPECT_EQ(0, GetParameterInt(handle, "SP_B", &b));
    EXPECT_EQ(2, b);

    // The quote is never closed, so the text fails as a whole and gives a single error line.
    EXPECT_EQ(-18, SetParameters(handle, "SP_Q=\"open"));
    EXPECT_EQ(std::string::npos, Error().find("\r\n")) << "one line for a text that does not parse";

    // One item for each prefix, to see which ones GetParameters lists. The wide umlaut comes back
    // as the two UTF-8 bytes C3 A4.
    EXPECT_EQ(0, SetParametersU(handle, u"SP_U=\"M\u00e4rz\" CP_X=1 CA_Y=2 XP_Z=3 XA_W=4 IA_V=5"));
    char list[128] = {};
    uint32 length = sizeof list;
    EXPECT_EQ(0, GetParameters(handle, list, &length));
    // The CP_, CA_, XP_ and XA_ items are left out, while SP_ and IA_ items are listed. SP_B is
    // still there from the first list, since a new list adds to the container and does not replace
    // it.
    EXPECT_STREQ("SP_B=2 SP_U=\"M\xc3\xa4rz\" IA_V=5", list);
}

TEST_F(Exports, ErrorTextsAreCutTerminatedAndFetchedOnce)
{
    char text[128];
    std::memset(text, 'x', sizeof text);
    // No instance exists to hold an error here, yet the buffer still receives a complete text.
    EXPECT_EQ(-24, GetError(0, text, sizeof text));
    EXPECT_STREQ(kNoInstance, text);
    NivoraWChar wide[128];
    // The size of the wide buffer is given in characters, not in bytes.
    EXPECT_EQ(-24, GetErrorU(-3, wide, 128));
    EXPECT_EQ(std::u16string(kNoInstance, kNoInstance + std::strlen(kNoInstance)), std::u16string(wide));

    // The refused DWORD call serves throughout this test as a simple way to leave a known error on
    // the instance.
    SetParameterDWORD(handle, "SP_W", 1);
    std::memset(text, 'x', sizeof text);
    // A size of 10 gives nine characters and the terminator. Unlike the parameter reads, GetError
    // gives up a character to keep the text terminated.
    EXPECT_EQ(-1, GetError(handle, text, 10));
    EXPECT_STREQ("-1 (ERR_F", text);
    EXPECT_EQ('x', text[10]);
    // The first fetch cleared the error although it delivered only part of the text, so the rest
    // cannot be fetched later.
    EXPECT_EQ(0, GetError(handle, text, sizeof text));
    EXPECT_STREQ("", text);

    // Length 0 copies nothing but the error is gone all the same.
    SetParameterDWORD(handle, "SP_W", 1);
    EXPECT_EQ(-1, GetError(handle, nullptr, 0));
    EXPECT_EQ(0, GetError(handle, nullptr, 0));

    SetParameterDWORD(handle, "SP_W", 1);
    // A null buffer is accepted only with length 0. The text fetched next is that of this refusal
    // alone, without the pending -1.
    EXPECT_EQ(-18, GetError(handle, nullptr, 5));
    EXPECT_EQ("-18 (ERR_WRONG_PARAMETER): GetError, Parameter errText must not be nullptr if maxLen>0", Error());

    SetParameterDWORD(handle, "SP_W", 1);
    // Five wide characters hold the four of "-1 (" and the terminator.
    EXPECT_EQ(-1, GetErrorU(handle, wide, 5));
    EXPECT_EQ(u"-1 (", std::u16string(wide));
}

// The text fields of the log lines ("stamp, thread, type, level, location,
// text"), each with its addresses ("0x…") taken out.
std::string LoggedValues(const std::string& log)
{
    std::string values;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        // The last line may lack a line break and then ends with the log.
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(start, end - start);
        start = end + 1;
        size_t field = 0;
        // Steps over five separators to reach the sixth field. The text may contain ", " itself
        // and is kept whole, because the search stops there.
        for (int i = 0; i < 5 && field != std::string::npos; ++i) {
            field = line.find(", ", field);
            if (field != std::string::npos)
                field += 2;
        }
        // A line with fewer than five separators has no text field and adds nothing to the result.
        if (field == std::string::npos)
            continue;
        std::string text = line.substr(field);
        // Turns "maxLen= 0x7ffe12 (8)" into "maxLen= <address> (8)". The search may resume at the
        // same position because the replacement contains no "0x", so the loop ends.
        for (size_t at = text.find("0x"); at != std::string::npos; at = text.find("0x", at)) {
            size_t hexEnd = at + 2;
            // The cast matters for UTF-8 bytes: isxdigit has undefined behaviour for negative
            // values other than EOF.
            while (hexEnd < text.size() && std::isxdigit(static_cast<unsigned char>(text[hexEnd])))
                ++hexEnd;
            text.replace(at, hexEnd - at, "<address>");
        }
        values += text;
        values += '\n';
    }
    return values;
}

TEST_F(Exports, LogLinesHideSecretValues)
{
    // The counterpart to the hidden values: this one must appear in the log, so that hiding
    // everything would fail the test too.
    SetParameterInt(handle, "SP_Plain", 5);
    SetParameterInt(handle, "XP_Key", 1234);
    SetParameterString(handle, "SP_Password", "s3cret-a");
    // The word is recognised in any case and anywhere in the name, and by the wide export as well.
    SetParameterStringU(handle, u"IP_LoginPASSWORD", u"s3cret-b");
    SetParameters(handle, "SP_Password=\"s3cret-c\" SP_Other=1");
    SetParameterBinary(handle, "XP_Blob", "s3cret-d", 8);
    SetParameterString(handle, "SA_Password", "s3cret-e");
    SetParameterInt(handle, "XA_Code", 4321);

    char buffer[32];
    uint32 length = sizeof buffer;
    // Reads must hide the values just as writes do. Their return codes do not matter here, only
    // the lines they log.
    GetParameterString(handle, "SA_Password", buffer, &length);
    int32 value = 0;
    GetParameterInt(handle, "XA_Code", &value);
    length = sizeof buffer;
    GetParameterString(handle, "CP_AnyParameters", buffer, &length);
    length = sizeof buffer;
    GetParameters(handle, buffer, &length);

    const std::string text = log->Text();
    // Time stamps, thread ids and buffer addresses may hold any digits: the
    // numbers are looked for in what the calls wrote of their values only.
    const std::string values = LoggedValues(text);
    // The whole log can be searched for this one, since "s3cret" contains letters that occur in no
    // number or address.
    EXPECT_EQ(std::string::npos, text.find("s3cret")) << text;
    EXPECT_EQ(std::string::npos, values.find("1234")) << values;
    EXPECT_EQ(std::string::npos, values.find("4321")) << values;
    EXPECT_NE(std::string::npos, values.find("paramName= 'SP_Plain', paramValue= 5")) << values;
    EXPECT_NE(std::string::npos, text.find("paramName= 'XP_Key' (hidden)"));
    EXPECT_NE(std::string::npos, text.find("paramName= 'SP_Password' (hidden)"));
    EXPECT_NE(std::string::npos, text.find("parameterList (hidden)"));
    EXPECT_NE(std::string::npos, text.find("paramValue (hidden)"));
    EXPECT_NE(std::string::npos, text.find("Leave, *paramValue (hidden), returned ERR_NOERROR"));
    EXPECT_NE(std::string::npos,
              text.find("Enter, instanceHandle= " + std::to_string(handle) + ", paramName= 'SP_Plain', paramValue= 5"));

    // Stored all the same.
    EXPECT_EQ(0, GetParameterInt(handle, "XP_Key", &value));
    // Hiding concerns the log only; the container keeps the real value.
    EXPECT_EQ(1234, value);
}

TEST_F(Exports, LinesOfTheParameterCalls)
{
    char buffer[8];
    // Eight bytes hold the six characters and the terminator, so this read succeeds and logs 8 on
    // entry and 6 on leaving.
    uint32 length = sizeof buffer;
    SetParameterString(handle, "SP_Text", "abcdef");
    GetParameterString(handle, "SP_Text", buffer, &length);
    // With length 0 and no buffer the wide read is a size query, which gives the "(0), unicode=
    // true" piece below.
    length = 0;
    GetParameterStringU(handle, u"SP_Text", nullptr, &length);
    ClearAllParameters(handle);
    char text[64];
    // No error is pending yet, so this call must not be logged. Only the second GetError leaves a
    // line, hence the count of 1 at the end.
    GetError(handle, text, sizeof text);
    SetParameterDWORD(handle, "SP_W", 2);
    GetError(handle, text, sizeof text);

    const std::string h = std::to_string(handle);
    const std::string t = log->Text();
    // Pieces that involve a buffer stop at "0x" or start after the address, because its digits
    // differ from run to run.
    for (const std::string& line : std::vector<std::string>{
             "SetParameterString, Enter, instanceHandle= " + h + ", paramName= 'SP_Text', paramValue= 'abcdef'",
             "GetParameterString, Enter, instanceHandle= " + h + ", paramName= 'SP_Text', paramValue= 0x",
             "maxLen= 0x",
             "(8), unicode= false",
             "(0), unicode= true",
             "paramValue <h:6>",
             "GetParameterString, Leave, *maxLen= 6, returned ERR_NOERROR",
             "ClearAllParameters, Enter, instanceHandle= " + h,
             "SetParameterDWORD, Enter, instanceHandle= " + h + ", paramName= 'SP_W', paramValue= 2",
             "GetError, instanceHandle= " + h + ", errText= 0x",
             "maxLen= 64, unicode= false, returned ERR_FUNCTION_NOT_SUPPORTED",
         })
        EXPECT_NE(std::string::npos, t.find(line)) << line << "\n" << t;
    EXPECT_EQ(1, log->Count("GetError, ")) << "no line for a call without error";
}

TEST_F(Exports, LogToFileWritesApplicationLines)
{
    EXPECT_EQ(0, LogToFile(handle, 16, "MyApp::Run", "step %d of %s", 3, "five"));
    // The wide location and format arrive in the same narrow log, so both calls can be checked in
    // one text.
    EXPECT_EQ(0, LogToFileU(handle, 16, u"MyApp::Wide", u"value %d", 42));
    EXPECT_EQ(-18, LogToFile(handle, 16, "MyApp::Run", nullptr));
    EXPECT_EQ(-24, LogToFile(0, 16, "MyApp::Run", "x"));
    const std::string t = log->Text();
    EXPECT_NE(std::string::npos, t.find("MyApp::Run, step 3 of five"));
    EXPECT_NE(std::string::npos, t.find("MyApp::Wide, value 42"));
    // The export does not log its own call, so the log holds just the application's line.
    EXPECT_EQ(std::string::npos, t.find("LogToFile, Enter"));
}

TEST_F(Exports, ReleaseClosesRealInstancesAndOnlyForgetsVirtualOnes)
{
    // Lives on the stack, so the registry must never delete it. Registering it with a parent
    // handle makes it virtual.
    ApiTestSensor child;
    const int32 childHandle = InstanceRegistry::Instance().AddSensor(&child, handle);
    EXPECT_EQ(0, ReleaseSensorInstance(childHandle));
    // Releasing a virtual instance neither closes nor deletes the object; only its handle becomes
    // invalid.
    EXPECT_EQ(0, child.m_Closes.load());
    EXPECT_EQ(-24, SetParameterInt(childHandle, "SP_X", 1));

    // The same object can be registered again once its earlier handle is gone.
    const int32 second = InstanceRegistry::Instance().AddSensor(&child, handle);
    // The parent is deleted by the next call, before TearDown could detach the capture.
    log.reset();
    EXPECT_EQ(0, ReleaseSensorInstance(handle));
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(-24, ReleaseSensorInstance(handle));
    EXPECT_EQ(-24, SetParameterInt(second, "SP_X", 1)) << "the child went with its parent";
    EXPECT_EQ(0, child.m_Closes.load());
}

TEST_F(Exports, CommandOpenAndDataExportsNeedAnInstance)
{
    // A handle that was valid once. Nothing is registered after its release, so its slot cannot
    // have gone to another instance.
    const int32 released = InstanceRegistry::Instance().AddSensor(new ApiTestSensor(), 0);
    ASSERT_EQ(0, ReleaseSensorInstance(released));
    int32 i = 0;
    double d = 0.0;
    char text[8];
    uint32 length = sizeof text;
    for (const int32 none : {0, -5, released}) {
        SCOPED_TRACE(none);
        // All calls run while the list is being built, before the first result is compared.
        for (const int32 result : {OpenSensor(none),
                                   OpenSensorRS232(none, "p"),
                                   OpenSensorRS232U(none, u"p"),
                                   OpenSensorTCPIP(none, "a"),
                                   OpenSensorTCPIPU(none, u"a"),
                                   OpenSensorWinUSB(none, 0),
                                   OpenSensorQJ8669(none, 0, 0),
                                   OpenSensorQJ8662(none, 0, 0),
                                   OpenSensorQJ8669_USB(none, 0, "s", "p", 0),
                                   OpenSensorQJ8669_USBU(none, 0, u"s", u"p", 0),
                                   OpenSensorQJ8662_ETH(none, "a", 0),
                                   OpenSensorQJ8662_ETHU(none, u"a", 0),
                                   CloseSensor(none),
                                   SensorCommand(none),
                                   ExecSCmd(none, "c"),
                                   ExecSCmdU(none, u"c"),
                                   SetIntExecSCmd(none, "c", "n", 1),
                                   SetIntExecSCmdU(none, u"c", u"n", 1),
                                   SetDoubleExecSCmd(none, "c", "n", 1.0),
                                   SetDoubleExecSCmdU(none, u"c", u"n", 1.0),
                                   SetStringExecSCmd(none, "c", "n", "v"),
                                   SetStringExecSCmdU(none, u"c", u"n", u"v"),
                                   ExecSCmdGetInt(none, "c", "n", &i),
                                   ExecSCmdGetIntU(none, u"c", u"n", &i),
                                   ExecSCmdGetDouble(none, "c", "n", &d),
                                   ExecSCmdGetDoubleU(none, u"c", u"n", &d),
                                   ExecSCmdGetString(none, "c", "n", text, &length),
                                   ExecSCmdGetStringU(none, u"c", u"n", nullptr, &length),
                                   DataAvail(none, &i),
                                   TransferData(none, &i, &d, 1, &i),
                                   TransferDataTS(none, &i, &d, 1, &i, &d),
                                   Poll(none, &i, &d, 1)})
            EXPECT_EQ(-24, result);
    }
    // The string reads were given this length and must leave it at 8 when they fail.
    EXPECT_EQ(sizeof text, length) << "nothing is touched";
    EXPECT_EQ(0, log->Count("Enter")) << "no log line without an instance";
}

}  // namespace
