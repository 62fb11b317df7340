#include "TestSensor.h"

#include "Src/Interfaces/HWInterface.h"

#include <algorithm>

namespace {

const int32 kByteSizes[] = {8};
const int32 kParities[] = {0};
const int32 kStopbits[] = {0};
const int32 kAddresses[] = {2147483647};

}  // namespace

TestSensor::TestSensor(XJLogFileList& parentLogs, int32 type) : ZKSensor(parentLogs), m_Type(type) {}

TestSensor::~TestSensor()
{
    // Closed here, so that no reader thread calls into a half-destroyed object.
    if (m_CloseInDestructor) {
        TestSensor::Close();
    }
}

void TestSensor::SetSerialLists(const std::vector<int32>& baudrates)
{
    m_Lists[SERIAL_BAUDRATES] = baudrates;
    SetSerialDefaults(SERIAL_BAUDRATES, m_Lists[SERIAL_BAUDRATES].data(), int32(baudrates.size()));
    SetSerialDefaults(SERIAL_BYTESIZES, kByteSizes, 1);
    SetSerialDefaults(SERIAL_PARITIES, kParities, 1);
    SetSerialDefaults(SERIAL_STOPBITS, kStopbits, 1);
    SetSerialDefaults(SERIAL_SENSORADDRESSES, kAddresses, 1);
}

bool TestSensor::IsInterfaceSupported(int32 interfaceType)
{
    const int32 kind = interfaceType == 0 ? m_InterfaceType : interfaceType;
    return std::find(m_Accepted.begin(), m_Accepted.end(), kind) != m_Accepted.end();
}

HWInterface* TestSensor::DataHWDev()
{
    return m_hwIf[m_NumHWDev > 1 ? 1 : 0].load();
}

ERR_CODE TestSensor::FailIfAsked(const char* step)
{
    if (m_FailStep == step) {
        XJStringA location;
        location.Format("TestSensor::%s", step);
        return m_SensorErrorMsg.SetError(ERR_FUNCTION_NOT_SUPPORTED, location.c_str(), "refused by the test");
    }
    return VerifyNoSensorError();
}

ERR_CODE TestSensor::InitAtOpen(ParamExchange& params, double* timeout)
{
    m_InitAtOpenCalls.fetch_add(1);
    const ERR_CODE base = ZKSensor::InitAtOpen(params, timeout);
    return base != 0 ? base : FailIfAsked("InitAtOpen");
}

ERR_CODE TestSensor::InitAfterOpen(ParamExchange& params, double* timeout)
{
    const ERR_CODE base = ZKSensor::InitAfterOpen(params, timeout);
    if (m_OnInitAfterOpen) {
        m_OnInitAfterOpen();
    }
    return base != 0 ? base : FailIfAsked("InitAfterOpen");
}

ERR_CODE TestSensor::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* timeout)
{
    m_SetupModes.push_back(mode);
    answer.Format("setup %d", int(mode));
    const ERR_CODE base = ZKSensor::AutomaticSetup(params, mode, answer, timeout);
    return base != 0 ? base : FailIfAsked("AutomaticSetup");
}

ERR_CODE TestSensor::DetectSensor(ParamExchange& params, bool findSimilarSensors, double* timeout)
{
    static const char* const kLocation = "TestSensor::DetectSensor";
    HWInterface* cmd = CmdHWDev();
    if (!cmd) {
        return m_SensorErrorMsg.SetError(ERR_NOT_OPEN, kLocation, "");
    }
    // Bytes that arrive now are the answer, not measurement data.
    m_SensorCommandDepth.fetch_add(1);
    cmd->LockCommandChannel(true);
    ParamExchange send;
    send.SetParameter("SP_CmdStr", XJStringA("ID?\r\n"), true);
    send.SetParameter("IP_ClearTimestamp", int32_t(0), true);
    int result = cmd->PrepareSending(send);
    if (result == 0) {
        result = cmd->SendCmdToSensor(send);
    }
    int32 lineEnd = 0;
    double rest = timeout ? *timeout : 2000.0;
    if (result == 0) {
        result = cmd->WaitForData(XJBinaryBuffer("\r\n", 2), &rest, &lineEnd, false, false, false);
    }
    std::string name;
    if (result == 0) {
        std::string line(size_t(lineEnd + 2), '\0');
        int read = 0;
        result = cmd->ReadData(&line[0], lineEnd + 2, &read, nullptr, false);
        name = line.substr(0, size_t(lineEnd));
    }
    cmd->AnswerReceived();
    cmd->LockCommandChannel(false);
    m_SensorCommandDepth.fetch_sub(1);
    if (timeout) {
        *timeout = rest;
    }
    if (result != 0) {
        if (cmd->m_HWErrorMsgMain.HasError()) {
            return cmd->TakeHWError(m_SensorErrorMsg);
        }
        return m_SensorErrorMsg.SetError(ERR_TIMEOUT_READING_FROM_SENSOR, kLocation, "No answer to 'ID?'");
    }
    m_DetectedName = name;
    return HandleDetectedDevice(params, XJStringA(name.c_str()), findSimilarSensors, name == kDefaultName);
}

ERR_CODE TestSensor::Close()
{
    m_CloseCalls.fetch_add(1);
    return ZKSensor::Close();
}
