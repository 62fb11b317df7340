// The LPA class without a sensor: factory, properties, the command table
// and its transport selection.
#include "LPATestUtil.h"

#include "Src/Sensors/OwnProtocol/LPA/LPACommandTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using lpatest::SensorPtr;
using lpatest::TextParam;

// No interface is selected and nothing is opened here, so the properties and error texts must come
// from the class alone. The lists are compared as whole strings: their order and the "\r\n"
// between entries are part of what callers get.
TEST(SensorLPAClass, FactoryPropertiesAndErrorTexts)
{
    SensorPtr sensor(ZKSensor::CreateSensor(53));
    ASSERT_NE(lpatest::AsLPA(sensor), nullptr);
    EXPECT_EQ(sensor->SensorType(), 53);
    EXPECT_STREQ(sensor->SensorTypeName(), "LPA");
    EXPECT_TRUE(sensor->SpecialClassFlag());
    EXPECT_TRUE(sensor->IsInterfaceSupported(1));
    EXPECT_TRUE(sensor->IsInterfaceSupported(3));
    EXPECT_FALSE(sensor->IsInterfaceSupported(2));
    EXPECT_FALSE(sensor->IsInterfaceSupported(9));
    EXPECT_TRUE(sensor->CheckSensorName("LPA866"));
    EXPECT_FALSE(sensor->CheckSensorName("XYZ1"));

    ParamExchange properties;
    ASSERT_EQ(sensor->GetSensorProperties(properties), 0);
    EXPECT_EQ(TextParam(properties, "CA_SupportedBaudrates"), "19200\r\n115200\r\n9600");
    EXPECT_EQ(TextParam(properties, "CA_SupportedInterfaces"), "RS232\r\nTCPIP");

    ParamExchange texts;
    ASSERT_EQ(sensor->ErrorValueText(texts), 0);
    EXPECT_EQ(TextParam(texts, "SA_SensorErrorValueText"),
              "0: Unknown sensor error value\r\n-3: Too much data for selected baudrate\r\n-5: The calculated value "
              "is too low\r\n-6: The calculated value is too high\r\n-7: Measuring value cannot be calculated\r\n");
}

TEST(SensorLPAClass, TableHoldsOneRecordPerNameAndTransport)
{
    // Both values hold the type code 53 (0x35) in the low byte, and the high bits tell the
    // transport. A record used on both transports lists both values in sensorTypes.
    const int32 kHttp = 0x10000035;
    const int32 kSerial = 0x20000035;
    ASSERT_EQ(kLPACommandTableSize, 156);
    std::map<std::string, int32> http;
    std::map<std::string, int32> serial;
    for (int32 i = 0; i < kLPACommandTableSize; ++i) {
        const SensorCmdEntry& row = kLPACommandTable[i];
        bool any = false;
        for (int32 type : row.sensorTypes) {
            // A slot of 0 is unused. The flag any then makes sure that a record with nothing but
            // unused slots fails, since no lookup could reach it.
            if (type == 0) {
                continue;
            }
            any = true;
            ASSERT_TRUE(type == kHttp || type == kSerial) << row.name;
            auto& map = type == kHttp ? http : serial;
            // emplace refuses a key it already holds, so a name listed twice for one transport
            // fails here, while the same name on the other transport goes to the other map.
            EXPECT_TRUE(map.emplace(row.name, row.index).second) << "twice: " << row.name;
        }
        EXPECT_TRUE(any) << row.name;
        EXPECT_EQ(row.pairNumber, 0) << row.name;
    }
    // A serial code is 4096 plus the HTTP code of the same name; the
    // driver's own records are one record for both.
    for (const auto& entry : serial) {
        const auto twin = http.find(entry.first);
        if (twin == http.end()) {
            continue;
        }
        // Equal codes on both transports mark a shared record, and those begin at 253. Below that,
        // a name with one code for both would break the offset rule.
        if (entry.second == twin->second) {
            EXPECT_GE(entry.second, 253) << entry.first;
        } else {
            EXPECT_EQ(entry.second, twin->second + 4096) << entry.first;
        }
    }
    // Spot checks that tie the offset to real codes: Abort_SensorSampleStream is 211 + 4096 =
    // 4307. The last two checks hold names that exist on one transport alone.
    EXPECT_EQ(http.at("Login"), 7);
    EXPECT_EQ(serial.at("Abort_SensorSampleStream"), 4307);
    EXPECT_EQ(http.count("Get_Info"), 0u);
    EXPECT_EQ(serial.count("Open_DataSocket"), 0u);
}

TEST(SensorLPAClass, LookupPicksTheRecordOfTheTransportInUse)
{
    struct Case {
        const char* interfaceName;
        const char* command;
        SCmd_t code;
        const char* request;
    };
    // A code of 0 means the name has no record on that transport. Login shows the choice: 7 with
    // an HTTP request line, or 7 + 4096 = 4103 with a plain text command. Get_DrvSetting keeps 254
    // on RS232 because its record is shared.
    const Case cases[] = {
        {"TCP/IP", "Login", 7, "POST /api/access/login"},
        {"RS232", "Login", 4103, "access login"},
        {"TCP/IP", "Get_Info", 0, ""},
        {"RS232", "Get_Info", 4129, "GETINFO"},
        {"TCP/IP", "Start_SensorSampleStream", 0, ""},
        {"RS232", "Add_User", 0, ""},
        {"RS232", "Get_DrvSetting", 254, "___"},
        {"TCP/IP", "Open_DataSocket", 253, "___"},
        {"RS232", "Open_DataSocket", 0, ""},
    };
    for (const Case& c : cases) {
        // A new sensor for each case keeps the interface selected by one case out of the next.
        SensorPtr sensor(ZKSensor::CreateSensor(53));
        ASSERT_EQ(sensor->SelectHWInterface(c.interfaceName), 0) << c.interfaceName;
        ParamExchange params{XJStringA(c.command)};
        XJStringA request;
        EXPECT_EQ(sensor->FindSensorCmd(params, &request), c.code) << c.interfaceName << " " << c.command;
        if (c.code != 0) {
            EXPECT_STREQ(request.c_str(), c.request) << c.command;
        }
        // The variant is only added during the lookup.
        EXPECT_EQ(sensor->SensorType(), 53);
    }
}

TEST(SensorLPAClass, JsonHelpers)
{
    json::Array states;
    // The second argument is the number of bits, the third the value, and the lowest bit comes
    // first: 5 is 0101 in binary, which gives true, false, true, false.
    EXPECT_TRUE(BitsToBoolArray(states, 4, 5));
    EXPECT_EQ(JsonToText(json::UnknownElement(states)), "[true,false,true,false]");
    json::Array more;
    EXPECT_FALSE(BitsToBoolArray(more, 2, 5));  // bit 2 left over
    // The value 1 would fit, so it is the count of 33 that is refused.
    EXPECT_FALSE(BitsToBoolArray(more, 33, 1));

    struct Case {
        const char* json;
        int32 type;
        int32 expectedInt;
        bool set;
    };
    // Type 1 asks for an integer. Fractions are cut towards zero, so -3.9 gives -3 and not -4. The
    // lowest value is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"{\"v\":3.9}", 1, 3, true},
        {"{\"v\":-3.9}", 1, -3, true},
        {"{\"v\":1e12}", 1, 2147483647, true},  // clamped, not wrapped
        {"{\"v\":-1e12}", 1, -2147483647 - 1, true},
        {"{\"v\":\"text\"}", 1, 0, false},  // another type
        {"{\"w\":1}", 1, 0, false},         // missing member
    };
    for (const Case& c : cases) {
        const json::UnknownElement element = ParseJsonText(c.json, int(std::strlen(c.json)));
        ParamExchange params;
        SetParameterFromJson(params, "SA_V", c.type, element, "v");
        // A member that is missing or of another type leaves the parameter out altogether, so a
        // caller can tell "not sent" from a real 0.
        EXPECT_EQ(params.FindParameter("SA_V") != nullptr, c.set) << c.json;
        if (c.set) {
            EXPECT_EQ(lpatest::IntParam(params, "SA_V"), c.expectedInt) << c.json;
        }
    }
    EXPECT_EQ(PercentEncode("a b&c"), "a%20b%26c");
    // Letters, digits and "-", "_", ".", "~" pass unchanged. A slash is encoded, so a name such as
    // "../x" stays within one path segment.
    EXPECT_EQ(PercentEncode("5f0c-11aa_B.x~"), "5f0c-11aa_B.x~");
    EXPECT_EQ(PercentEncode("../x?y=1#z/"), "..%2Fx%3Fy%3D1%23z%2F");
}

TEST(SensorLPAClass, SessionCookieIsTakenFromItsOwnHeaderLine)
{
    struct Case {
        const char* answer;
        bool taken;
        const char* cookie;
    };
    // An empty cookie still counts as taken. Refused are a value with a control character (the
    // tab), a cookie line after the blank line that ends the header, and a header name in lower
    // case, as the match is case-sensitive.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nSet-Cookie: api-session-authentication=\"abc123\"; Path=/\r\n\r\n{\"x\":\"y\";}", true,
         "abc123"},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: api-session-authentication=\"\"; Path=/\r\n\r\n", true, ""},
        // No closing quote on the line: the body's quotes do not end it.
        {"HTTP/1.1 200 OK\r\nSet-Cookie: api-session-authentication=\"abc\r\nX: 1\r\n\r\n\";", false, ""},
        {"HTTP/1.1 200 OK\r\nSet-Cookie: api-session-authentication=\"a\tb\"; Path=/\r\n\r\n", false, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nSet-Cookie: api-session-authentication=\"x\";", false, ""},
        {"HTTP/1.1 200 OK\r\nset-cookie: api-session-authentication=\"abc\"; Path=/\r\n\r\n", false, ""},
    };
    for (const Case& c : cases) {
        // The start value differs from every expected cookie, so the empty-cookie case passes only
        // if the function really stored an empty string.
        std::string cookie = "<unchanged>";
        EXPECT_EQ(SensorLPA::ExtractSessionCookie(c.answer, int(std::strlen(c.answer)), cookie), c.taken) << c.answer;
        if (c.taken) {
            EXPECT_EQ(cookie, c.cookie);
        }
    }
}

}  // namespace
