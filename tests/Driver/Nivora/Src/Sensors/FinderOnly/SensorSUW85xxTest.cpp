// The finder-only line-scanner class: what the factory makes for code 31,
// its refusals, its properties, and its browse steps on a browser that sent
// no request (the discovery itself runs in the namespace tests).
#include "FinderTestUtil.h"

#include "Support/LogCapture.h"

#include "Src/Core/SensorTypeTable.h"
#include "Src/Finder/UDPSensorBrowser.h"
#include "Src/Sensors/FinderOnly/SensorSUW85xx.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using findertest::IntParam;
using findertest::SensorPtr;
using findertest::TextParam;

SensorPtr CreateScanner(XJLogFileList* logs = nullptr)
{
    return SensorPtr(ZKSensor::CreateSensor(31, logs));
}

TEST(SensorSUW85xx, FactoryMakesTheClassForCode31)
{
    SensorPtr sensor = CreateScanner();
    ASSERT_NE(sensor, nullptr);
    EXPECT_NE(dynamic_cast<SensorSUW85xx*>(sensor.get()), nullptr);
    EXPECT_EQ(sensor->SensorType(), 31);
    EXPECT_STREQ(sensor->SensorTypeName(), "SUW85xx");
    EXPECT_STREQ(sensor->SensorBrowserName(), "sweepCHECK\r\nslitCHECK");
    EXPECT_TRUE(sensor->CheckSensorName("slitCHECK 8560"));
    EXPECT_FALSE(sensor->CheckSensorName("SUW85xx"));
    EXPECT_EQ(ZKSensor::SensorTypeFromName("sweepCHECK 85"), 31);
    EXPECT_TRUE(sensor->IsInterfaceSupported(3));   // TCP/IP
    EXPECT_FALSE(sensor->IsInterfaceSupported(1));  // RS232
    EXPECT_FALSE(sensor->IsInterfaceSupported(0));  // nothing selected
    int32 count = -1;
    sensor->GetSupportedBaudrates(count);
    EXPECT_EQ(count, 0);
}

TEST(SensorSUW85xx, EveryOpenIsRefused)
{
    XJLogFileList logs;
    LogCapture capture(logs);
    SensorPtr sensor = CreateScanner(&logs);
    ASSERT_NE(sensor, nullptr);
    for (int attempt = 0; attempt < 3; ++attempt) {
        ParamExchange params;
        params.SetParameter("IP_Interface", XJStringA("TCP/IP"), true);
        params.SetParameter("IP_RemoteAddr", XJStringA("127.0.0.1"), true);
        EXPECT_EQ(sensor->Open(params), ERR_CANNOT_OPEN) << attempt;
        XJStringA text;
        EXPECT_EQ(sensor->GetError(text), ERR_CANNOT_OPEN) << attempt;
        const std::string message = text.c_str();
        EXPECT_NE(message.find("SensorSUW85xx::Open"), std::string::npos) << message;
        EXPECT_NE(message.find("SENSOR_SUW85xx cannot be opened, only SensorFinder functionality is supported."),
                  std::string::npos)
            << message;
        EXPECT_FALSE(sensor->IsSensorOpen());
        EXPECT_EQ(sensor->CmdHWDev(), nullptr);
    }
    EXPECT_EQ(capture.Count("Leave, returned ERR_CANNOT_OPEN"), 3);
}

TEST(SensorSUW85xx, SendsNoCommand)
{
    SensorPtr sensor = CreateScanner();
    ASSERT_NE(sensor, nullptr);
    struct Case {
        const char* location;
        std::function<ERR_CODE(ParamExchange&)> call;
    };
    XJBinaryBuffer command;
    const Case cases[] = {
        {"SensorSUW85xx::BuildCommand", [&](ParamExchange& p) { return sensor->BuildCommand(p, command); }},
        {"SensorSUW85xx::ReadAnswer", [&](ParamExchange& p) { return sensor->ReadAnswer(p); }},
        {"SensorSUW85xx::InterpretAnswer", [&](ParamExchange& p) { return sensor->InterpretAnswer(p); }},
    };
    for (const Case& c : cases) {
        ParamExchange params("Get_Info");
        EXPECT_EQ(c.call(params), ERR_FUNCTION_NOT_SUPPORTED) << c.location;
        XJStringA text;
        EXPECT_EQ(sensor->GetError(text), ERR_FUNCTION_NOT_SUPPORTED);
        EXPECT_NE(std::string(text.c_str())
                      .find(std::string(c.location) + ", This function is not supported for this sensor"),
                  std::string::npos)
            << text.c_str();
    }
    ParamExchange params;
    EXPECT_EQ(sensor->DetectSensor(params, false, nullptr), 0);
    EXPECT_EQ(sensor->DetectSensor(params, true, nullptr), 0);
    EXPECT_EQ(params.GetParameterCount(), 0) << "the scanner is taken as found without asking it";
}

TEST(SensorSUW85xx, PropertiesNameTheNetworkInterface)
{
    SensorPtr sensor = CreateScanner();
    ASSERT_NE(sensor, nullptr);
    ParamExchange params;
    EXPECT_EQ(sensor->GetSensorProperties(params), 0);
    EXPECT_EQ(TextParam(params, "CA_SupportedInterfaces"), "TCPIP");
    EXPECT_EQ(IntParam(params, "CA_SupportedInterfaceTCPIP"), 1);
    EXPECT_EQ(IntParam(params, "CA_SupportedInterfaceRS232"), 0);
    EXPECT_EQ(IntParam(params, "CA_SupportedInterfaceUSB"), 0);
    EXPECT_EQ(TextParam(params, "CA_SupportedBaudrates"), "");
    // The caller's own entries stay.
    ParamExchange given;
    given.SetParameter("CA_SupportedInterfaces", XJStringA("mine"), true);
    given.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(7), true);
    EXPECT_EQ(sensor->GetSensorProperties(given), 0);
    EXPECT_EQ(TextParam(given, "CA_SupportedInterfaces"), "mine");
    EXPECT_EQ(IntParam(given, "CA_SupportedInterfaceTCPIP"), 7);
}

TEST(SensorSUW85xx, BrowsingWithoutABrowser)
{
    SensorPtr sensor = CreateScanner();
    ASSERT_NE(sensor, nullptr);
    ParamExchange params;
    EXPECT_EQ(sensor->StartBrowseSensor(params, nullptr), 0);
    std::vector<ParamExchange> results;
    EXPECT_EQ(sensor->BrowseSensor(nullptr, results, 0), ERR_WRONG_PARAMETER);
    XJStringA text;
    sensor->GetError(text);
    EXPECT_NE(std::string(text.c_str()).find("No network browser given"), std::string::npos) << text.c_str();
}

TEST(SensorSUW85xx, BrowseStepWithoutAnswersFindsNothing)
{
    XJLogFileList logs;
    SensorPtr sensor = CreateScanner(&logs);
    ASSERT_NE(sensor, nullptr);
    UDPSensorBrowser browser(logs);
    browser.SetSensor(sensor.get());
    ParamExchange adapter;
    adapter.SetParameter("IP_AddressFamily", int32_t(2), true);
    adapter.SetParameter("IP_LocalIPAddress", XJStringA("127.0.0.1"), true);
    ASSERT_EQ(browser.Init(adapter), 0);
    std::vector<ParamExchange> results;
    for (int32 step = 0; step < 3; ++step) {
        EXPECT_EQ(sensor->BrowseSensor(&browser, results, step), 0);
    }
    EXPECT_TRUE(results.empty());
}

}  // namespace
