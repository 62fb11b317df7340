// Recognising a device by its name, the end of a detection with the search
// for a similar class, the type entries of the finder commands and the
// sensor properties.
#include "FactoryTestSensor.h"

#include "Support/LogCapture.h"

#include "Src/Core/SensorFactory.h"
#include "Src/Core/SensorPlaceholder.h"
#include "Src/Core/ZKSensor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// Lets unique_ptr end a sensor through CloseAndDeleteSensor, so it is closed as well as deleted. A
// plain delete would skip that call.
struct SensorDeleter {
    void operator()(ZKSensor* sensor) const { CloseAndDeleteSensor(sensor); }
};
typedef std::unique_ptr<ZKSensor, SensorDeleter> SensorPtr;

// The EXPECT only records a failure and a null pointer is still returned, so a caller that might
// get one has to check before using it.
SensorPtr Create(int32 code, XJLogFileList* logs = nullptr)
{
    SensorPtr sensor(ZKSensor::CreateSensor(code, logs));
    EXPECT_NE(sensor, nullptr) << code;
    return sensor;
}

// Gives -12345 when there is no INT32 entry of that name, which lets one comparison cover both the
// value and its absence. No expected real value in these tests may equal it.
int32 IntParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::INT32);
    return e ? e->GetInt() : -12345;
}

// The marker keeps a missing entry apart from an empty one, which matters for
// "CA_SupportedBaudrates", where the empty text is the expected answer.
std::string TextParam(const ParamExchange& params, const char* name)
{
    const ParamExchange::Entry* e = params.FindParameter(name, ParamExchange::STRING);
    return e ? std::string(e->m_StringValue.c_str()) : std::string("<missing>");
}

// A device name is accepted if it contains one of the class's browser names, compared with case.
// Type names don't count: "LPA" is refused by 53 because its lines all carry more, such as
// "LPA866". "PRX 8146" is refused by 29, which lists "PRX 8166" with a blank but "PRX8146" only
// without.
TEST(CheckSensorName, ClassesOfTheTypeTable)
{
    struct Case {
        int32 code;
        const char* deviceName;
        bool accepted;
    };
    static const Case cases[] = {
        {15, "dielTRAK KH0310 controller", false},  // excluded before "KH03" is tried
        {54, "dielTRAK KH0310 controller", true},
        {15, "KH0366", true},
        {15, "KH03", true},
        {33, "KH0866-2", true},
        {14, "Firmware Ver12.3", true},
        {7, "VAZ ??? 1.2", true},
        {8, "34.0", true},
        {9, "34.0", false},
        {1, "prx4964", false},  // case-sensitive
        {1, "xxPRX4964xx", true},
        {53, "zk_lpa_866", true},
        {53, "LPA", false},
        {29, "PRX 8166", true},
        {29, "PRX 8146", false},
        {57, "", false},
        {31, "sweepCHECK 8500", true},
    };
    for (const Case& c : cases) {
        SensorPtr sensor = Create(c.code);
        // Create() has already reported a null sensor; this keeps the loop from dereferencing it.
        ASSERT_NE(sensor, nullptr);
        EXPECT_EQ(sensor->CheckSensorName(c.deviceName), c.accepted) << c.code << " '" << c.deviceName << "'";
    }
}

// Feeds made-up browser names to one test class, so each rule of the line scan shows by itself.
// The first line found in the device name decides: with "AB" before "!ABC" the name "ABCD" is
// accepted at "AB", with the lines swapped it is refused at "!ABC".
TEST(CheckSensorName, LineRules)
{
    struct Case {
        const char* browserNames;
        const char* deviceName;
        bool accepted;
    };
    static const Case cases[] = {
        {"", "anything", false},          {"ABC\r\nDEF", "xDEFx", true},
        {"ABC\r\nDEF", "ABC", true},                               // the CR of a line is not part of it
        {"ABC\nDEF", "DEF", true},                                 // bare line feeds separate too
        {"!ABC\r\nAB", "ABCD", false},                             // exclusion first
        {"AB\r\n!ABC", "ABCD", true},                              // an earlier match decides
        {"!ABC\r\nAB", "ABX", true},      {"!ABC", "XYZ", false},  // exclusions alone accept nothing
        {"ABC\r\n", "XYZ", false},                                 // a trailing line end adds no empty text
        {"ABC\r\n\r\nDEF", "XYZ", false},                          // nor does an empty line
        {"!\r\nABC", "ABC", true},                                 // a bare "!" excludes nothing
    };
    // Declared before the sensors that take it by reference, so it is destroyed after them.
    XJLogFileList logs;
    for (const Case& c : cases) {
        FactoryTestSensor sensor(logs, 1, "PRX4964", c.browserNames);
        EXPECT_EQ(sensor.CheckSensorName(c.deviceName), c.accepted)
            << "'" << c.browserNames << "' with '" << c.deviceName << "'";
    }
    // Uses non-empty browser names, so the refusal comes from the null device name and not from an
    // empty list.
    FactoryTestSensor sensor(logs, 1, "PRX4964", "PRX4964");
    EXPECT_FALSE(sensor.CheckSensorName(nullptr));
}

// The refused call has to come first, because the capture keeps what was logged earlier; after an
// accepted call the check for a missing line could no longer succeed.
TEST(CheckSensorName, AcceptanceIsLogged)
{
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor = Create(54, &logs);
    // Containment goes one way only: "KH0310" must occur in the device name, so the shorter "KH03"
    // doesn't match it.
    EXPECT_FALSE(sensor->CheckSensorName("KH03"));
    EXPECT_FALSE(capture.Contains("Leave, sensorName found in SensorBrowserName(), so returned true"));
    EXPECT_TRUE(sensor->CheckSensorName("KH0310"));
    EXPECT_TRUE(capture.Contains("Leave, sensorName found in SensorBrowserName(), so returned true"));
}

// Counts the objects the similar-sensor search builds for code 75.
std::atomic<int> g_CountedCreations{0};
// Has the signature of a create function, so it can be registered for code 75. It still returns a
// usable object with that code, which lets the search go on as usual while being counted.
ZKSensor* CreateCountedRVJ0916(XJLogFileList& logs)
{
    ++g_CountedCreations;
    return CreateSensorPlaceholder(75, logs);
}

// Covers the four ends of a detection made with a type 6 sensor. A right answer writes nothing. A
// wrong one without the similar search gives ERR_NOT_FOUND and asks to abort the serial search.
// With the search, the entries name the matching type, or 0 and "Unknown" if none matches; both
// return 0.
TEST(HandleDetectedDevice, Cases)
{
    struct Case {
        const char* deviceName;
        bool findSimilar;
        bool found;
        ERR_CODE result;
        int32 type;            // IP_SensorType written, -12345 none
        const char* typeName;  // IP_SensorTypeName written, "<missing>" none
        int32 abortSerial;     // CA_AbortSerialSearch written, -12345 none
        int32 similar;         // IP_SimilarSensor written, -12345 none
    };
    // "dielTRAK KH0310" shows the search passing over a class: 15 refuses it through its exclusion
    // line, and the search goes on to 54. IP_SimilarSensor is 1 even for type 0, so the type has
    // to be read to learn whether something was found.
    static const Case cases[] = {
        {"QNV8966", false, true, 0, -12345, "<missing>", -12345, -12345},
        {"QNV8966", true, true, 0, -12345, "<missing>", -12345, -12345},
        {"KH0310 rev 2", false, false, ERR_NOT_FOUND, -12345, "<missing>", 1, -12345},
        {"dielTRAK KH0310", true, false, 0, 54, "KH0310", -12345, 1},
        {"KH0366", true, false, 0, 15, "KH0366", -12345, 1},
        {"Ver12", true, false, 0, 14, "PRX4964-Controller", -12345, 1},
        {"QJ8616", true, false, 0, 74, "QJ861x", -12345, 1},
        {"PRX4964", true, false, 0, 1, "PRX4964", -12345, 1},
        {"unknown device", true, false, 0, 0, "Unknown", -12345, 1},
        {"", true, false, 0, 0, "Unknown", -12345, 1},
    };
    // Taken before the loop, so the later checks count only what this test adds and don't depend
    // on sensors alive elsewhere.
    const int32 live = LiveSensorCount();
    for (const Case& c : cases) {
        // A new sensor and new parameters for each case, so a pending error or an entry from the
        // case before can't pass for a result.
        SensorPtr sensor = Create(6);
        ParamExchange params;
        ERR_CODE result = sensor->HandleDetectedDevice(params, XJStringA(c.deviceName), c.findSimilar, c.found);
        EXPECT_EQ(result, c.result) << c.deviceName;
        EXPECT_EQ(IntParam(params, "IP_SensorType"), c.type) << c.deviceName;
        EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), c.typeName) << c.deviceName;
        EXPECT_EQ(IntParam(params, "CA_AbortSerialSearch"), c.abortSerial) << c.deviceName;
        EXPECT_EQ(IntParam(params, "IP_SimilarSensor"), c.similar) << c.deviceName;
        if (c.found) {
            EXPECT_EQ(params.GetParameterCount(), 0) << "a right answer writes nothing";
        }
        XJStringA text;
        // The returned code and the sensor's pending error must agree. Cases that return 0 must
        // therefore leave no error behind, also when the similar search found nothing.
        ERR_CODE pending = sensor->GetError(text);
        EXPECT_EQ(pending, c.result) << c.deviceName;
        // The message names the expected type from the sensor itself and quotes the answer as
        // received, including extra text such as "rev 2".
        if (c.result == ERR_NOT_FOUND) {
            EXPECT_NE(std::string(text.c_str())
                          .find("Error detecting 'QNV8966': Wrong sensor answer '" + std::string(c.deviceName) + "'"),
                      std::string::npos)
                << text.c_str();
        }
        // The one extra object is this loop's own sensor. A higher count would mean the search
        // kept one of its temporary objects.
        EXPECT_EQ(LiveSensorCount(), live + 1) << "the search deletes what it builds";
    }
    EXPECT_EQ(LiveSensorCount(), live);
}

TEST(HandleDetectedDevice, ReplacesEarlierEntriesAndLogs)
{
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor = Create(6, &logs);
    ParamExchange params;
    // Fills the parameters with values that differ from the expected results, so entries left
    // untouched would be noticed.
    params.SetParameter("IP_SensorType", int32_t(6), true);
    params.SetParameter("IP_SensorTypeName", XJStringA("QNV8966"), true);
    params.SetParameter("IP_SimilarSensor", int32_t(0), true);
    params.SetParameter("CA_AbortSerialSearch", int32_t(0), true);
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("KH0366"), true, false), 0);
    EXPECT_EQ(IntParam(params, "IP_SensorType"), 15);
    EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), "KH0366");
    EXPECT_EQ(IntParam(params, "IP_SimilarSensor"), 1);
    // Still the four entries set above: the results replaced them and no duplicates were added.
    EXPECT_EQ(params.GetParameterCount(), 4);
    EXPECT_TRUE(capture.Contains("Enter, this= 0x"));
    EXPECT_TRUE(capture.Contains("sensorName= KH0366, findSimilarSensors= true, found= false"));
    EXPECT_TRUE(capture.Contains("Leave, similar sensor found, returned ERR_NOERROR"));
    // the temporary objects log to the sensor's files
    EXPECT_TRUE(capture.Contains("Leave, sensorName found in SensorBrowserName(), so returned true"));

    // The same parameters again, now without the similar search. CA_AbortSerialSearch goes from
    // the preset 0 to 1.
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("KH0366"), false, false), ERR_NOT_FOUND);
    EXPECT_EQ(IntParam(params, "CA_AbortSerialSearch"), 1);
    EXPECT_TRUE(capture.Contains(
        "Leave, other sensor as expected found, set CA_AbortSerialSearch to true, returned ERR_NOT_FOUND"));

    // The type 15 written by the first call is still in the parameters, so a search without a
    // match has to overwrite it with 0 and "Unknown".
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("none of them"), true, false), 0);
    EXPECT_EQ(IntParam(params, "IP_SensorType"), 0);
    EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), "Unknown");
    EXPECT_TRUE(capture.Contains("Leave, findSimilarSensor= true, IP_SensorType= NO_SENSOR, "
                                 "IP_SensorTypeName= Unknown, returned ERR_NOERROR"));
}

// Observes the search by counting how often code 75, the last assigned one, is built. The count
// grows only when no lower code has accepted the name.
TEST(HandleDetectedDevice, SimilarSearchBuildsNothingForAnEmptyNameAndStopsAtTheFirstMatch)
{
    SensorCreateFunction previous = nullptr;
    // Hands back the former create function, which is needed for the restore at the end. An
    // ASSERT, because the counts mean nothing unless the registration worked.
    ASSERT_TRUE(RegisterSensorClass(75, &CreateCountedRVJ0916, &previous));
    SensorPtr sensor = Create(6);
    ParamExchange params;
    // The counter is global and would keep its value if the test were repeated in the same
    // process.
    g_CountedCreations = 0;
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA(""), true, false), 0);
    EXPECT_EQ(g_CountedCreations.load(), 0);
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("KH0366"), true, false), 0);
    EXPECT_EQ(g_CountedCreations.load(), 0) << "15 accepts before 75 is reached";
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("RVJ0916"), true, false), 0);
    EXPECT_EQ(g_CountedCreations.load(), 1);
    EXPECT_EQ(IntParam(params, "IP_SensorType"), 75);
    EXPECT_EQ(sensor->HandleDetectedDevice(params, XJStringA("nothing"), true, false), 0);
    // The counter is cumulative: one object from the "RVJ0916" search and one from this search,
    // which tries code 75 too before giving up.
    EXPECT_EQ(g_CountedCreations.load(), 2);
    // Restores the shared registration for later tests. Since the replacement, only EXPECT checks
    // have run, so a failed check doesn't leave the test before this line.
    RegisterSensorClass(75, previous);
}

// Without an entry the sensor's own type is filled in. A given code is kept and gets its name if
// it has one: 24 becomes "PRX4168", while 0, 11 and 76 stay nameless without an error. A negative
// code or an entry of the wrong type raises ERR_WRONG_PARAMETER.
TEST(CheckSensorTypeExists, Cases)
{
    // Tells how IP_SensorType is set before the call: not at all, as an integer, or as a text. The
    // text "6" is meant to fail although it reads like a valid code.
    enum Kind { None, Int, Text };
    struct Case {
        Kind kind;
        int32 value;
        int32 type;            // IP_SensorType afterwards, -12345 none
        const char* typeName;  // IP_SensorTypeName afterwards, "<missing>" none
        ERR_CODE error;        // pending sensor error
    };
    static const Case cases[] = {
        {None, 0, 6, "QNV8966", 0},
        {Int, 6, 6, "QNV8966", 0},
        {Int, 24, 24, "PRX4168", 0},
        {Int, 57, 57, "MultiSensor", 0},
        {Int, 11, 11, "<missing>", 0},
        {Int, 76, 76, "<missing>", 0},
        {Int, 0, 0, "<missing>", 0},
        {Int, -1, -1, "<missing>", ERR_WRONG_PARAMETER},
        {Text, 0, -12345, "<missing>", ERR_WRONG_PARAMETER},
    };
    for (const Case& c : cases) {
        SensorPtr sensor = Create(6);
        ParamExchange params;
        if (c.kind == Int)
            params.SetParameter("IP_SensorType", c.value, true);
        if (c.kind == Text)
            params.SetParameter("IP_SensorType", XJStringA("6"), true);
        // Returns no result that is checked; errors show up only as the sensor's pending error,
        // which GetError() reads below.
        sensor->CheckSensorTypeExists(params);
        EXPECT_EQ(IntParam(params, "IP_SensorType"), c.type) << c.kind << " " << c.value;
        EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), c.typeName) << c.kind << " " << c.value;
        XJStringA text;
        EXPECT_EQ(sensor->GetError(text), c.error) << c.kind << " " << c.value << ": " << text.c_str();
    }
}

// The name always follows the type entry. The first call leaves type 6 in the parameters, the
// second finds 24 there and must replace the name it wrote itself.
TEST(CheckSensorTypeExists, ReplacesAnEarlierName)
{
    SensorPtr sensor = Create(6);
    ParamExchange params;
    params.SetParameter("IP_SensorTypeName", XJStringA("stale"), true);
    sensor->CheckSensorTypeExists(params);
    EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), "QNV8966");

    params.SetParameter("IP_SensorType", int32_t(24), true);
    sensor->CheckSensorTypeExists(params);
    EXPECT_EQ(TextParam(params, "IP_SensorTypeName"), "PRX4168");
    // Type and name only: two calls and a stale entry have not produced duplicates.
    EXPECT_EQ(params.GetParameterCount(), 2);
}

// The two entries set beforehand must survive, and the missing ones get neutral values: 0 for
// flags and data rate, an empty text for the baud rates.
TEST(GetSensorProperties, DefaultsFillOnlyTheGaps)
{
    // A class of an assigned type that adds no property of its own.
    XJLogFileList logs;
    FactoryTestSensor object(logs, 6, "QNV8966", "");
    ZKSensor* sensor = &object;
    ParamExchange params;
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaces", XJStringA("TCPIP"), false);
    EXPECT_EQ(sensor->GetSensorProperties(params), 0);
    EXPECT_EQ(IntParam(params, "CA_SupportedInterfaceTCPIP"), 1);
    EXPECT_EQ(TextParam(params, "CA_SupportedInterfaces"), "TCPIP");
    for (const char* flag : {"CA_SupportedInterfaceRS232", "CA_SupportedInterfaceRS422", "CA_SupportedInterfaceRS485",
                             "CA_SupportedInterfaceUSB"}) {
        EXPECT_EQ(IntParam(params, flag), 0) << flag;
    }
    const ParamExchange::Entry* rate = params.FindParameter("CA_MaximumDatarate", ParamExchange::DOUBLE);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->GetDouble(), 0.0);
    EXPECT_EQ(TextParam(params, "CA_SupportedBaudrates"), "");
    // Five interface flags, the interface text, the maximum data rate and the baud rates make 8,
    // so the preset entries were not added a second time.
    EXPECT_EQ(params.GetParameterCount(), 8);
}

// The first part checks the created classes, the second the refusal. Codes 0, 11 and 76 lie below,
// inside and above the assigned range, and for these the object is constructed directly with the
// code.
TEST(GetSensorProperties, EveryAssignedTypeAnswersAndOthersAreRefused)
{
    for (int32 code = 1; code <= NUMBER_OF_SENSORS; ++code) {
        ZKSensor* sensor = ZKSensor::CreateSensor(code);
        // Null is expected for the gap in the codes, so it is skipped and not reported.
        if (!sensor)
            continue;
        ParamExchange params;
        EXPECT_EQ(sensor->GetSensorProperties(params), 0) << code;
        EXPECT_NE(params.FindParameter("CA_SupportedInterfaces"), nullptr) << code;
        EXPECT_NE(params.FindParameter("CA_SupportedBaudrates"), nullptr) << code;
        // The pointer is raw here, so the loop frees it itself. The checks above are EXPECTs and
        // don't leave early.
        CloseAndDeleteSensor(sensor);
    }
    XJLogFileList logs;
    for (int32 code : {0, 11, 76}) {
        FactoryTestSensor sensor(logs, code, "Nothing", "");
        ParamExchange params;
        EXPECT_EQ(sensor.GetSensorProperties(params), ERR_FUNCTION_NOT_SUPPORTED) << code;
        XJStringA text;
        sensor.GetError(text);
        EXPECT_NE(std::string(text.c_str())
                      .find("GetSensorProperties not handled for this sensor type! Please adapt implementation."),
                  std::string::npos)
            << text.c_str();
    }
}

// Each getter reports its length through count. Setting it to -1 before each call proves that the
// getter writes it; otherwise the 0 of the call before would hide one that doesn't.
TEST(SupportedSerialSettings, ClassesWithoutListsAnswerTheEmptyList)
{
    XJLogFileList logs;
    // a model of a row without a serial line
    FactoryTestSensor object(logs, 16, "KH0466", "");
    ZKSensor* sensor = &object;
    int32 count = -1;
    // Even an empty list comes with a valid pointer, so callers need to look only at count.
    EXPECT_NE(sensor->GetSupportedBaudrates(count), nullptr);
    EXPECT_EQ(count, 0);
    count = -1;
    sensor->GetSupportedByteSizes(count);
    EXPECT_EQ(count, 0);
    count = -1;
    sensor->GetSupportedParities(count);
    EXPECT_EQ(count, 0);
    count = -1;
    sensor->GetSupportedStopbits(count);
    EXPECT_EQ(count, 0);
    count = -1;
    sensor->GetSupportedSensorAddresses(count);
    EXPECT_EQ(count, 0);
}

}  // namespace
