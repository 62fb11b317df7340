#include "Src/Interfaces/HWQJ8669.h"

#include "Base/NVLTimer.h"
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Created when the library loads, so it outlives every interface.
HWQJ8669::QJ8669DrvManager& g_LoadTimeQJ8669Manager = HWQJ8669::QJ8669DrvManager::Instance();
// The card class's character devices are known from the start, also to
// device listings that do not go through the driver.
CardDeviceClass& g_LoadTimeQJ8669Class = CardDevices::ForClass(QJ8669::kDeviceClass, QJ8669::kDevicePrefix);

const char* const kQJ8669SyncLostText =
    "Driver synchronization was lost because of sensor command. Call Clear_Buffer (SP_AllDevices= 1) for new "
    "synchronization.";

// The parsed card command: number, the argument as unsigned and as integer,
// and for command 25 the integer after the argument's last blank.
struct CardArgs {
    uint32 argUnsigned;
    int argInt;
    int lastInt;
    bool argGiven;
};

// One card or encoder command: the driver call, the answer and the log text.
// A negative result is an error code already set on the interface.
struct CardCommand {
    int number;
    int (*run)(HWQJ8669& hw, QJ8669Drv& drv, const CardArgs& args, XJStringA& answer, XJStringA& logText);
};

int Flag(bool on)
{
    return on ? 1 : 0;
}

const CardCommand kCardCommands[] = {
    {16,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA&, XJStringA& log) {
         d.ClearCounter();
         log = "Enc_ClearCounter";
         return 0;
     }},
    {17,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA&, XJStringA& log) {
         d.LoadCounter();
         log = "Enc_LoadCounter";
         return 0;
     }},
    {18,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA&, XJStringA& log) {
         d.LatchCounter();
         log = "Enc_LatchCounter";
         return 0;
     }},
    {19,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA&, XJStringA& log) {
         d.UnlockTraceC();
         log = "Enc_UnlockTraceC";
         return 0;
     }},
    {20,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const bool on = d.CheckRefMark1();
         answer.Format("%d %d", 20, Flag(on));
         log.Format("Enc_IsFirstRef returned %s", BoolToText(on));
         return 0;
     }},
    {21,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const bool on = d.CheckRefMark2();
         answer.Format("%d %d", 21, Flag(on));
         log.Format("CheckRefMark2 returned %s", BoolToText(on));
         return 0;
     }},
    {22,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const uint32 value = d.GetCntReg();
         answer.Format("%d %u", 22, value);
         log.Format("Enc_GetLatchReg returned %u", value);
         return 0;
     }},
    {23,
     [](HWQJ8669& hw, QJ8669Drv& d, const CardArgs& a, XJStringA&, XJStringA& log) {
         // The load register holds 16 bits; a larger value would be cut silently.
         if (a.argUnsigned > 0xFFFFu) {
             XJStringA text;
             text.Format("Load value %u does not fit into the 16-bit load register!", a.argUnsigned);
             hw.m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, "HWQJ8669::EncoderCmd", text);
             return int(ERR_WRONG_PARAMETER);
         }
         d.SetLatch(uint16(a.argUnsigned));
         log.Format("Enc_SetLoadReg val= %u", a.argUnsigned);
         return 0;
     }},
    {24,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const bool on = d.CheckRef();
         answer.Format("%d %d", 24, Flag(on));
         log.Format("Enc_CheckRef returned %s", BoolToText(on));
         return 0;
     }},
    {25,
     [](HWQJ8669& hw, QJ8669Drv&, const CardArgs& a, XJStringA&, XJStringA& log) {
         log.Format("Set_SyncMaster sensorCh= %d, syncMasterCh= %d", a.argInt, a.lastInt);
         return hw.SetupSyncMaster(a.argInt, a.lastInt);
     }},
    {32,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA&, XJStringA& log) {
         d.SystemReset();
         log = "QJ8669_SystemReset";
         return 0;
     }},
    {33,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const bool on = d.CheckGate();
         answer.Format("%d %d", 33, Flag(on));
         log.Format("QJ8669_CheckGate returned %s", BoolToText(on));
         return 0;
     }},
    {34,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs& a, XJStringA&, XJStringA& log) {
         d.SensorReset12(a.argInt != 0);
         log.Format("QJ8669_SensorReset12 val= %s", BoolToText(a.argInt != 0));
         return 0;
     }},
    {35,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs& a, XJStringA&, XJStringA& log) {
         d.SensorReset34(a.argInt != 0);
         log.Format("QJ8669_SensorReset34 val= %s", BoolToText(a.argInt != 0));
         return 0;
     }},
    {80,
     [](HWQJ8669&, QJ8669Drv& d, const CardArgs&, XJStringA& answer, XJStringA& log) {
         const int version = d.GetFPGAVersion();
         answer.Format("%d %d", 80, version);
         log.Format("Get_FPGAVersion version= %u", uint32(version));
         return 0;
     }},
};

const CardCommand* FindCardCommand(int number)
{
    for (const CardCommand& c : kCardCommands) {
        if (c.number == number) {
            return &c;
        }
    }
    return nullptr;
}

// A whole decimal number (sign allowed); false for anything else.
bool ParseInteger(const XJStringA& text, long& value)
{
    if (text.IsEmpty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return end && *end == 0;
}

XJStringA Trimmed(const XJStringA& text)
{
    XJStringA t(text);
    t.TrimLeft();
    t.TrimRight();
    return t;
}

}  // namespace

// ---------------------------------------------------------------------------
// Driver manager

HWQJ8669::QJ8669DrvManager& HWQJ8669::QJ8669DrvManager::Instance()
{
    static QJ8669DrvManager manager;
    return manager;
}

XJDrv* HWQJ8669::QJ8669DrvManager::NewDriver(ParamExchange& params, XJLogFileList& logList)
{
    return NewDriverOf<QJ8669Drv>(params, logList, "HWQJ8669::QJ8669DrvManager::NewDriver",
                                  "Cannot create instance of QJ8669 driver class!");
}

// ---------------------------------------------------------------------------
// Interface

HWQJ8669::HWQJ8669(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWSharedDriver(owner, ownerLogs)
{
    (void)g_LoadTimeQJ8669Manager;
    (void)g_LoadTimeQJ8669Class;
    QJ8669DrvManager::Instance();
    // The timer outlives every interface that registers with it.
    NVLTimer::Instance();
}

HWQJ8669::~HWQJ8669()
{
    HWQJ8669::Close();
}

bool HWQJ8669::IsCard() const
{
    return m_Owner && m_Owner->SensorType() == kCardSensorType;
}

void HWQJ8669::LogDeviceInformation()
{
    if (m_Driver) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWQJ8669::LogDeviceInformation", "GetFPGAVersion= %u",
              uint32(GetDriver()->GetFPGAVersion()));
    }
}

int HWQJ8669::OpenInterface(ParamExchange& paramIn)
{
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    const int result = OpenSteps(paramIn);
    if (result != 0) {
        // A refused open leaves nothing behind: no channel, no driver use, no timer.
        ReleaseChannel();
        m_IsOpen.store(false);
    }
    return result;
}

int HWQJ8669::OpenSteps(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWQJ8669::OpenInterface";
    const bool card = IsCard();
    const int32 ownerType = m_Owner ? m_Owner->SensorType() : 0;
    int32 cardInstance = 0;
    int32 channel = card ? int32(QJ8669Drv::Ch_Encoder) : 0;
    paramIn.ExtractParameter("IP_CardInstance", cardInstance, 0, 15, m_HWErrorMsgMain, false);
    if (card) {
        if (paramIn.ExtractParameter("IP_ChannelNumber", channel, -1, 3, m_HWErrorMsgMain, false) &&
            channel != QJ8669Drv::Ch_None && channel != QJ8669Drv::Ch_Encoder) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "Only channel -1 (none) or channel 3 (encoder) is valid for device "
                                      "PCICard_QJ8669!");
        }
    } else {
        paramIn.ExtractParameter("IP_ChannelNumber", channel, 0, 3, m_HWErrorMsgMain, true);
    }
    CHECK_HARDWARE_ERROR_TEXT("paramIn.ExtractParameter (IP_CardInstance, IP_ChannelNumber)");
    m_CardInstance = cardInstance;
    m_ChannelNumber = channel;
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_CardInstance= %d, IP_ChannelNumber= %d", m_CardInstance,
          m_ChannelNumber);

    XJStringA deviceName;
    deviceName.Format("QJ8669::%d", m_CardInstance);
    ParamExchange driverParams;
    driverParams.SetParameter("CP_DeviceName", deviceName, true);
    driverParams.SetParameter("CP_CardInstance", int32_t(m_CardInstance), true);
    driverParams.SetParameter("CP_ChannelNumber", int32_t(m_ChannelNumber), true);
    QJ8669DrvManager& manager = QJ8669DrvManager::Instance();
    {
        XJAutoLock lock(manager.m_Lock);
        QJ8669Drv* cardDriver = UseOpenDriver(
            manager, driverParams, XJDrvManager::kNoReadThread, m_ChannelNumber,
            [](QJ8669Drv& d) { return d.IsDeviceOpen(); }, kLocation, "No QJ8669 driver for the card");
        if (!cardDriver) {
            CHECK_HARDWARE_ERROR_TEXT("XJDrvManager::UseDriver (...)");
        }
        m_Driver = cardDriver;
    }

    if ((ownerType == 24 || ownerType == 23 || ownerType == 2) && GetDriver()->GetFPGAVersion() < 1) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation,
                                  "PRX4168, PRX4968 and PRX4566 are not supported by QJ8669 with FPGA version < 1.2");
        CHECK_HARDWARE_ERROR_TEXT("m_Driver->GetFPGAVersion ()");
    }

    int32 syncMaster = -1;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_SyncMasterChannel", syncMaster, -1, 3, m_HWErrorMsgMain, false));
    CHECK_HARDWARE_ERROR(SetupSyncMaster(m_ChannelNumber, syncMaster));

    if (m_ChannelNumber != QJ8669Drv::Ch_None) {
        GetDriver()->SetChannel(m_ChannelNumber, true, ownerType);
    }

    bool useGate = false;
    CHECK_HARDWARE_ERROR(useGate = paramIn.ExtractParameterBool("IP_UseGate", false, m_HWErrorMsgMain));
    m_UseGate = useGate;
    // Without a channel there is no gate pair to set.
    if (m_ChannelNumber >= 0 && m_ChannelNumber < 2) {
        m_UseGate = GetDriver()->SetUseGate12(useGate ? 1 : 0);
    } else if (m_ChannelNumber >= 2) {
        m_UseGate = GetDriver()->SetUseGate34(useGate ? 1 : 0);
    }

    int32 ringBufferSize = 0;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_RingBufferSize", ringBufferSize, kMinRingBufferSize,
                                                  kMaxRingBufferSize, m_HWErrorMsgMain, true));
    if (ringBufferSize % 4 != 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "IP_RingBufferSize must be a multiple of 4");
        CHECK_HARDWARE_ERROR_TEXT("IP_RingBufferSize % 4");
    }

    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_CardInstance= %d, m_ChannelNumber= %d, m_UseGate= %s",
          m_CardInstance, m_ChannelNumber, BoolToText(m_UseGate));
    CHECK_HARDWARE_ERROR(HWInterface::OpenInterface(paramIn));

    const int timerResult = NVLTimer::Instance().AddCallback(HWTimeProc, this);
    m_TimerRegistered = true;
    if (timerResult != NVLTimer::kOk) {
        LogHW(HWLOG_LOW, XJLOG_CRITICAL, kLocation, "NVLTimer::AddCallback returned %d", timerResult);
    }
    GetDriver()->CtrlDAQ();
    return ClearBuffers(true, true);
}

void HWQJ8669::ReleaseChannel()
{
    if (m_TimerRegistered) {
        // Returns once no tick runs in this interface any more.
        NVLTimer::Instance().RemoveCallback(HWTimeProc, this);
        m_TimerRegistered = false;
    }
    if (!m_Driver) {
        return;
    }
    if (m_ChannelNumber != QJ8669Drv::Ch_None) {
        GetDriver()->SetChannel(m_ChannelNumber, false, 0);
    }
    GetDriver()->CtrlDAQ();
    QJ8669DrvManager::Instance().ReleaseDriver(m_Driver, m_ChannelNumber, *m_HWLogs, m_Owner);
    m_Driver = nullptr;
}

int HWQJ8669::Close()
{
    LogHW(HWLOG_LOW, XJLOG_TRACE, "HWQJ8669::Close", "Enter, this= %lpPtr, m_CardInstance= %d, m_ChannelNumber= %d",
          this, m_CardInstance, m_ChannelNumber);
    ReleaseChannel();
    return HWInterface::Close();
}

int HWQJ8669::SetupSyncMaster(int sensorChannel, int syncMasterChannel)
{
    const int possible = DriverSyncPossible(sensorChannel, syncMasterChannel);
    if (possible != 0) {
        return possible;
    }
    return ApplySyncMaster("HWQJ8669::SetupSyncMaster", sensorChannel, syncMasterChannel);
}

int HWQJ8669::DriverSyncPossible(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8669::DriverSyncPossible";
    if (syncMasterChannel == -1) {
        return VerifyNoHWError();
    }
    CheckSyncPair(kLocation, sensorChannel, syncMasterChannel, sensorChannel <= 3);
    return VerifyNoHWError();
}

int HWQJ8669::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669::ApplyHWParams";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    QJ8669::EncoderSettings enc = GetDriver()->GetEncoderSettings();
    const XJStringA command = params.ExtractParameterStr("S_Command", XJStringA(), m_HWErrorMsgMain);
    if (IsCard() && command == XJStringA("Use_Defaults")) {
        params.SetParameter("IO_EncCountMode", int32_t(enc.cntMode), true);
        params.SetParameter("IO_EncSwapTraceA_B", int32_t(enc.switchAB ? 1 : 0), true);
        params.SetParameter("IO_EncInvertTraceA_B", int32_t(enc.invertAB ? 1 : 0), true);
        params.SetParameter("IO_EncLatchSrc", int32_t(enc.counterLatchSrc), true);
        params.SetParameter("IO_EncLoadOnRef", int32_t(enc.cntLoadOnRef), true);
        int32_t cntMode = enc.cntMode;
        int32_t latchSrc = enc.counterLatchSrc;
        int32_t loadOnRef = enc.cntLoadOnRef;
        bool switchAB = enc.switchAB;
        bool invertAB = enc.invertAB;
        if (params.ExtractParameter("IP_EncCountMode", cntMode, 0, 3, m_HWErrorMsgMain, false)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Use_Defaults, cntMode= %d", cntMode);
        }
        if (params.ExtractParameter("IP_EncSwapTraceA_B", switchAB, m_HWErrorMsgMain, false)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Use_Defaults, switchAB= %d", int(switchAB));
        }
        if (params.ExtractParameter("IP_EncInvertTraceA_B", invertAB, m_HWErrorMsgMain, false)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Use_Defaults, invertAB= %d", int(invertAB));
        }
        if (params.ExtractParameter("IP_EncLatchSrc", latchSrc, 0, 7, m_HWErrorMsgMain, false)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Use_Defaults, encoderLatchSrc= %d", latchSrc);
        }
        if (params.ExtractParameter("IP_EncLoadOnRef", loadOnRef, 0, 3, m_HWErrorMsgMain, false)) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Use_Defaults, cntLoadOnRef= %d", loadOnRef);
        }
        CHECK_HARDWARE_ERROR_TEXT("params.ExtractParameter (IP_Enc...)");
        enc.cntMode = cntMode;
        enc.switchAB = switchAB;
        enc.invertAB = invertAB;
        enc.counterLatchSrc = latchSrc;
        enc.cntLoadOnRef = loadOnRef;
        enc.encoderInFifo = m_ChannelNumber != QJ8669Drv::Ch_None;
        GetDriver()->SetEncoderSettings(enc);
        GetDriver()->ApplyEncoderSettings();
    }
    CHECK_HARDWARE_ERROR_TEXT("params.ExtractParameter (S_Command)");
    params.SetParameter("IO_CardInstance", int32_t(m_CardInstance), true);
    params.SetParameter("IO_ChannelNumber", int32_t(m_ChannelNumber), true);
    params.SetParameter("IO_EncoderOnFIFO", int32_t(GetDriver()->GetEncoderSettings().encoderInFifo ? 1 : 0), true);

    if (!IsCard() && QJ8669Drv::IsChannel(m_ChannelNumber)) {
        int real = 0;
        const int desired = GetDriver()->GetBaudrate(m_ChannelNumber, &real);
        params.SetParameter("IO_RealBaudrate", int32_t(real), true);
        params.SetParameter("IO_DesiredBaudrate", int32_t(desired), true);
        int32_t baudrate = 0;
        const bool given = params.ExtractParameter("IP_Baudrate", baudrate, 115200, 1250000, m_HWErrorMsgMain, false);
        CHECK_HARDWARE_ERROR_TEXT("params.ExtractParameter (IP_Baudrate)");
        if (given) {
            LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Sensor channel, desiredBaudrate= %d", baudrate);
            const int fpga = GetDriver()->GetFPGAVersion();
            const bool supported = baudrate == 625000 || baudrate == 687500 || baudrate == 691200 ||
                                   (baudrate == 115200 && fpga >= 1) || (baudrate == 1250000 && fpga >= 2);
            if (!supported) {
                XJStringA text;
                text.Format("The baudrate %d is not supported by this version of QJ8669, it can be set 625000, 687500 "
                            "(or 691200), 115200 (from firmware 1.2) and 1250000 (from firmware 1.3)",
                            baudrate);
                m_HWErrorMsgMain.SetError(ERR_APPLYING_PARAMS, kLocation, text);
                CHECK_HARDWARE_ERROR_TEXT("IP_Baudrate");
            }
            const int realRate = GetDriver()->SetBaudrate(m_ChannelNumber, baudrate);
            GetDriver()->ApplySensorBaudrate();
            params.SetParameter("IA_Baudrate", int32_t(realRate), true);
        }
    }
    return HWInterface::ApplyHWParams(params);
}

bool HWQJ8669::ParametersChanged(ParamExchange& params)
{
    if (IsOpen()) {
        if (IsCard()) {
            const QJ8669::EncoderSettings enc = GetDriver()->GetEncoderSettings();
            struct Setting {
                const char* name;
                int32 current;
            };
            const Setting settings[] = {
                {"IP_EncCountMode", enc.cntMode},
                {"IP_EncSwapTraceA_B", enc.switchAB ? 1 : 0},
                {"IP_EncInvertTraceA_B", enc.invertAB ? 1 : 0},
                {"IP_EncLatchSrc", enc.counterLatchSrc},
                {"IP_EncLoadOnRef", enc.cntLoadOnRef},
            };
            for (const Setting& s : settings) {
                const ParamExchange::Entry* e = params.FindParameter(s.name, ParamExchange::INT32);
                if (e && e->GetInt() != s.current) {
                    return true;
                }
            }
        } else {
            const ParamExchange::Entry* e = params.FindParameter("IP_Baudrate", ParamExchange::INT32);
            if (e && e->GetInt() != GetDriver()->GetBaudrate(m_ChannelNumber, nullptr)) {
                return true;
            }
        }
    }
    return HWInterface::ParametersChanged(params);
}

int HWQJ8669::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669::PrepareSending";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (IsCard()) {
        return VerifyNoHWError();
    }
    CtrlDAQ(false, false);
    bool clearReceive = true;
    CHECK_HARDWARE_ERROR(clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", true, m_HWErrorMsgMain));
    if (clearReceive) {
        // Pending card data reach the ring buffer before it is cleared.
        ReadFromHW(false);
    }
    return HWInterface::PrepareSending(params);
}

void HWQJ8669::SendDone(ParamExchange&, int)
{
    if (!IsCard()) {
        CtrlDAQ(true, true);
    }
}

int HWQJ8669::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669::SendCmdToSensor";
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (IsCard()) {
        return EncoderCmd(params);
    }
    XJBinaryBuffer command;
    bool hide = false;
    bool setCommandMode = true;
    bool clearReceive = true;
    bool clearRing = true;
    // Everything is read before the channel changes, so a refused command changes nothing.
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain);
                         setCommandMode = params.ExtractParameterBool("CP_SetCommandMode", true, m_HWErrorMsgMain);
                         clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", true, m_HWErrorMsgMain);
                         clearRing = params.ExtractParameterBool("IP_ClearRingBuffer", true, m_HWErrorMsgMain));
    m_AnswerLeaveCommandMode = setCommandMode;
    m_AnswerClearReceiveBuffer = clearReceive;
    m_AnswerClearRingBuffer = clearRing;

    GetDriver()->SetSyncBypass(m_ChannelNumber, true);
    const uint8* bytes = reinterpret_cast<const uint8*>(command.c_str());
    const int total = command.GetLength();
    if (!hide) {
        LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, bytes);
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "CP_SetCommandMode= %s", BoolToText(setCommandMode));
    if (setCommandMode) {
        // Frames kept from before stay ahead of what comes now.
        m_ConvertedAhead.store(m_RingBuffer.BufferFilled());
        GetDriver()->SetCommandMode(m_ChannelNumber, true);
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Command mode entered");
    }
    const int piece = m_MaxPacketSize > 0 ? m_MaxPacketSize : total;
    for (int pos = 0; pos < total; pos += piece) {
        const int len = total - pos < piece ? total - pos : piece;
        if (!hide && len < total) {
            LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "WriteCmd <h>", len, bytes + pos);
        }
        if (GetDriver()->WriteCmd(m_ChannelNumber, bytes + pos, len, hide) < 0) {
            // Nothing waits for an answer now: the channel goes back to data.
            if (setCommandMode) {
                GetDriver()->SetCommandMode(m_ChannelNumber, false);
            }
            GetDriver()->SetSyncBypass(m_ChannelNumber, false);
            m_HWErrorMsgMain.SetError(ERR_HW_COMMUNICATION, kLocation,
                                      "QJ8669.sys driver too old? Version 1.0.0.1 or higher required!");
            return VerifyNoHWError();
        }
        if (m_PacketDelay > 0) {
            SleepMs(int(m_PacketDelay));
        }
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8669::EncoderCmd(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8669::EncoderCmd";
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    XJStringA line;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", line, m_HWErrorMsgMain, true));
    line = Trimmed(line);
    const int blank = line.Find(' ');
    const XJStringA numberText = Trimmed(blank < 0 ? line : line.Left(blank));
    const XJStringA argText = blank < 0 ? XJStringA() : Trimmed(line.Mid(blank + 1));
    long number = 0;
    if (!ParseInteger(numberText, number)) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "Cannot parse encoder command!");
        return VerifyNoHWError();
    }
    CardArgs args{};
    args.argGiven = !argText.IsEmpty();
    args.argUnsigned = argText.strtoul();
    args.argInt = argText.atoi();
    const int lastBlank = argText.ReverseFind(' ');
    args.lastInt = lastBlank < 0 ? 0 : Trimmed(argText.Mid(lastBlank + 1)).atoi();

    const CardCommand* cmd = FindCardCommand(int(number));
    if (!cmd) {
        XJStringA text;
        text.Format("Unknown command %ld for device PCICard_QJ8669!", number);
        m_HWErrorMsgMain.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kLocation, text);
        return VerifyNoHWError();
    }
    XJStringA answer;
    XJStringA logText;
    const int result = cmd->run(*this, *GetDriver(), args, answer, logText);
    if (!logText.IsEmpty()) {
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "%s", logText.c_str());
    }
    if (result != 0) {
        return VerifyNoHWError();
    }
    if (!answer.IsEmpty()) {
        params.SetParameter("SA_CompleteAnswer", answer, true);
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8669::ReadAnswerDone()
{
    static const char* const kLocation = "HWQJ8669::ReadAnswerDone";
    const int base = HWInterface::ReadAnswerDone();
    if (base != 0) {
        return base;
    }
    if (IsCard() || !IsOpen() || !QJ8669Drv::IsChannel(m_ChannelNumber)) {
        return VerifyNoHWError();
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "CP_SetCommandMode= %s, IP_ClearReceiveBuffer= %s, IP_ClearRingBuffer= %s",
          BoolToText(m_AnswerLeaveCommandMode), BoolToText(m_AnswerClearReceiveBuffer),
          BoolToText(m_AnswerClearRingBuffer));
    if (InCommandMode()) {
        // What came behind the answer is the sensor's bytes as it sent them,
        // the card's words too: no frame can be read from them, and once the
        // mode changes the words would pass for values. Dropped whatever the
        // clear flags say, counted in the sensor's units.
        XJAutoLock readLock(m_DeviceReadLock);
        GetDriver()->ReadFIFO();
        const size_t words = std::min<size_t>(GetDriver()->ClearData(m_ChannelNumber), INT32_MAX / 2);
        m_LastClearedSensorBytes.fetch_add(int32(words) + DropRingBuffer(false));
    }
    m_ConvertedAhead.store(0);
    if (m_AnswerLeaveCommandMode) {
        GetDriver()->SetCommandMode(m_ChannelNumber, false);
        LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Command mode leaved");
        SleepMs(5);
    }
    if (m_AnswerClearRingBuffer) {
        ClearBuffers(m_AnswerClearReceiveBuffer, true);
    }
    GetDriver()->SetSyncBypass(m_ChannelNumber, false);
    if (GetDriver()->IsSynchronized(m_ChannelNumber)) {
        m_HWErrorMsgAsync.SetError(ERR_WARNING, kLocation, kQJ8669SyncLostText);
        return ERR_WARNING;
    }
    return VerifyNoHWError();
}

int HWQJ8669::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWQJ8669::ClearBuffers";
    if (clearHWDevice) {
        if (!IsOpen()) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
            return VerifyNoHWError();
        }
        GetDriver()->ReadFIFO();
    }
    if (m_Driver && QJ8669Drv::IsChannel(m_ChannelNumber)) {
        // The channel's values not yet handed over are dropped unread too:
        // 4 bytes each in the ring buffer, or a received byte each in
        // command mode.
        const bool raw = InCommandMode();
        const int32 words = int32(std::min<size_t>(GetDriver()->ClearData(m_ChannelNumber), INT32_MAX / 4));
        if (raw) {
            m_LastClearedSensorBytes.fetch_add(words);
        } else {
            m_LastClearedBytes.fetch_add(words * 4);
        }
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

int32 HWQJ8669::SensorBytesOfDropped(int32 bytes)
{
    if (!InCommandMode()) {
        return 0;
    }
    int32 ahead = m_ConvertedAhead.load();
    while (ahead > 0 && !m_ConvertedAhead.compare_exchange_weak(ahead, ahead - std::min(ahead, bytes))) {
    }
    return bytes - std::min(std::max(ahead, 0), bytes);
}

bool HWQJ8669::InCommandMode() const
{
    return !IsCard() && IsOpen() && QJ8669Drv::IsChannel(m_ChannelNumber) &&
           GetDriver()->IsCommandMode(m_ChannelNumber);
}

int HWQJ8669::CheckHWErrorAsync(ErrorMsg& out)
{
    const int base = HWInterface::CheckHWErrorAsync(out);
    if (base != 0) {
        return base;
    }
    if (!m_Driver || !QJ8669Drv::IsChannel(m_ChannelNumber)) {
        return 0;
    }
    bool overflow = false;
    int32 repeated = 0;
    GetDriver()->GetOverflow(m_ChannelNumber, overflow, &repeated);
    XJStringA text;
    int code = 0;
    if (overflow) {
        text = "FIFO on QJ8669 card had an overflow!";
        code = ERR_OVERFLOW;
    }
    if (repeated != 0) {
        // Frames repeated to keep a group in step are values that were never
        // measured: marked, as a warning unless an error applies.
        text.FormatAppend("%sQJ8669 repeated %d frames of this channel to keep the driver synchronization!",
                          text.IsEmpty() ? "" : "\r\n", int(repeated));
        if (code == 0) {
            code = ERR_WARNING;
        }
    }
    if (text.IsEmpty()) {
        return 0;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, "HWQJ8669::CheckHWErrorAsync", "QJ8669Drv::GetOverflow returned error: %s",
          text.c_str());
    out.SetError(code, "HWQJ8669::CheckHWErrorAsync", text);
    return code;
}

void HWQJ8669::ReadFromHW(bool)
{
    if (!IsOpen()) {
        return;
    }
    GetDriver()->ReadFIFO();
    ReadQJ8669();
}

void HWQJ8669::ReadQJ8669()
{
    static const char* const kLocation = "HWQJ8669::ReadQJ8669";
    if (!IsOpen()) {
        return;
    }
    XJAutoLock readLock(m_DeviceReadLock);
    double timestamp = 0.0;
    const size_t count = GetDriver()->ConvertData(m_ChannelNumber, m_ReadBytes, timestamp);
    XJAutoLock writeLock(m_BufferWriteLock);
    LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "Driver.ConvertData <h>", int(count), m_ReadBytes.data());
    if (count > 0 && m_Owner &&
        !m_Owner->ProcessReadDataToRingBuffer(m_ReadBytes.data(), int32(count), this, timestamp)) {
        LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "ProcessReadDataToRingBuffer (len= %d) failed, discard data!",
              int(count));
    }
}

int HWQJ8669::GetBaudrate() const
{
    return IsOpen() && QJ8669Drv::IsChannel(m_ChannelNumber) ? GetDriver()->GetBaudrate(m_ChannelNumber, nullptr) : 0;
}

int HWQJ8669::GetBitsPerCharacter() const
{
    // Start bit, eight data bits, one stop bit.
    return IsOpen() && QJ8669Drv::IsChannel(m_ChannelNumber) ? 10 : 0;
}

double HWQJ8669::GetSynchronizedDatarate() const
{
    if (!IsOpen() || !QJ8669Drv::IsChannel(m_ChannelNumber)) {
        return -1.0;
    }
    const QJ8669::EncoderSettings enc = GetDriver()->GetEncoderSettings();
    if (m_ChannelNumber == QJ8669Drv::Ch_Encoder && enc.encoderInFifo && enc.counterLatchSrc != 0) {
        return GetDriver()->GetEncoderDatarate(m_ChannelNumber);
    }
    return GetDriver()->GetMasterDatarate(m_ChannelNumber);
}

void HWQJ8669::SetDatarate(double datarate)
{
    if (IsOpen() && QJ8669Drv::IsChannel(m_ChannelNumber)) {
        GetDriver()->SetChannelDatarate(m_ChannelNumber, datarate);
    }
}
