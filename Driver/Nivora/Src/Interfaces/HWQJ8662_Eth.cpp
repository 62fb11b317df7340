#include "Src/Interfaces/HWQJ8662_Eth.h"

#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"

namespace {

// Created when the library loads, so it outlives every interface.
HWQJ8662_Eth::QJ8662_EthDrvManager& g_LoadTimeEthManager = HWQJ8662_Eth::QJ8662_EthDrvManager::Instance();

const char* const kEthSyncLostText =
    "Driver synchronization was lost because of sensor command. Call Clear_Buffer (SP_AllDevices= 1) for new "
    "synchronization.";

}  // namespace

// ---------------------------------------------------------------------------
// Driver manager

HWQJ8662_Eth::QJ8662_EthDrvManager& HWQJ8662_Eth::QJ8662_EthDrvManager::Instance()
{
    static QJ8662_EthDrvManager manager;
    return manager;
}

XJDrv* HWQJ8662_Eth::QJ8662_EthDrvManager::NewDriver(ParamExchange& params, XJLogFileList& logList)
{
    return NewDriverOf<QJ8662_EthDrv>(params, logList, "HWQJ8662_Eth::QJ8662_EthDrvManager::NewDriver",
                                      "Cannot create instance of QJ8662_Eth driver class!");
}

// ---------------------------------------------------------------------------

HWQJ8662_Eth::HWQJ8662_Eth(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWSharedDriver(owner, ownerLogs)
{
    (void)g_LoadTimeEthManager;
    QJ8662_EthDrvManager::Instance();
}

HWQJ8662_Eth::~HWQJ8662_Eth()
{
    HWQJ8662_Eth::Close();
}

void HWQJ8662_Eth::LogDeviceInformation()
{
    if (QJ8662_EthDrv* driver = GetDriver()) {
        const XJStringA info = driver->GetInfo();
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWQJ8662_Eth::LogDeviceInformation", "GetInfo= %s", info.c_str());
    }
}

int HWQJ8662_Eth::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    QJ8662_EthDrv* driver = GetDriver();
    if (driver && HasChannel()) {
        driver->ClearData(m_ChannelNumber);
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

int HWQJ8662_Eth::CheckHWErrorAsync(ErrorMsg& out)
{
    static const char* const kLocation = "HWQJ8662_Eth::CheckHWErrorAsync";
    const int base = HWInterface::CheckHWErrorAsync(out);
    if (base != 0) {
        return base;
    }
    QJ8662_EthDrv* driver = GetDriver();
    if (!driver || !HasChannel()) {
        return 0;
    }
    int32 lostFrames = 0;
    int32 syncErrors = 0;
    int32 repeatedFrames = 0;
    driver->GetAsyncError(m_ChannelNumber, lostFrames, syncErrors, &repeatedFrames);
    XJStringA text;
    int32 code = 0;
    auto part = [&](int32 partCode, const char* format, int32 count) {
        text.FormatAppend(format, text.IsEmpty() ? "" : "\r\n", count);
        code = partCode;
    };
    if (lostFrames != 0) {
        part(ERR_OVERFLOW, "%sQJ8662_ETH packet counter mismatch! %d frames lost.", lostFrames);
    }
    if (syncErrors != 0) {
        part(ERR_HW_COMMUNICATION,
             "%sQJ8662_ETH had channel synchronization error! %d bytes could not be assigned to a channel.",
             syncErrors);
    }
    if (repeatedFrames != 0) {
        // Repeated frames are values that were never measured: they are
        // marked, as a warning unless an error applies.
        const int32 errorCode = code;
        part(ERR_WARNING, "%sQJ8662_ETH repeated %d frames of this channel to keep the driver synchronization!",
             repeatedFrames);
        if (errorCode != 0) {
            code = errorCode;
        }
    }
    if (text.IsEmpty()) {
        return 0;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "QJ8662_EthDrv::GetAsyncError returned error: %s", text.c_str());
    out.SetError(code, kLocation, text);
    return code;
}

int HWQJ8662_Eth::OpenInterface(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWQJ8662_Eth::OpenInterface";
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    m_OwnerType = m_Owner ? m_Owner->SensorType() : 0;

    // Everything is read before anything changes: a refused open leaves
    // the interface and the adapter as they were.
    XJStringA remoteAddr;
    int32_t channel = kNoChannel;
    int32_t priority = kDefaultThreadPriority;
    bool keepChannelMode = false;
    bool showTimeouts = false;
    double connectTimeout = -1.0;
    int32_t syncMaster = -1;
    // The adapter's command port (its own, 10001, unless given: a simulated
    // adapter on loopback).
    int32_t remotePort = -1;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_RemoteAddr", remoteAddr, m_HWErrorMsgMain, true));
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_RemotePort", remotePort, 0, 65535, m_HWErrorMsgMain, false));
    if (IsAdapterOwner()) {
        CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_ChannelNumber", channel, -1, 8, m_HWErrorMsgMain, true));
    } else {
        CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_ChannelNumber", channel, 0, 7, m_HWErrorMsgMain, true));
    }
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("CP_ThreadPriority", priority, -15, 15, m_HWErrorMsgMain, false);
                         keepChannelMode = paramIn.ExtractParameterBool("IP_KeepChannelMode", false, m_HWErrorMsgMain));
    if (paramIn.FindParameter("IP_ConnectTimeout", ParamExchange::INT32)) {
        int32_t timeout = -1;
        CHECK_HARDWARE_ERROR(
            paramIn.ExtractParameter("IP_ConnectTimeout", timeout, -1, 100000, m_HWErrorMsgMain, false));
        connectTimeout = double(timeout);
    } else {
        CHECK_HARDWARE_ERROR(
            paramIn.ExtractParameter("IP_ConnectTimeout", connectTimeout, -1.0, 100000.0, m_HWErrorMsgMain, false));
    }
    if (IsAdapterOwner()) {
        CHECK_HARDWARE_ERROR(showTimeouts = paramIn.ExtractParameterBool("CP_ShowTimeouts", false, m_HWErrorMsgMain));
    }
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_SyncMasterChannel", syncMaster, -1, 8, m_HWErrorMsgMain, false));
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation,
          "IP_RemoteAddr= %s, IP_ConnectTimeout= %.3f, IP_ChannelNumber= %d, CP_ThreadPriority= %d, "
          "IP_KeepChannelMode= %s",
          remoteAddr.c_str(), connectTimeout, channel, priority, BoolToText(keepChannelMode));

    XJStringA deviceName;
    deviceName.Format("QJ8662_ETH::%s", remoteAddr.c_str());
    if (remotePort >= 0) {
        deviceName.FormatAppend(":%d", int(remotePort));
    }
    ParamExchange driverParams;
    driverParams.SetParameter("CP_DeviceName", deviceName, true);
    driverParams.SetParameter("CP_RemoteAddr", remoteAddr, true);
    if (remotePort >= 0) {
        driverParams.SetParameter("CP_RemotePort", remotePort, true);
    }
    driverParams.SetParameter("CP_ChannelNumber", channel, true);
    if (connectTimeout >= 0.0) {
        driverParams.SetParameter("CP_ConnectTimeout", connectTimeout, true);
    }
    {
        QJ8662_EthDrvManager& manager = QJ8662_EthDrvManager::Instance();
        // The manager's error is taken while its lock is held, so that two
        // interfaces opening at once do not mix their errors.
        XJAutoLock managerLock(manager.m_Lock);
        XJDrv* shared = manager.UseDriver(driverParams, GetLogList(), m_Owner, priority);
        QJ8662_EthDrv* driver = dynamic_cast<QJ8662_EthDrv*>(shared);
        if (!XJDrv::IsValid(driver) || !driver->HasAdapter()) {
            if (shared) {
                manager.ReleaseDriver(shared, channel, GetLogList(), m_Owner);
            }
            m_HWErrorMsgMain.Move(manager.m_ErrorMsg);
            if (!m_HWErrorMsgMain.HasError()) {
                m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, "QJ8662_ETH driver could not be opened!");
            }
            CHECK_HARDWARE_ERROR_TEXT("m_DrvManager.UseDriver (...)");
        }
        m_Driver.store(driver);
    }
    m_RemoteAddr = remoteAddr;
    m_ChannelNumber = channel;

    bool adapterChannelSet = false;
    const int result = StartChannel(paramIn, keepChannelMode, showTimeouts, syncMaster, adapterChannelSet);
    if (result != 0) {
        DetachDriver(adapterChannelSet);
    }
    return result;
}

int HWQJ8662_Eth::StartChannel(ParamExchange& paramIn, bool keepChannelMode, bool showTimeouts, int32 syncMaster,
                               bool& adapterChannelSet)
{
    static const char* const kLocation = "HWQJ8662_Eth::OpenInterface";
    QJ8662_EthDrv* driver = GetDriver();
    if (IsAdapterOwner()) {
        if (IsAdapterChannel()) {
            driver->SetupChannel(m_ChannelNumber, QJ8662_EthDrv::kModeEncoder);
        } else if (m_ChannelNumber == QJ8662_EthDrv::kInputChannel) {
            driver->SetupChannel(m_ChannelNumber, QJ8662_EthDrv::kModeInput);
        }
        if (showTimeouts) {
            ParamExchange command(XJStringA("Use_Defaults"));
            command.SetParameter("CP_ShowTimeouts", int32_t(1), true);
            driver->QJ8662_EthCmd(command);
        }
    } else {
        driver->SetupChannel(m_ChannelNumber, QJ8662_EthDrv::kModeSensor);
    }
    if (HasChannel() && !driver->CheckChannelMode(m_ChannelNumber, keepChannelMode)) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                  "IP_KeepChannelMode is set and channel mode does not match");
        CHECK_HARDWARE_ERROR_TEXT("m_Driver->CheckChannelMode (...)");
    }
    CHECK_HARDWARE_ERROR(SetupSyncMaster(m_ChannelNumber, syncMaster));
    CHECK_HARDWARE_ERROR(HWInterface::OpenInterface(paramIn));
    if (IsAdapterChannel()) {
        CHECK_HARDWARE_ERROR(CtrlDAQChannel());
        adapterChannelSet = true;
    }
    return ClearBuffers(true, true);
}

int HWQJ8662_Eth::CtrlDAQChannel()
{
    QJ8662_EthDrv* driver = GetDriver();
    if (!driver || !IsAdapterChannel()) {
        return VerifyNoHWError();
    }
    {
        XJAutoLock registerLock(driver->m_PortLock);
        driver->CtrlDAQ(m_ChannelNumber);
        if (driver->m_ErrorMsg.HasError()) {
            m_HWErrorMsgMain.Move(driver->m_ErrorMsg);
        }
    }
    return VerifyNoHWError();
}

void HWQJ8662_Eth::DetachDriver(bool resetAdapterChannel)
{
    QJ8662_EthDrv* driver = GetDriver();
    if (!driver) {
        m_IsOpen.store(false);
        return;
    }
    if (HasChannel()) {
        driver->SetupChannel(m_ChannelNumber, QJ8662_EthDrv::kModeUnused);
        if (resetAdapterChannel && IsAdapterChannel()) {
            // The open's error stays the one reported.
            ErrorMsgNoError discard;
            XJAutoLock registerLock(driver->m_PortLock);
            driver->CtrlDAQ(m_ChannelNumber);
            discard.Move(driver->m_ErrorMsg);
        }
    }
    QJ8662_EthDrvManager& manager = QJ8662_EthDrvManager::Instance();
    {
        XJAutoLock managerLock(manager.m_Lock);
        // Forgotten before the release: the last user's release deletes it.
        m_Driver.store(nullptr);
        manager.ReleaseDriver(driver, m_ChannelNumber, GetLogList(), m_Owner);
    }
    m_IsOpen.store(false);
}

int HWQJ8662_Eth::Close()
{
    static const char* const kLocation = "HWQJ8662_Eth::Close";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_RemoteAddr= %s, m_ChannelNumber= %d", this,
          m_RemoteAddr.c_str(), m_ChannelNumber);
    QJ8662_EthDrv* driver = GetDriver();
    if (driver) {
        if (HasChannel()) {
            driver->SetupChannel(m_ChannelNumber, QJ8662_EthDrv::kModeUnused);
            // The adapter channel goes back to mode 0; a refusal is this
            // close's error.
            CtrlDAQChannel();
        }
        QJ8662_EthDrvManager& manager = QJ8662_EthDrvManager::Instance();
        XJAutoLock managerLock(manager.m_Lock);
        m_Driver.store(nullptr);
        manager.ReleaseDriver(driver, m_ChannelNumber, GetLogList(), m_Owner);
    }
    return HWInterface::Close();
}

bool HWQJ8662_Eth::ParametersChanged(ParamExchange& params)
{
    QJ8662_EthDrv* driver = GetDriver();
    if (!IsAdapterOwner() && driver && IsAdapterChannel()) {
        const ParamExchange::Entry* baud = params.FindParameter("IP_Baudrate", ParamExchange::INT32);
        if (baud && baud->GetInt() != driver->GetBaudrate(m_ChannelNumber)) {
            return true;
        }
    }
    return HWInterface::ParametersChanged(params);
}

int HWQJ8662_Eth::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8662_Eth::ApplyHWParams";
    QJ8662_EthDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    params.SetParameter("IO_RemoteAddr", m_RemoteAddr, true);
    params.SetParameter("IO_ChannelNumber", int32_t(m_ChannelNumber), true);
    if (!IsAdapterOwner()) {
        params.SetParameter("IO_Baudrate", int32_t(driver->GetBaudrate(m_ChannelNumber)), true);
        int32_t baudrate = 0;
        bool hasBaudrate = false;
        CHECK_HARDWARE_ERROR(
            hasBaudrate = params.ExtractParameter("IP_Baudrate", baudrate, 9600, 80000000, m_HWErrorMsgMain, false));
        if (hasBaudrate) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, baudrate= %d", baudrate);
            {
                XJAutoLock registerLock(driver->m_PortLock);
                if (!driver->SetBaudrate(m_ChannelNumber, baudrate)) {
                    m_HWErrorMsgMain.Move(driver->m_ErrorMsg);
                }
            }
            CHECK_HARDWARE_ERROR_TEXT("m_Driver->SetBaudrate (m_ChannelNumber, baudrate)");
        }
    }
    return HWInterface::ApplyHWParams(params);
}

int HWQJ8662_Eth::CommandFailed(const char* location)
{
    QJ8662_EthDrv* driver = GetDriver();
    if (driver) {
        driver->CheckError(m_HWErrorMsgMain);
    }
    if (m_HWErrorMsgMain.GetErrorCode() == 0) {
        // The adapter's text may have gone to the read thread already; the
        // failure must not read as success.
        m_HWErrorMsgMain.Clear();
        m_HWErrorMsgMain.SetError(ERR_SEND_CMD_TO_SENSOR, location, "EthAdapterQJ8662::SensorCommand failed");
    }
    const int code = VerifyNoHWError();
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, location, "Leave, returned %d", code);
    return code;
}

int HWQJ8662_Eth::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8662_Eth::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    QJ8662_EthDrv* driver = GetDriver();
    if (!IsOpen() || !driver) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    XJStringA command;
    CHECK_HARDWARE_ERROR(command = params.ExtractParameterStr("S_Command", XJStringA(), m_HWErrorMsgMain));

    if (!IsAdapterOwner()) {
        XJBinaryBuffer bytes;
        CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", bytes, m_HWErrorMsgMain, true));
        // The answer bypasses synchronisation until ReadAnswerDone.
        driver->SetSyncBypass(m_ChannelNumber, true);
        // Held up to the error check, so that the read thread cannot take
        // the adapter's error text in between.
        XJAutoLock registerLock(driver->m_PortLock);
        if (driver->TunnelCmd(m_ChannelNumber, bytes)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
            return VerifyNoHWError();
        }
        // Nothing went out, so no answer is awaited.
        driver->SetSyncBypass(m_ChannelNumber, false);
        return CommandFailed(kLocation);
    }

    if (command == "Set_SyncMaster") {
        int32_t sensorChannel = 0;
        int32_t syncMasterChannel = -1;
        CHECK_HARDWARE_ERROR(
            params.ExtractParameter("SP_SensorChannel", sensorChannel, 0, 7, m_HWErrorMsgMain, true);
            params.ExtractParameter("SP_SyncMasterChannel", syncMasterChannel, -1, 8, m_HWErrorMsgMain, true));
        CHECK_HARDWARE_ERROR(SetupSyncMaster(sensorChannel, syncMasterChannel));
        params.SetParameter("SA_CompleteAnswer", XJStringA(), true);
        return VerifyNoHWError();
    }

    XJAutoLock registerLock(driver->m_PortLock);
    if (driver->QJ8662_EthCmd(params)) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
        return VerifyNoHWError();
    }
    return CommandFailed(kLocation);
}

int HWQJ8662_Eth::ReadAnswerDone()
{
    static const char* const kLocation = "HWQJ8662_Eth::ReadAnswerDone";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    QJ8662_EthDrv* driver = GetDriver();
    const bool sensorOwner = driver && !IsAdapterOwner() && IsAdapterChannel();
    // The command is over also when it failed: the channel goes back to its
    // group before the error returns.
    if (sensorOwner) {
        driver->SetSyncBypass(m_ChannelNumber, false);
    }
    CHECK_HARDWARE_ERROR_TEXT("ReadAnswerDone");
    if (sensorOwner && driver->IsSynchronized(m_ChannelNumber)) {
        m_HWErrorMsgAsync.SetError(ERR_WARNING, kLocation, kEthSyncLostText);
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned ERR_WARNING");
        return ERR_WARNING;
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8662_Eth::GetBaudrate() const
{
    QJ8662_EthDrv* driver = GetDriver();
    if (!IsOpen() || !driver || !IsAdapterChannel()) {
        return 0;
    }
    return driver->GetBaudrate(m_ChannelNumber);
}

double HWQJ8662_Eth::GetSynchronizedDatarate() const
{
    QJ8662_EthDrv* driver = GetDriver();
    if (!IsOpen() || !driver || !HasChannel()) {
        return -1.0;
    }
    if (IsAdapterOwner()) {
        return driver->GetDatarateOfLatchSrc(m_ChannelNumber);
    }
    return driver->GetSyncMasterDatarate(m_ChannelNumber);
}

void HWQJ8662_Eth::SetDatarate(double datarate)
{
    QJ8662_EthDrv* driver = GetDriver();
    if (IsOpen() && driver && HasChannel()) {
        driver->SetDatarate(m_ChannelNumber, datarate);
    }
}

int HWQJ8662_Eth::DriverSyncPossible(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8662_Eth::DriverSyncPossible";
    if (syncMasterChannel != -1) {
        CheckSyncPair(kLocation, sensorChannel, syncMasterChannel, sensorChannel <= 7);
    }
    return VerifyNoHWError();
}

int HWQJ8662_Eth::SetupSyncMaster(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8662_Eth::SetupSyncMaster";
    CHECK_HARDWARE_ERROR(DriverSyncPossible(sensorChannel, syncMasterChannel));
    return ApplySyncMaster(kLocation, sensorChannel, syncMasterChannel);
}
