#include "Src/Interfaces/HWRS232.h"

#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

namespace {

// Created when the library loads, so it outlives every interface.
HWRS232::RS232DrvManager& g_LoadTimeRS232Manager = HWRS232::RS232DrvManager::Instance();

XJStringA EventCharText(char c)
{
    XJStringA text;
    if (c != 0) {
        text += c;
    }
    return text;
}

}  // namespace

HWRS232::RS232DrvManager& HWRS232::RS232DrvManager::Instance()
{
    static RS232DrvManager manager;
    return manager;
}

XJDrv* HWRS232::RS232DrvManager::NewDriver(ParamExchange& params, XJLogFileList& logList)
{
    return NewDriverOf<RS232Drv>(params, logList, "HWRS232::RS232DrvManager::NewDriver",
                                 "Cannot create instance of RS232 driver class!");
}

HWRS232::HWRS232(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWSharedDriver(owner, ownerLogs)
{
    (void)g_LoadTimeRS232Manager;
    RS232DrvManager::Instance();
}

HWRS232::~HWRS232()
{
    HWRS232::Close();
}

void HWRS232::LockCommandChannel(bool lock)
{
    if (!XJDrv::IsValid(m_Driver)) {
        return;
    }
    if (lock) {
        GetDriver()->m_CommandLock.Enter();
        ++m_CommandLockDepth;
    } else if (m_CommandLockDepth > 0) {
        --m_CommandLockDepth;
        GetDriver()->m_CommandLock.Leave();
    }
}

void HWRS232::ReleaseCommandLocks()
{
    while (m_CommandLockDepth > 0 && m_Driver) {
        --m_CommandLockDepth;
        GetDriver()->m_CommandLock.Leave();
    }
    m_CommandLockDepth = 0;
}

bool HWRS232::CtrlDAQ(bool timerActive, bool threadActive)
{
    if (!threadActive) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWRS232::CtrlDAQ", "this= %lpPtr, change threadActive: false->true", this);
    }
    return HWInterface::CtrlDAQ(timerActive, true);
}

int HWRS232::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWRS232::OpenInterface";
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    XJStringA port;
    int32_t priority = 0;
    int32_t address = kNoSensorAddress;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_Port", port, m_HWErrorMsgMain, true);
                         paramIn.ExtractParameter("CP_ThreadPriority", priority, -15, 15, m_HWErrorMsgMain, false);
                         paramIn.ExtractParameter("IP_SensorAddress", address, m_HWErrorMsgMain, false));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_Port= %s, IP_SensorAddress= %d, CP_ThreadPriority= %d",
          port.c_str(), address, priority);

    XJStringA deviceName;
    deviceName.Format("RS232::%s", port.c_str());
    ParamExchange driverParams;
    driverParams.SetParameter("CP_DeviceName", deviceName, true);
    driverParams.SetParameter("CP_Port", port, true);
    driverParams.SetParameter("CP_ChannelNumber", int32_t(address), true);
    // A search's abort ends the pause before a second open attempt.
    driverParams.SetParameter("CP_AbortEvent", ptr_t(GetAbortEvent()), true);

    RS232DrvManager& manager = RS232DrvManager::Instance();
    {
        XJAutoLock lock(manager.m_Lock);
        RS232Drv* serial = UseOpenDriver(
            manager, driverParams, priority, address, [](RS232Drv& d) { return d.IsPortOpen(); }, kLocation,
            "No serial driver for the port");
        if (!serial) {
            return VerifyNoHWError();
        }
        m_Driver = serial;
    }
    m_SensorAddress = address;
    return HWInterface::OpenInterface(paramIn);
}

XJStringA HWRS232::CurrentEventChar() const
{
    RS232Drv* driver = GetDriver();
    return EventCharText(driver ? driver->GetEventChar() : char(0));
}

int HWRS232::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWRS232::ApplyHWParams";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    RS232Drv& drv = *GetDriver();
    const int baudrate = drv.GetBaudrate();
    const int stopBits = drv.GetStopBits();
    const int parity = drv.GetParity();
    const int byteSize = drv.GetByteSize();
    const double readTimeout = drv.GetReadTimeout();
    const int toggleDTR = drv.GetToggleDTR();
    const bool masterSlave = drv.IsMasterSlave();
    const XJStringA eventChar = CurrentEventChar();
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "Enter, this= %lpPtr, current sensorAddress= %d, current baudrate= %d, current stopbits= %d, current "
          "parity= %d, current byteSize= %d, current readTimeout= %.3f, current masterSlave= %s, current eventChar= "
          "%s, current toggleDTR= %d",
          this, m_SensorAddress, baudrate, stopBits, parity, byteSize, readTimeout, BoolToText(masterSlave),
          eventChar.c_str(), toggleDTR);
    params.SetParameter("IO_Baudrate", int32_t(baudrate), true);
    params.SetParameter("IO_Stopbits", int32_t(stopBits), true);
    params.SetParameter("IO_Parity", int32_t(parity), true);
    params.SetParameter("IO_ByteSize", int32_t(byteSize), true);
    params.SetParameter("IO_SensorAddress", int32_t(m_SensorAddress), true);
    params.SetParameter("IO_ReadTimeout", readTimeout, true);
    params.SetParameter("IO_EnableToggleDTR", int32_t(toggleDTR), true);
    params.SetParameter("IO_MasterSlave", int32_t(masterSlave ? 1 : 0), true);
    params.SetParameter("IO_EventChar", eventChar, true);

    int32_t newRealBaud = baudrate;
    int32_t newStopBits = stopBits;
    int32_t newParity = parity;
    int32_t newByteSize = byteSize;
    int32_t newAddress = m_SensorAddress;
    double newReadTimeout = readTimeout;
    int32_t newToggleDTR = toggleDTR;
    bool newMasterSlave = masterSlave;
    XJStringA newEventChar = eventChar;
    bool realBaudFound = false;
    // Everything is read before anything changes: a refused call changes nothing.
    realBaudFound = params.ExtractParameter("IP_RealSensorBaudrate", newRealBaud, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_Stopbits", newStopBits, 0, 255, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_Parity", newParity, 0, 255, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_ByteSize", newByteSize, 0, 255, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_SensorAddress", newAddress, m_HWErrorMsgMain, false);
    if (params.FindParameter("IP_ReadTimeout", ParamExchange::INT32)) {
        int32_t t = 0;
        if (params.ExtractParameter("IP_ReadTimeout", t, m_HWErrorMsgMain, false)) {
            newReadTimeout = double(t);
        }
    } else {
        params.ExtractParameter("IP_ReadTimeout", newReadTimeout, -2147483648.0, 2147483647.0, m_HWErrorMsgMain, false);
    }
    params.ExtractParameter("IP_EnableToggleDTR", newToggleDTR, 0, 2, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_MasterSlave", newMasterSlave, m_HWErrorMsgMain, false);
    params.ExtractParameter("IP_EventChar", newEventChar, m_HWErrorMsgMain, false);
    if (newEventChar.GetLength() > 1) {
        XJStringA text;
        text.Format("Parameter 'IP_EventChar' (%s) must be a single character!", newEventChar.c_str());
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, text);
    }
    CHECK_HARDWARE_ERROR_TEXT("params.ExtractParameter (IP_...)");
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "IP_RealSensorBaudrate= %s, IP_Stopbits= %d, IP_Parity= %d, IP_ByteSize= %d, IP_SensorAddress= %d, "
          "IP_ReadTimeout= %.3f, IP_EnableToggleDTR= %d, IP_MasterSlave= %s, IP_EventChar= %s",
          BoolToText(realBaudFound), newStopBits, newParity, newByteSize, newAddress, newReadTimeout, newToggleDTR,
          BoolToText(newMasterSlave), newEventChar.c_str());

    const char* eventCharArg = newEventChar.IsEmpty() ? nullptr : newEventChar.c_str();
    bool applied = false;
    if (realBaudFound) {
        applied = drv.SetInterfaceParameters(newRealBaud, uint8(newByteSize), uint8(newParity), uint8(newStopBits),
                                             newReadTimeout, newToggleDTR, newMasterSlave, eventCharArg);
        if (!applied) {
            // The refusal and whatever it caused on the line are of no interest.
            ErrorMsgNoError discard;
            drv.CheckError(discard);
            discard.Move(drv.SettingsError());
        }
    }
    if (!applied) {
        int32_t newBaud = drv.GetBaudrate();
        CHECK_HARDWARE_ERROR(params.ExtractParameter("IP_Baudrate", newBaud, m_HWErrorMsgMain, false));
        if (!drv.SetInterfaceParameters(newBaud, uint8(newByteSize), uint8(newParity), uint8(newStopBits),
                                        newReadTimeout, newToggleDTR, newMasterSlave, eventCharArg)) {
            m_HWErrorMsgMain.Move(drv.SettingsError());
            if (!m_HWErrorMsgMain.HasError()) {
                m_HWErrorMsgMain.SetError(ERR_APPLYING_PARAMS, kLocation, "SetInterfaceParameters failed");
            }
            CHECK_HARDWARE_ERROR_TEXT("m_Driver->SetInterfaceParameters (...)");
        }
    }
    if (newAddress != m_SensorAddress) {
        RS232DrvManager::Instance().SetUserValue(m_Driver, newAddress, m_Owner);
        m_SensorAddress = newAddress;
    }
    return HWInterface::ApplyHWParams(params);
}

bool HWRS232::ParametersChanged(ParamExchange& params)
{
    if (IsOpen()) {
        RS232Drv& drv = *GetDriver();
        const ParamExchange::Entry* e = params.FindParameter("IP_RealSensorBaudrate", ParamExchange::INT32);
        if (!e) {
            e = params.FindParameter("IP_Baudrate", ParamExchange::INT32);
        }
        if (e && e->GetInt() != drv.GetBaudrate()) {
            return true;
        }
        struct IntParam {
            const char* name;
            int32 current;
        };
        const IntParam ints[] = {
            {"IP_Stopbits", drv.GetStopBits()},         {"IP_Parity", drv.GetParity()},
            {"IP_ByteSize", drv.GetByteSize()},         {"IP_SensorAddress", m_SensorAddress},
            {"IP_EnableToggleDTR", drv.GetToggleDTR()}, {"IP_MasterSlave", drv.IsMasterSlave() ? 1 : 0},
        };
        for (const IntParam& p : ints) {
            e = params.FindParameter(p.name, ParamExchange::INT32);
            if (e && e->GetInt() != p.current) {
                return true;
            }
        }
        const double readTimeout = drv.GetReadTimeout();
        if ((e = params.FindParameter("IP_ReadTimeout", ParamExchange::INT32)) && double(e->GetInt()) != readTimeout) {
            return true;
        }
        if ((e = params.FindParameter("IP_ReadTimeout", ParamExchange::DOUBLE)) && e->GetDouble() != readTimeout) {
            return true;
        }
        e = params.FindParameter("IP_EventChar", ParamExchange::STRING);
        if (e && !(e->m_StringValue == CurrentEventChar())) {
            return true;
        }
    }
    return HWInterface::ParametersChanged(params);
}

int HWRS232::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWRS232::PrepareSending";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    bool clearSend = false;
    bool clearReceive = true;
    CHECK_HARDWARE_ERROR(clearSend = params.ExtractParameterBool("IP_ClearSendBuffer", false, m_HWErrorMsgMain);
                         clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", true, m_HWErrorMsgMain));
    if (!GetDriver()->ClearBuffers(clearSend, clearReceive)) {
        m_HWErrorMsgMain.Move(GetDriver()->m_ErrorMsg);
        return VerifyNoHWError();
    }
    return HWInterface::PrepareSending(params);
}

int HWRS232::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWRS232::ClearBuffers";
    if (clearHWDevice) {
        if (!IsOpen()) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
            return VerifyNoHWError();
        }
        if (!GetDriver()->ClearBuffers(false, true)) {
            m_HWErrorMsgMain.Move(GetDriver()->m_ErrorMsg);
            return VerifyNoHWError();
        }
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

bool HWRS232::BeginSending()
{
    static const char* const kLocation = "HWRS232::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return false;
    }
    return true;
}

int HWRS232::SendCmdToSensor(ParamExchange& params)
{
    if (!BeginSending()) {
        return VerifyNoHWError();
    }
    XJBinaryBuffer command;
    bool hide = false;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain));
    return WriteCommandBytes(reinterpret_cast<const uint8*>(command.c_str()), command.GetLength(), hide);
}

int HWRS232::SendBytesToSensor(const uint8* bytes, int count, bool hide)
{
    return BeginSending() ? WriteCommandBytes(bytes, count, hide) : VerifyNoHWError();
}

int HWRS232::WriteCommandBytes(const uint8* bytes, int total, bool hide)
{
    static const char* const kLocation = "HWRS232::SendCmdToSensor";
    if (!hide) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, bytes);
    }
    const int piece = GetMaxPacketSize() > 0 ? GetMaxPacketSize() : total;
    for (int pos = 0; pos < total; pos += piece) {
        const int len = total - pos < piece ? total - pos : piece;
        if (!hide && len < total) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "WriteFile <h>", len, bytes + pos);
        }
        if (!GetDriver()->WriteCmd(bytes + pos, len, hide)) {
            m_HWErrorMsgMain.Move(GetDriver()->m_ErrorMsg);
            if (!m_HWErrorMsgMain.HasError()) {
                m_HWErrorMsgMain.SetError(ERR_SEND_CMD_TO_SENSOR, kLocation, "WriteCmd failed");
            }
            return VerifyNoHWError();
        }
        if (GetPacketDelay() > 0) {
            SleepMs(GetPacketDelay());
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

void HWRS232::AnswerReceived()
{
    static const char* const kLocation = "HWRS232::AnswerReceived";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (XJDrv::IsValid(m_Driver) && !GetDriver()->WaitSlaveDataEvent().Reset()) {
        GetDriver()->WaitSlaveDataEvent().StoreLastError();
        XJStringA text;
        text.Format("m_WaitSlaveDataEvent.Reset failed: %d", int(GetDriver()->WaitSlaveDataEvent().GetLastError()));
        GetDriver()->AsyncError().SetError(ERR_HW_COMMUNICATION, kLocation, text);
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    VerifyNoHWError();
}

int HWRS232::Close()
{
    static const char* const kLocation = "HWRS232::Close";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (m_Driver) {
        ReleaseCommandLocks();
        RS232DrvManager::Instance().ReleaseDriver(m_Driver, m_SensorAddress, *m_HWLogs, m_Owner);
        m_Driver = nullptr;
    }
    return HWInterface::Close();
}

int HWRS232::GetBaudrate() const
{
    RS232Drv* driver = GetDriver();
    return IsOpen() && XJDrv::IsValid(driver) ? driver->GetBaudrate() : 0;
}

int HWRS232::GetBitsPerCharacter() const
{
    RS232Drv* driver = GetDriver();
    if (!IsOpen() || !XJDrv::IsValid(driver)) {
        return 0;
    }
    // 1.5 stop bits count as 2, so that time estimates are never too short.
    const int stopBits = driver->GetStopBits() == Platform::kOneStopBit ? 1 : 2;
    return 1 + stopBits + driver->GetByteSize() + (driver->GetParity() != Platform::kNoParity ? 1 : 0);
}
