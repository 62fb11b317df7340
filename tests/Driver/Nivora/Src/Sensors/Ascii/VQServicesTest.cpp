// Service operations of the ASCII command set that need no sensor.
#include "VQTestSensor.h"

#include <gtest/gtest.h>

#include <string>

TEST(VQServices, ErrorValueText)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    ParamExchange params;
    EXPECT_EQ(sensor.ErrorValueText(params), ERR_NOERROR);
    ErrorMsg err;
    const std::string text = params.ExtractParameterStr("SA_SensorErrorValueText", err).c_str();
    const std::string head = "0: Unknown sensor error value\r\n-1: Scaling error RS422 interface underflow\r\n";
    const std::string tail = "-9: Peak is too wide\r\n-10: Laser is off\r\n";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.compare(text.size() - tail.size(), tail.size(), tail), 0) << text;
}

TEST(VQServices, InternalCommands)
{
    XJLogFileList logs;
    VQTestSensor sensor(logs, 56);
    ParamExchange params;
    params.SetParameter("S_Command", XJStringA("Get_OpenHTTPConnections"), true);
    EXPECT_EQ(sensor.CheckInternalCommand(params, XJStringA("Get_OpenHTTPConnections"), nullptr), ERR_NOERROR);
    ErrorMsg err;
    EXPECT_EQ(params.ExtractParameterInt("CA_OpenHTTPConnections", err), 0);

    params.SetParameter("S_Command", XJStringA("Stop_HTTP2SensorProxy"), true);
    EXPECT_EQ(sensor.CheckInternalCommand(params, XJStringA("Stop_HTTP2SensorProxy"), nullptr), ERR_NOERROR);

    // A command the sensor carries out goes on to be sent.
    params.SetParameter("S_Command", XJStringA("Set_Echo"), true);
    EXPECT_EQ(sensor.CheckInternalCommand(params, XJStringA("Set_Echo"), nullptr), ERR_SEND_CMD_TO_SENSOR);

    // The data socket exists only on TCP/IP; this sensor is not open.
    VQTestSensor confocal(logs, 26);
    params.SetParameter("S_Command", XJStringA("Open_DataSocket"), true);
    EXPECT_EQ(confocal.CheckInternalCommand(params, XJStringA("Open_DataSocket"), nullptr),
              ERR_INTERFACE_NOT_SUPPORTED);
    EXPECT_NE(std::string(confocal.m_SensorErrorMsg.GetText().c_str())
                  .find("Open_DataSocket only allowed at interface HW_TCPIP"),
              std::string::npos);
}
