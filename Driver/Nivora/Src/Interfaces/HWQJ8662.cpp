#include "Src/Interfaces/HWQJ8662.h"

#include "Base/NVLTimer.h"
#include "Base/ParamExchange.h"
#include "Base/XJAutoLock.h"
#include "Base/XJExactTime.h"

#include <cmath>
#include <cstring>

namespace {

// Created when the library loads, so it outlives every interface.
HWQJ8662::QJ8662DrvManager& g_LoadTimeQJ8662Manager = HWQJ8662::QJ8662DrvManager::Instance();
// The card class's character devices are known from the start, also to
// device listings that do not go through the driver.
CardDeviceClass& g_LoadTimeQJ8662Class = CardDevices::ForClass(QJ8662::kDeviceClass, QJ8662::kDevicePrefix);

const char* const kCmdLocation = "HWQJ8662::QJ8662Cmd";
const char* const kQJ8662SyncLostText =
    "Driver synchronization was lost because of sensor command. Call Clear_Buffer (SP_AllDevices= 1) for new "
    "synchronization.";
const char* const kNoDigitalIO =
    "Digital IO is not available, because neither QJ8662E extension card nor QJ8662IO extension slot is installed!";
const char* const kNoADC = "ADC is not available, because QJ8662E extension card is not installed!";
const char* const kNoPowerSwitch =
    "Power switch is only available since hardware revision 1 (QJ8662A2), earlier versions cannot use it!";
const char* const kTrgSourceFpga = "Using digital in as TRG source only available from FPGA version 8!";
const char* const kLatchSourceFpga =
    "Latch source counter pulse is only possible on QJ8662 PCIe card with FPGA version 10 or higher!";

constexpr int kMaxValues = 6;

// Arguments and answers of one register command: the integers first, then
// the doubles, in the order of the buffer.
struct CmdValues {
    int32 i[kMaxValues];
    double d[2];
};

struct CmdHandler {
    int number;
    // 0, or an error code already set on the interface.
    int (*run)(HWQJ8662& hw, QJ8662Drv& d, const CmdValues& a, CmdValues& r);
};

void Fill(const int* from, int count, int32* to)
{
    for (int i = 0; i < count; ++i) {
        to[i] = from[i];
    }
}

int FailWrongParameter(HWQJ8662& hw, const char* text)
{
    hw.m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCmdLocation, text);
    return ERR_WRONG_PARAMETER;
}

const CmdHandler kHandlers[] = {
    {16, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.UseGate(a.i[0], a.i[1] != 0);
         return 0;
     }},
    {17, [](HWQJ8662& hw, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         const int timer = a.i[0];
         double frequency = a.d[0];
         double ratio = a.d[1];
         if (timer < 1 || timer > 3) {
             return FailWrongParameter(hw, "Set_TimerFrequency: timer must be 1, 2 or 3!");
         }
         if (!std::isfinite(frequency) || frequency < 0.0 || !(ratio >= 0.0 && ratio <= 1.0)) {
             return FailWrongParameter(hw, "Set_TimerFrequency: frequency must be 0 or more and ratio 0 to 1!");
         }
         d.SetTimerFrequency(timer, frequency, ratio);
         r.d[0] = frequency;
         r.d[1] = ratio;
         return 0;
     }},
    {18, [](HWQJ8662& hw, QJ8662Drv&, const CmdValues& a, CmdValues&) { return hw.SetupSyncMaster(a.i[0], a.i[1]); }},
    {32, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetEncoderInterpolation(a.i[0], a.i[1]);
         return 0;
     }},
    {33, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetEncoderInterpolation(a.i[0]);
         return 0;
     }},
    {34, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetEncoderDirection(a.i[0], a.i[1] != 0);
         return 0;
     }},
    {35, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetEncoderDirection(a.i[0]) ? 1 : 0;
         return 0;
     }},
    {36, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetEncoderMode(a.i[0], a.i[1]);
         return 0;
     }},
    {37, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetEncoderMode(a.i[0]);
         return 0;
     }},
    {38, [](HWQJ8662& hw, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         if (a.i[1] >= 16 && (d.GetHWRevision() < 3 || d.GetFPGAVersion() < 10)) {
             return FailWrongParameter(hw, kLatchSourceFpga);
         }
         d.SetEncoderLatchSource(a.i[0], a.i[1]);
         return 0;
     }},
    {39, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetEncoderLatchSource(a.i[0]);
         return 0;
     }},
    {40, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetEncoderPreload(a.i[0], uint32(a.i[1]));
         return 0;
     }},
    {48, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetDigitalOutSource(a.i);
         return 0;
     }},
    {49, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[4];
         d.GetDigitalOutSource(v);
         Fill(v, 4, r.i);
         return 0;
     }},
    {50, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetTxDSource(a.i);
         return 0;
     }},
    {51, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[6];
         d.GetTxDSource(v);
         Fill(v, 6, r.i);
         return 0;
     }},
    {52, [](HWQJ8662& hw, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         bool digitalIn = false;
         for (int i = 0; i < 6; ++i) {
             digitalIn = digitalIn || a.i[i] > 3;
         }
         if (digitalIn && !d.IsDigitalIOAvailable()) {
             hw.m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCmdLocation, kNoDigitalIO);
             return int(ERR_FUNCTION_NOT_SUPPORTED);
         }
         if (digitalIn && d.GetFPGAVersion() < 8) {
             hw.m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCmdLocation, kTrgSourceFpga);
             return int(ERR_FUNCTION_NOT_SUPPORTED);
         }
         d.SetTrgSrc(a.i);
         return 0;
     }},
    {53, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[6];
         d.GetTrgSrc(v);
         Fill(v, 6, r.i);
         return 0;
     }},
    {54, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetDigitalInLatchSource(a.i[0]);
         return 0;
     }},
    {55, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.GetDigitalInLatchSource();
         return 0;
     }},
    {56, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetPowerSwitch(a.i[0] != 0);
         return 0;
     }},
    {57, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.GetPowerError() ? 1 : 0;
         return 0;
     }},
    {64, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetADCLatchSource(a.i[0], a.i[1]);
         return 0;
     }},
    {65, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetADCLatchSource(a.i[0]);
         return 0;
     }},
    {80, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.GetFPGAVersion();
         return 0;
     }},
    {81, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.IsChannel56Available() ? 1 : 0;
         return 0;
     }},
    {82, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.IsADCAvailable() ? 1 : 0;
         return 0;
     }},
    {83, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.IsDigitalIOAvailable() ? 1 : 0;
         return 0;
     }},
    {84, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         r.i[0] = d.GetHWRevision();
         return 0;
     }},
    {96, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.ClearEncoder(a.i[0]);
         return 0;
     }},
    {97, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.LoadEncoder(a.i[0]);
         return 0;
     }},
    {98, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.LatchEncoder(a.i[0]);
         return 0;
     }},
    {99, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.EnableRefEncoder(a.i[0]);
         return 0;
     }},
    {100, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = int32(d.GetEncoderValue(a.i[0]));
         return 0;
     }},
    {101, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         bool first = false;
         bool second = false;
         d.GetEncoderReference(a.i[0], first, second);
         r.i[0] = first ? 1 : 0;
         r.i[1] = second ? 1 : 0;
         return 0;
     }},
    {112, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues& r) {
         r.i[0] = d.GetADCValue(a.i[0]);
         return 0;
     }},
    {128, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[4];
         d.GetDigitalInValue(v);
         Fill(v, 4, r.i);
         return 0;
     }},
    {129, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[6];
         d.GetRxDValue(v);
         Fill(v, 6, r.i);
         return 0;
     }},
    {130, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetDigitalOutValue(a.i);
         return 0;
     }},
    {131, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[4];
         d.GetDigitalOutValue(v);
         Fill(v, 4, r.i);
         return 0;
     }},
    {132, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetTxDValue(a.i);
         return 0;
     }},
    {133, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[6];
         d.GetTxDValue(v);
         Fill(v, 6, r.i);
         return 0;
     }},
    {134, [](HWQJ8662&, QJ8662Drv& d, const CmdValues& a, CmdValues&) {
         d.SetTrgValue(a.i);
         return 0;
     }},
    {135, [](HWQJ8662&, QJ8662Drv& d, const CmdValues&, CmdValues& r) {
         int v[6];
         d.GetTrgValue(v);
         Fill(v, 6, r.i);
         return 0;
     }},
};

const CmdHandler* FindHandler(int number)
{
    for (const CmdHandler& h : kHandlers) {
        if (h.number == number) {
            return &h;
        }
    }
    return nullptr;
}

int32 GetLe32(const uint8* p)
{
    return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}

void PutLe32(uint8* p, int32 value)
{
    const uint32 v = uint32(value);
    p[0] = uint8(v);
    p[1] = uint8(v >> 8);
    p[2] = uint8(v >> 16);
    p[3] = uint8(v >> 24);
}

double GetLeDouble(const uint8* p)
{
    uint64 bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = bits << 8 | p[i];
    }
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

void PutLeDouble(uint8* p, double value)
{
    uint64 bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i) {
        p[i] = uint8(bits >> (8 * i));
    }
}

// Reads count values (the last `doubles` of them doubles) from p on.
const uint8* ReadValues(const uint8* p, int count, int doubles, CmdValues& values)
{
    for (int k = 0; k < count - doubles; ++k, p += 4) {
        values.i[k] = GetLe32(p);
    }
    for (int k = 0; k < doubles; ++k, p += 8) {
        values.d[k] = GetLeDouble(p);
    }
    return p;
}

void WriteValues(uint8* p, int count, int doubles, const CmdValues& values)
{
    for (int k = 0; k < count - doubles; ++k, p += 4) {
        PutLe32(p, values.i[k]);
    }
    for (int k = 0; k < doubles; ++k, p += 8) {
        PutLeDouble(p, values.d[k]);
    }
}

// "name= value" pairs of a comma-separated name list.
void AppendValues(XJStringA& line, const char* names, int doubles, const CmdValues& values, bool& first)
{
    const int count = QJ8662::CountNames(names);
    const char* p = names;
    for (int k = 0; k < count; ++k) {
        const char* end = std::strchr(p, ',');
        const XJStringA name(p, end ? int(end - p) : int(std::strlen(p)));
        line += first ? " " : ", ";
        first = false;
        const int intCount = count - doubles;
        if (k >= intCount) {
            line.FormatAppend("%s= %f", name.c_str(), values.d[k - intCount]);
        } else if (name == XJStringA("enable")) {
            line.FormatAppend("%s= %s", name.c_str(), BoolToText(values.i[k] != 0));
        } else {
            line.FormatAppend("%s= %d", name.c_str(), values.i[k]);
        }
        p = end ? end + 1 : p;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Driver manager

HWQJ8662::QJ8662DrvManager& HWQJ8662::QJ8662DrvManager::Instance()
{
    static QJ8662DrvManager manager;
    return manager;
}

XJDrv* HWQJ8662::QJ8662DrvManager::NewDriver(ParamExchange& params, XJLogFileList& logList)
{
    return NewDriverOf<QJ8662Drv>(params, logList, "HWQJ8662::QJ8662DrvManager::NewDriver",
                                  "Cannot create instance of QJ8662 driver class!");
}

// ---------------------------------------------------------------------------
// Interface

HWQJ8662::HWQJ8662(HWSensorHooks* owner, XJLogFileList& ownerLogs) : HWSharedDriver(owner, ownerLogs)
{
    (void)g_LoadTimeQJ8662Manager;
    (void)g_LoadTimeQJ8662Class;
    QJ8662DrvManager::Instance();
    NVLTimer::Instance();
}

HWQJ8662::~HWQJ8662()
{
    HWQJ8662::Close();
}

bool HWQJ8662::IsCard() const
{
    return m_Owner && m_Owner->SensorType() == kCardSensorType;
}

void HWQJ8662::LogDeviceInformation()
{
    if (m_Driver) {
        LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWQJ8662::LogDeviceInformation", "GetFPGAVersion= %u, GetHWRevision= %u",
              uint32(GetDriver()->GetFPGAVersion()), uint32(GetDriver()->GetHWRevision()));
    }
}

int HWQJ8662::OpenInterface(ParamExchange& paramIn)
{
    if (IsOpen()) {
        return VerifyNoHWError();
    }
    const int result = OpenSteps(paramIn);
    if (result != 0) {
        // The interface stays closed and holds nothing of the card.
        ReleaseChannel();
        m_IsOpen.store(false);
    }
    return result;
}

int HWQJ8662::OpenSteps(ParamExchange& paramIn)
{
    static const char* const kLocation = "HWQJ8662::OpenInterface";
    int32 cardInstance = 0;
    int32 channel = -1;
    paramIn.ExtractParameter("IP_CardInstance", cardInstance, 0, 2147483646, m_HWErrorMsgMain, false);
    if (IsCard()) {
        if (paramIn.ExtractParameter("IP_ChannelNumber", channel, -1, 11, m_HWErrorMsgMain, true) &&
            QJ8662Drv::IsSensorChannel(channel)) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "Sensor channels not allowed for device PCICardQJ8662!");
        }
    } else {
        paramIn.ExtractParameter("IP_ChannelNumber", channel, 0, 5, m_HWErrorMsgMain, true);
    }
    CHECK_HARDWARE_ERROR_TEXT("paramIn.ExtractParameter (IP_CardInstance, IP_ChannelNumber)");
    m_CardInstance = cardInstance;
    m_ChannelNumber = channel;
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "IP_CardInstance= %d, IP_ChannelNumber= %d", m_CardInstance,
          m_ChannelNumber);

    XJStringA deviceName;
    deviceName.Format("QJ8662::%d", m_CardInstance);
    ParamExchange driverParams;
    driverParams.SetParameter("CP_DeviceName", deviceName, true);
    driverParams.SetParameter("CP_CardInstance", int32_t(m_CardInstance), true);
    driverParams.SetParameter("CP_ChannelNumber", int32_t(m_ChannelNumber), true);
    QJ8662DrvManager& manager = QJ8662DrvManager::Instance();
    {
        XJAutoLock lock(manager.m_Lock);
        QJ8662Drv* cardDriver = UseOpenDriver(
            manager, driverParams, XJDrvManager::kNoReadThread, m_ChannelNumber,
            [](QJ8662Drv& d) { return d.IsDeviceOpen(); }, kLocation, "No QJ8662 driver for the card");
        if (!cardDriver) {
            CHECK_HARDWARE_ERROR_TEXT("XJDrvManager::UseDriver (...)");
        }
        m_Driver = cardDriver;
    }

    if (QJ8662Drv::IsADCChannel(m_ChannelNumber) && !GetDriver()->IsADCAvailable()) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, kNoADC);
    } else if ((m_ChannelNumber == 4 || m_ChannelNumber == 5) && !GetDriver()->IsChannel56Available()) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation,
                                  "Additional sensor channels 5 and 6 are not available, because QJ8662E extension "
                                  "card is not installed!");
    } else if (m_ChannelNumber == QJ8662::kChDigitalIn && !GetDriver()->IsDigitalIOAvailable()) {
        m_HWErrorMsgMain.SetError(ERR_CANNOT_OPEN, kLocation, kNoDigitalIO);
    }
    CHECK_HARDWARE_ERROR_TEXT("channel availability");

    int32 syncMaster = -1;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_SyncMasterChannel", syncMaster, -1, 12, m_HWErrorMsgMain, false));
    CHECK_HARDWARE_ERROR(SetupSyncMaster(m_ChannelNumber, syncMaster));

    if (m_ChannelNumber != -1) {
        GetDriver()->SetupChannel(m_ChannelNumber, true);
        if (QJ8662Drv::IsADCChannel(m_ChannelNumber)) {
            GetDriver()->EnableADCChannel(m_ChannelNumber, true);
        }
    }

    int32 ringBufferSize = 0;
    CHECK_HARDWARE_ERROR(paramIn.ExtractParameter("IP_RingBufferSize", ringBufferSize, kMinRingBufferSize,
                                                  kMaxRingBufferSize, m_HWErrorMsgMain, true));
    if (ringBufferSize % 2 != 0) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "IP_RingBufferSize must be a multiple of 2");
        CHECK_HARDWARE_ERROR_TEXT("IP_RingBufferSize % 2");
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "m_CardInstance= %d, m_ChannelNumber= %d, IP_RingBufferSize= %d",
          m_CardInstance, m_ChannelNumber, ringBufferSize);

    CHECK_HARDWARE_ERROR(HWInterface::OpenInterface(paramIn));
    const int timerResult = NVLTimer::Instance().AddCallback(HWTimeProc, this);
    m_TimerRegistered = true;
    if (timerResult != NVLTimer::kOk) {
        LogHW(HWLOG_MIDDLE, XJLOG_CRITICAL, kLocation, "NVLTimer::AddCallback returned %d", timerResult);
    }
    GetDriver()->CtrlDAQ();
    return ClearBuffers(true, true);
}

void HWQJ8662::ReleaseChannel()
{
    if (m_TimerRegistered) {
        // Returns once no tick runs in this interface any more.
        NVLTimer::Instance().RemoveCallback(HWTimeProc, this);
        m_TimerRegistered = false;
    }
    if (!m_Driver) {
        return;
    }
    if (m_ChannelNumber != -1) {
        GetDriver()->SetupChannel(m_ChannelNumber, false);
    }
    GetDriver()->CtrlDAQ();
    QJ8662DrvManager::Instance().ReleaseDriver(m_Driver, m_ChannelNumber, *m_HWLogs, m_Owner);
    m_Driver = nullptr;
}

int HWQJ8662::Close()
{
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, "HWQJ8662::Close", "Enter, this= %lpPtr, m_CardInstance= %d, m_ChannelNumber= %d",
          this, m_CardInstance, m_ChannelNumber);
    ReleaseChannel();
    return HWInterface::Close();
}

int HWQJ8662::DriverSyncPossible(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8662::DriverSyncPossible";
    if (syncMasterChannel == -1) {
        return VerifyNoHWError();
    }
    if (!m_Driver || GetDriver()->GetFPGAVersion() <= 3) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                  "Synchronization is only possible on QJ8662 card with FPGA version 4 or higher!");
    } else {
        CheckSyncPair(kLocation, sensorChannel, syncMasterChannel, sensorChannel <= 5);
    }
    return VerifyNoHWError();
}

int HWQJ8662::SetupSyncMaster(int sensorChannel, int syncMasterChannel)
{
    static const char* const kLocation = "HWQJ8662::SetupSyncMaster";
    const int possible = DriverSyncPossible(sensorChannel, syncMasterChannel);
    if (possible != 0) {
        return possible;
    }
    return ApplySyncMaster(kLocation, sensorChannel, syncMasterChannel);
}

const ParamExchange::Entry* HWQJ8662::FindBaudrate(const ParamExchange& params)
{
    const ParamExchange::Entry* e = params.FindParameter("IP_RealSensorBaudrate", ParamExchange::INT32);
    return e ? e : params.FindParameter("IP_Baudrate", ParamExchange::INT32);
}

int HWQJ8662::ApplyHWParams(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8662::ApplyHWParams";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    params.SetParameter("IO_CardInstance", int32_t(m_CardInstance), true);
    params.SetParameter("IO_ChannelNumber", int32_t(m_ChannelNumber), true);
    if (IsSensorChannel()) {
        const int ch = m_ChannelNumber;
        int real = 0;
        const int desired = GetDriver()->GetBaudrate(ch, &real);
        params.SetParameter("IO_RealBaudrate", int32_t(real), true);
        params.SetParameter("IO_DesiredBaudrate", int32_t(desired), true);
        params.SetParameter("IO_Parity", int32_t(GetDriver()->GetParity(ch) ? 1 : 0), true);

        // Everything is read and checked before anything changes.
        int32_t baudrate = 0;
        int32_t forceFactor = -1;
        int32_t parity = 0;
        bool interruptEnabled = false;
        int32_t fifoTimerInterval = 0;
        int32_t readWidth = 0;
        bool baudGiven =
            params.ExtractParameter("IP_RealSensorBaudrate", baudrate, 1200, 80000000, m_HWErrorMsgMain, false);
        if (!baudGiven && !params.FindParameter("IP_RealSensorBaudrate")) {
            baudGiven = params.ExtractParameter("IP_Baudrate", baudrate, 1200, 80000000, m_HWErrorMsgMain, false);
        }
        params.ExtractParameter("CP_ForceBrFactor", forceFactor, -1, 1, m_HWErrorMsgMain, false);
        const bool parityGiven = params.ExtractParameter("IP_Parity", parity, 0, 2, m_HWErrorMsgMain, false);
        const bool interruptGiven =
            params.ExtractParameter("CP_QJ8662InterruptEnabled", interruptEnabled, m_HWErrorMsgMain, false);
        const bool intervalGiven =
            params.ExtractParameter("CP_QJ8662FIFOTimerInterval", fifoTimerInterval, 0, 255, m_HWErrorMsgMain, false);
        const bool widthGiven =
            params.ExtractParameter("CP_QJ8662RegisterReadWidth", readWidth, 0, 2, m_HWErrorMsgMain, false);
        CHECK_HARDWARE_ERROR_TEXT("params.ExtractParameter (IP_..., CP_QJ8662...)");
        if (parityGiven) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, parity= %d", parity);
            if (parity != 0 && parity != 2) {
                m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "QJ8662 does only allow none or even parity");
                CHECK_HARDWARE_ERROR_TEXT("m_Driver->SetParity (...)");
            }
        }
        bool kernelInterrupt = false;
        int kernelInterval = 0;
        int kernelWidth = 0;
        const bool tempGiven = interruptGiven || intervalGiven || widthGiven;
        if (tempGiven && !GetDriver()->GetTemporySettings(kernelInterrupt, kernelInterval, kernelWidth)) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                      "QJ8662 driver version does only allow changing temporary settings");
            CHECK_HARDWARE_ERROR_TEXT("m_Driver->GetTemporySettings (...)");
        }

        if (baudGiven) {
            LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Sensor channel, desiredBaudrate= %d, forceBrFactor= %d",
                  baudrate, forceFactor);
            const int realRate = GetDriver()->SetBaudrate(ch, baudrate, forceFactor);
            params.SetParameter("IA_Baudrate", int32_t(realRate), true);
        }
        if (parityGiven && !GetDriver()->SetParity(ch, parity)) {
            m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation, "QJ8662 does only allow none or even parity");
            CHECK_HARDWARE_ERROR_TEXT("m_Driver->SetParity (...)");
        }
        if (tempGiven) {
            if (interruptGiven) {
                kernelInterrupt = interruptEnabled;
            }
            if (intervalGiven) {
                kernelInterval = fifoTimerInterval;
            }
            if (widthGiven) {
                kernelWidth = readWidth;
            }
            if (!GetDriver()->SetTemporySettings(kernelInterrupt, kernelInterval, kernelWidth)) {
                m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kLocation,
                                          "Setting QJ8662 driver temporary settings failed");
                CHECK_HARDWARE_ERROR_TEXT("m_Driver->SetTemporySettings (...)");
            }
        }
    }
    return HWInterface::ApplyHWParams(params);
}

bool HWQJ8662::ParametersChanged(ParamExchange& params)
{
    if (IsOpen() && IsSensorChannel()) {
        const int ch = m_ChannelNumber;
        const ParamExchange::Entry* baud = FindBaudrate(params);
        if (baud && baud->GetInt() != GetDriver()->GetBaudrate(ch, nullptr)) {
            return true;
        }
        const ParamExchange::Entry* parity = params.FindParameter("IP_Parity", ParamExchange::INT32);
        if (parity && (parity->GetInt() == 2 ? 1 : 0) != GetDriver()->GetParity(ch)) {
            return true;
        }
        const ParamExchange::Entry* interrupt = params.FindParameter("CP_QJ8662InterruptEnabled", ParamExchange::INT32);
        const ParamExchange::Entry* interval = params.FindParameter("CP_QJ8662FIFOTimerInterval", ParamExchange::INT32);
        const ParamExchange::Entry* width = params.FindParameter("CP_QJ8662RegisterReadWidth", ParamExchange::INT32);
        if (interrupt || interval || width) {
            bool kernelInterrupt = false;
            int kernelInterval = 0;
            int kernelWidth = 0;
            if (!GetDriver()->GetTemporySettings(kernelInterrupt, kernelInterval, kernelWidth)) {
                return true;
            }
            if ((interrupt && (interrupt->GetInt() != 0) != kernelInterrupt) ||
                (interval && interval->GetInt() != kernelInterval) || (width && width->GetInt() != kernelWidth)) {
                return true;
            }
        }
    }
    return HWInterface::ParametersChanged(params);
}

int HWQJ8662::PrepareSending(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8662::PrepareSending";
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (!IsSensorChannel()) {
        return VerifyNoHWError();
    }
    CtrlDAQ(false, false);
    bool clearReceive = true;
    CHECK_HARDWARE_ERROR(clearReceive = params.ExtractParameterBool("IP_ClearReceiveBuffer", true, m_HWErrorMsgMain));
    if (clearReceive) {
        ReadFromHW(false);
    }
    return HWInterface::PrepareSending(params);
}

void HWQJ8662::SendDone(ParamExchange&, int)
{
    if (IsSensorChannel()) {
        CtrlDAQ(true, true);
    }
}

int HWQJ8662::SendCmdToSensor(ParamExchange& params)
{
    static const char* const kLocation = "HWQJ8662::SendCmdToSensor";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
        return VerifyNoHWError();
    }
    if (!IsSensorChannel()) {
        return QJ8662Cmd(params);
    }
    const int ch = m_ChannelNumber;
    XJBinaryBuffer command;
    bool hide = false;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", command, m_HWErrorMsgMain, true);
                         hide = params.ExtractParameterBool("CP_HideAtLogging", false, m_HWErrorMsgMain));
    GetDriver()->SetSyncBypass(ch, true);
    const uint8* bytes = reinterpret_cast<const uint8*>(command.c_str());
    const int total = command.GetLength();
    if (!hide) {
        LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "SP_CmdStr <h>", total, bytes);
    }
    int piece = m_MaxPacketSize;
    int pauseMs = m_PacketDelay;
    if (m_MaxPacketSize == 2147483647 && m_PacketDelay == 0) {
        const QJ8662::CommandPacing pacing = QJ8662::CalcCommandPacing(GetBaudrate(), GetBitsPerCharacter());
        piece = pacing.pieceSize;
        pauseMs = pacing.pauseMs;
    }
    if (piece <= 0) {
        piece = 1;
    }
    for (int pos = 0; pos < total; pos += piece) {
        const int len = total - pos < piece ? total - pos : piece;
        if (!hide && len < total) {
            LogHWData(HWLOG_MIDDLE, XJLOG_DATA, kLocation, "WriteCmd <h>", len, bytes + pos);
        }
        if (GetDriver()->WriteCmd(ch, bytes + pos, len, hide) < 0) {
            // No answer will follow: the channel goes back into its group.
            GetDriver()->SetSyncBypass(ch, false);
            m_HWErrorMsgMain.SetLastWinError(ERR_HW_COMMUNICATION, kLocation, "WriteCmd failed");
            return VerifyNoHWError();
        }
        if (pauseMs > 0) {
            SleepMs(pauseMs);
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8662::QJ8662Cmd(ParamExchange& params)
{
    LogHW(HWLOG_LOW, XJLOG_TRACE, kCmdLocation, "Enter, this= %lpPtr", this);
    if (!IsOpen()) {
        m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kCmdLocation, "");
        return VerifyNoHWError();
    }
    XJBinaryBuffer buffer;
    CHECK_HARDWARE_ERROR(params.ExtractParameter("SP_CmdStr", buffer, m_HWErrorMsgMain, true));
    if (buffer.GetLength() < 4) {
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCmdLocation,
                                  "SP_CmdStr of a register command must begin with a 32-bit command number!");
        return VerifyNoHWError();
    }
    uint8* data = reinterpret_cast<uint8*>(buffer.GetBuffer());
    const int number = GetLe32(data);
    const QJ8662::RegisterCommand* layout = QJ8662::FindRegisterCommand(number);
    const CmdHandler* handler = FindHandler(number);
    if (!layout || !handler) {
        XJStringA text;
        text.Format("Unknown QJ8662 register command %d!", number);
        m_HWErrorMsgMain.SetError(ERR_UNKNOWN_SENSOR_COMMAND, kCmdLocation, text);
        return VerifyNoHWError();
    }
    const int needed = QJ8662::RegisterCommandBytes(*layout);
    if (buffer.GetLength() < needed) {
        XJStringA text;
        text.Format("SP_CmdStr of %s must hold %d bytes (command number, arguments and room for the answers), but "
                    "has %d!",
                    layout->name, needed, buffer.GetLength());
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCmdLocation, text);
        return VerifyNoHWError();
    }
    const int argCount = QJ8662::CountNames(layout->argNames);
    const int answerCount = QJ8662::CountNames(layout->answerNames);
    CmdValues args{};
    CmdValues answers{};
    uint8* answerPos = const_cast<uint8*>(ReadValues(data + 4, argCount, layout->argDoubles, args));

    switch (layout->requirement) {
    case QJ8662::CmdRequirement::DigitalIO:
        if (!GetDriver()->IsDigitalIOAvailable()) {
            m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCmdLocation, kNoDigitalIO);
        }
        break;
    case QJ8662::CmdRequirement::ADC:
        if (!GetDriver()->IsADCAvailable()) {
            m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCmdLocation, kNoADC);
        }
        break;
    case QJ8662::CmdRequirement::HwRevision1:
        if (GetDriver()->GetHWRevision() < 1) {
            m_HWErrorMsgMain.SetError(ERR_FUNCTION_NOT_SUPPORTED, kCmdLocation, kNoPowerSwitch);
        }
        break;
    case QJ8662::CmdRequirement::None:
        break;
    }
    CHECK_HARDWARE_ERROR_TEXT(layout->name);
    // The driver ignores a channel it has no such function for; the caller
    // hears about it instead of getting zeros.
    const int ch = args.i[0];
    bool channelOk = true;
    switch (layout->channel) {
    case QJ8662::CmdChannel::Any:
        channelOk = QJ8662Drv::IsChannel(ch);
        break;
    case QJ8662::CmdChannel::Encoder:
        channelOk = QJ8662Drv::IsEncoderChannel(ch);
        break;
    case QJ8662::CmdChannel::ADC:
        channelOk = QJ8662Drv::IsADCChannel(ch);
        break;
    case QJ8662::CmdChannel::None:
        break;
    }
    if (!channelOk) {
        XJStringA text;
        text.Format("Channel %d is not valid for %s!", ch, layout->name);
        m_HWErrorMsgMain.SetError(ERR_WRONG_PARAMETER, kCmdLocation, text);
        return VerifyNoHWError();
    }

    if (number == 17) {
        LogHW(HWLOG_LOW, XJLOG_TRACE, kCmdLocation, "Set_TimerFrequency (before) timer= %d, frequency= %f, ratio= %f",
              args.i[0], args.d[0], args.d[1]);
    }
    if (handler->run(*this, *GetDriver(), args, answers) != 0) {
        return VerifyNoHWError();
    }
    WriteValues(answerPos, answerCount, layout->answerDoubles, answers);
    if (number == 17) {
        LogHW(HWLOG_LOW, XJLOG_TRACE, kCmdLocation, "Set_TimerFrequency (after) timer= %d, frequency= %f, ratio= %f",
              args.i[0], answers.d[0], answers.d[1]);
    } else {
        XJStringA line(layout->logName);
        bool first = true;
        AppendValues(line, layout->argNames, layout->argDoubles, args, first);
        AppendValues(line, layout->answerNames, layout->answerDoubles, answers, first);
        LogHW(HWLOG_LOW, XJLOG_TRACE, kCmdLocation, "%s", line.c_str());
    }
    params.SetParameter("SA_CompleteAnswer", buffer, true);
    params.SetParameter("CA_CompleteSensorAnswerTimeout", 300.0, true);
    params.SetParameter("CA_RestSensorAnswerTimeout", 300.0, true);
    LogHW(HWLOG_LOW, XJLOG_TRACE, kCmdLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8662::ReadAnswerDone()
{
    static const char* const kLocation = "HWQJ8662::ReadAnswerDone";
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr", this);
    const int pending = VerifyNoHWError();
    if (pending != 0) {
        return pending;
    }
    if (IsOpen() && IsSensorChannel()) {
        GetDriver()->SetSyncBypass(m_ChannelNumber, false);
        if (GetDriver()->IsSynchronized(m_ChannelNumber)) {
            m_HWErrorMsgAsync.SetError(ERR_WARNING, kLocation, kQJ8662SyncLostText);
            return ERR_WARNING;
        }
    }
    LogHW(HWLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoHWError()");
    return VerifyNoHWError();
}

int HWQJ8662::ClearBuffers(bool clearHWDevice, bool clearTimestamp)
{
    static const char* const kLocation = "HWQJ8662::ClearBuffers";
    if (clearHWDevice) {
        if (!IsOpen()) {
            m_HWErrorMsgMain.SetError(ERR_NOT_OPEN, kLocation, "");
            return VerifyNoHWError();
        }
        GetDriver()->ReadKernelDriver();
    }
    if (m_Driver && m_ChannelNumber != -1) {
        GetDriver()->ClearData(m_ChannelNumber);
    }
    return HWInterface::ClearBuffers(clearHWDevice, clearTimestamp);
}

int HWQJ8662::CheckHWErrorAsync(ErrorMsg& out)
{
    static const char* const kLocation = "HWQJ8662::CheckHWErrorAsync";
    const int base = HWInterface::CheckHWErrorAsync(out);
    if (base != 0) {
        return base;
    }
    if (!m_Driver || m_ChannelNumber == -1) {
        return 0;
    }
    bool fifoOverflow = false;
    int lostBytes = 0;
    int syncErrors = 0;
    bool parityError = false;
    int32 repeated = 0;
    GetDriver()->GetOverflow(m_ChannelNumber, fifoOverflow, lostBytes, syncErrors, parityError, &repeated);
    XJStringA text;
    int code = 0;
    if (fifoOverflow) {
        text = "FIFO on QJ8662 card had an overflow!";
        code = ERR_OVERFLOW;
    }
    if (lostBytes != 0) {
        text.FormatAppend("%sQJ8662 kernel ring buffer overflow! %d bytes lost.", text.IsEmpty() ? "" : "\r\n",
                          lostBytes);
        code = ERR_OVERFLOW;
    }
    if (syncErrors != 0) {
        text.FormatAppend("%sQJ8662 had synchronization error! %d bytes could not be assigned to a channel.",
                          text.IsEmpty() ? "" : "\r\n", syncErrors);
        code = ERR_HW_COMMUNICATION;
    }
    if (parityError) {
        text.FormatAppend("%sQJ8662 detected a parity error!", text.IsEmpty() ? "" : "\r\n");
        code = ERR_HW_COMMUNICATION;
    }
    if (repeated != 0) {
        // Repeated frames are values that were never measured: marked, as
        // a warning unless an error applies.
        text.FormatAppend("%sQJ8662 repeated %d frames of this channel to keep the driver synchronization!",
                          text.IsEmpty() ? "" : "\r\n", int(repeated));
        if (code == 0) {
            code = ERR_WARNING;
        }
    }
    if (text.IsEmpty()) {
        return 0;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "QJ8662Drv::GetOverflow returned error: %s", text.c_str());
    out.SetError(code, kLocation, text);
    return code;
}

void HWQJ8662::ReadFromHW(bool)
{
    if (!IsOpen()) {
        return;
    }
    GetDriver()->ReadKernelDriver();
    ReadQJ8662();
}

void HWQJ8662::ReadQJ8662()
{
    static const char* const kLocation = "HWQJ8662::ReadQJ8662";
    if (!IsOpen() || m_ChannelNumber == -1) {
        return;
    }
    LogHW(HWLOG_LOW, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, m_ChannelNumber= %d", this, m_ChannelNumber);
    XJAutoLock readLock(m_DeviceReadLock);
    double receiveTime = 0.0;
    const size_t count = GetDriver()->GetChannelData(m_ChannelNumber, m_ReadWords, receiveTime);
    m_ReadBytes.clear();
    if (IsSensorChannel()) {
        // One received byte per word.
        m_ReadBytes.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            m_ReadBytes.push_back(uint8(m_ReadWords[i]));
        }
    } else {
        m_ReadBytes.resize(count * 2);
        for (size_t i = 0; i < count; ++i) {
            m_ReadBytes[2 * i] = uint8(m_ReadWords[i]);
            m_ReadBytes[2 * i + 1] = uint8(m_ReadWords[i] >> 8);
        }
    }
    XJAutoLock writeLock(m_BufferWriteLock);
    LogHWData(HWLOG_LOW, XJLOG_DATA, kLocation, "Driver.GetChannelData <h>", int(m_ReadBytes.size()),
              m_ReadBytes.data());
    if (!m_ReadBytes.empty() && m_Owner &&
        !m_Owner->ProcessReadDataToRingBuffer(m_ReadBytes.data(), int32(m_ReadBytes.size()), this, receiveTime)) {
        LogHW(HWLOG_LOW, XJLOG_WARNING, kLocation, "ProcessReadDataToRingBuffer (len= %d) failed, discard data!",
              int(m_ReadBytes.size()));
    }
}

int HWQJ8662::GetBaudrate() const
{
    return IsOpen() && m_ChannelNumber != -1 ? GetDriver()->GetBaudrate(m_ChannelNumber, nullptr) : 0;
}

int HWQJ8662::GetBitsPerCharacter() const
{
    if (!IsOpen() || m_ChannelNumber == -1) {
        return 0;
    }
    // Start bit, eight data bits, one stop bit and the parity bit when used.
    return 1 + 8 + 1 + (GetDriver()->GetParity(m_ChannelNumber) ? 1 : 0);
}

double HWQJ8662::GetSynchronizedDatarate() const
{
    if (!IsOpen() || m_ChannelNumber == -1) {
        return -1.0;
    }
    if (IsSensorChannel()) {
        return GetDriver()->GetSyncMasterDatarate(m_ChannelNumber);
    }
    const double rate = GetDriver()->GetDatarateOfLatchSrc(m_ChannelNumber);
    GetDriver()->SetDatarate(m_ChannelNumber, rate);
    return rate;
}

void HWQJ8662::SetDatarate(double datarate)
{
    if (IsOpen() && m_ChannelNumber != -1) {
        GetDriver()->SetDatarate(m_ChannelNumber, datarate);
    }
}
