// Construction, opening, properties, texts and the command-sending and
// setup-record hooks of the multi-peak confocal base.
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"

#include "Base/XJAutoLock.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/ConfocalAsciiOutput.h"

namespace {

// The fields of the state word ("Additional State").
struct VqqStateField {
    uint32 mask;
    const char* label;
    const char* values;  // null: none
};
const VqqStateField kVqqStateFields[] = {
    {0x00000001u, "Peak starts too early", "|active"},
    {0x00000002u, "Peak ends too late", "|active"},
    {0x00000004u, "There is no peak present", "|active"},
    {0x00000008u, "There are fewer peaks available as selected", "|active"},
    {0x00000010u, "Not all peaks are calculated, peaks are too close to each other", "|active"},
    {0x00000020u, "Peak is located in front of the measuring range (MR)", "|active"},
    {0x00000040u, "Peak is located behind the measuring range (MR)", "|active"},
    {0x00000080u, "Reserved", nullptr},
    {0x00000100u, "Reserved", nullptr},
    {0x00000200u, "Reserved", nullptr},
    {0x00000400u, "LED Ethernet speed", "off|orange"},
    {0x00000800u, "LED Ethernet link detection & activity", "off|green"},
    {0x00003000u, "LED Status", "off|green|red|yellow"},
    {0x00004000u, "Reserved", nullptr},
    {0x00008000u, "Measuring value is triggered", "|active"},
    {0x00030000u, "LED Intensity", "off|green|red|yellow"},
    {0x000C0000u, "LED Range", "off|green|red|yellow"},
    {0x00100000u, "Switching output error 1", "low|high"},
    {0x00200000u, "Switching output error 2", "low|high"},
    {0x00400000u, "Reserved", nullptr},
    {0x00800000u, "Reserved", nullptr},
    {0x01000000u, "Durability of the external light source exceeded", "|active"},
    {0x02000000u, "Reserved", nullptr},
    {0x04000000u, "External xenon light source is too hot", "|active"},
    {0x08000000u, "External xenon light source is out of order", "|active"},
    {0x10000000u, "Reserved", nullptr},
    {0x20000000u, "Overload of the switching outputs", "|active"},
    {0x40000000u, "DA converter error", "|active"},
    {0x80000000u, "Reserved", nullptr},
};

// Interface numbers of IP_Interface the controllers are reached through:
// RS232, QJ8669, TCP/IP, QJ8662, QJ8669_USB, QJ8662_ETH.
bool VqqSupportedInterface(int32 type)
{
    return type == 1 || type == 2 || type == 3 || type == 6 || type == 8 || type == 10;
}

}  // namespace

SensorVQ_QNV::SensorVQ_QNV(XJLogFileList& parentLogs) : SensorVQ(parentLogs)
{
    for (std::atomic<int32>& p : m_SelectedData) {
        p.store(0);
    }
}

SensorVQ_QNV::~SensorVQ_QNV() = default;

bool SensorVQ_QNV::IsInterfaceSupported(int32 interfaceType)
{
    return VqqSupportedInterface(interfaceType == 0 ? m_InterfaceType : interfaceType);
}

ERR_CODE SensorVQ_QNV::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        XJAutoLock lock(DataLock());
        for (std::atomic<int32>& p : m_SelectedData) {
            p.store(-1);
        }
        m_NumberOfPeaks.store(-1);
        m_Output.m_Word1.store(0);
        m_Output.m_Word2.store(0);
        m_SensorInfo[Ch1].m_Range[LOWER].store(0.0);
        m_SensorInfo[Ch1].m_Range[UPPER].store(0.0);
        m_SensorInfo[Ch1].m_SensorName.Empty(true);
        m_SensorInfo[Ch1].m_SerialNumber.Empty(true);
    }
    const ERR_CODE r = SensorVQ::Open(params);
    ErrorMsgNoError ignored;
    int32 resolution = 0;
    if (params.ExtractParameter("IP_TimerResolution", resolution, ignored, false)) {
        m_DefaultTimerResolution = resolution;
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "SensorVQ_QNV::Open", "Set m_DefaultTimerResolution= %d",
                     int(m_DefaultTimerResolution));
    return r;
}

ERR_CODE SensorVQ_QNV::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

double SensorVQ_QNV::SensorUartClock()
{
    return 80000000.0;
}

ERR_CODE SensorVQ_QNV::ErrorValueText(ParamExchange& params)
{
    SHOW_SENSOR_ERROR(SensorVQ::ErrorValueText(params));
    XJStringA text;
    SHOW_SENSOR_ERROR(params.ExtractParameter("SA_SensorErrorValueText", text, m_SensorErrorMsg, false));
    // These controllers report -1 .. -7 only; the raw codes of -8 .. -10
    // give the plain error value.
    text.Replace("-8: Measurement cannot be evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is off\r\n",
                 "");
    params.SetParameter("SA_SensorErrorValueText", text, true);
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ_QNV::GetSensorStateDescription(ParamExchange& params)
{
    XJStringA text;
    for (const VqqStateField& f : kVqqStateFields) {
        if (!text.IsEmpty()) {
            text += "\r\n";
        }
        text.FormatAppend("0x%08X: %s", unsigned(f.mask), f.label);
        if (f.values) {
            text.FormatAppend(":%s", f.values);
        }
    }
    params.SetParameter("SA_StateSignalName", XJStringA("Additional State"), true);
    params.SetParameter("SA_SensorStateDescription", text, false);
    return VerifyNoSensorError();
}

ERR_CODE SensorVQ_QNV::PrepareSending(ParamExchange& params, SCmd_t cmdIdx)
{
    HWInterface* data = DataHWDev();
    HWInterface* cmd = CmdHWDev();
    if (data && data != cmd && cmdIdx == 9 /* Get_Video */) {
        // The unread frames of a running stream go with the clear: a loss
        // the next data call tells.
        const bool streaming = CheckDataOn();
        data->m_LastClearedBytes.store(0);
        if (data->ClearBuffers(true, true) != 0) {
            return data->TakeHWError(m_SensorErrorMsg);
        }
        const int32 cleared = data->m_LastClearedBytes.exchange(0);
        if (streaming && cleared > 0) {
            NoteCommandClear(cleared, XJStringA("Get_Video"));
        }
    }
    return SensorVQ::PrepareSending(params, cmdIdx);
}

ERR_CODE SensorVQ_QNV::SendDone(ParamExchange& params, int32 sendResult)
{
    static const char* const kLocation = "SensorVQ_QNV::SendDone";
    const ERR_CODE r = ZKSensor::SendDone(params, sendResult);
    if (r != 0) {
        return r;
    }
    XJStringA command;
    SHOW_SENSOR_ERROR(params.ExtractParameter("S_Command", command, m_SensorErrorMsg, true));
    const int32 local = LocalInterfaceType();
    if ((local == 1 || local == 3) && command == "Set_Default") {
        int32 type = 0;
        SHOW_SENSOR_ERROR(params.ExtractParameter("SP_DefaultType", type, m_SensorErrorMsg, true));
        if (type == 0) {
            // The controller answers and goes on at its default rate.
            SleepMs(15);
            params.SetParameter("IP_Baudrate", int32_t(115200), true);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Set_Default ALL: port to 115200 Bd");
            return CheckHWParameter(params, true);
        }
    }
    return VerifyNoSensorError();
}

bool SensorVQ_QNV::AddSetupHeaderParameters(XJStringA& text, double* specialTimeout)
{
    return AddMaterialTable_QNV(text, specialTimeout);
}

bool SensorVQ_QNV::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    // The QNV8993 has neither table: its record must not ask for them.
    const bool statistic = GenSetupLineIfKnown(text, "Get_StatisticSignal", specialTimeout);
    const bool master = GenSetupLineIfKnown(text, "Get_MasterSignal", specialTimeout);
    return statistic || master;
}

int32 SensorVQ_QNV::SyncModeValue()
{
    return ConfocalAscii::SyncModeValueOf(m_SyncMode.load(), 3);
}

int32 SensorVQ_QNV::FramesInBytes(int32 bytes, int32 bytesPerFrame)
{
    const int32 frames = bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
    // A video stream is read one frame at a time.
    return m_MeasureMode.load() == 4 && frames > 1 ? 1 : frames;
}

XJStringA SensorVQ_QNV::SensorInfoText()
{
    XJStringA text;
    XJAutoLock lock(DataLock());
    if (!m_SensorInfo[Ch1].m_SensorName.IsEmpty()) {
        text.FormatAppend("SensorName=%s\r\n", m_SensorInfo[Ch1].m_SensorName.c_str());
    }
    if (!m_SensorInfo[Ch1].m_SerialNumber.IsEmpty()) {
        text.FormatAppend("SerialNumber=%s\r\n", m_SensorInfo[Ch1].m_SerialNumber.c_str());
    }
    return text;
}

int32 SensorVQ_QNV::TriggerDiffLimit()
{
    switch (SensorType()) {
    case 26:
        return 33333;
    case 30:
    case 39:
    case 44:
        return 100000;
    default:
        return 0;
    }
}

void SensorVQ_QNV::MeasrateLimits(int32& low, int32& high)
{
    switch (SensorType()) {
    case 26:
        low = 571;
        high = 133333;
        break;
    case 30:
        low = 4000;
        high = 400000;
        break;
    case 39:
        low = 16000;
        high = 400000;
        break;
    case 44:
        low = 1600;
        high = 400000;
        break;
    default:
        low = 1;
        high = 1;
        break;
    }
    if (m_DataOutInterface.load() == 1) {
        low /= 2;
        high /= 2;
    }
}
