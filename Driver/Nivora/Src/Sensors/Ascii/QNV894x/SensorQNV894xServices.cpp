// What the QNV894x series tells the core about itself: interfaces and
// properties, video signals, the synchronisation mode, the opening step,
// and the network services of the sensor finder (discovery and the IP
// configuration of a found controller).
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "Src/Finder/EthernetBrowsing.h"
#include "Src/Finder/UDPSensorBrowser.h"

namespace {

const char* const kQ894sVideoNames[3] = {"Raw_Ch1", "Dark_Ch1", "Light_Ch1"};
const char* const kQ894sVideoParams[3] = {"SP_OutputVideoRaw_Ch1", "SP_OutputVideoDark_Ch1", "SP_OutputVideoLight_Ch1"};
const char* const kQ894sVideoAnswers[6] = {"SA_VideoRaw_Ch1", "SA_VideoDark_Ch1", "SA_VideoLight_Ch1",
                                           "SA_VideoRaw_Ch2", "SA_VideoDark_Ch2", "SA_VideoLight_Ch2"};

int32 q894sBits(uint32 word)
{
    int32 n = 0;
    for (int32 b = 0; b < 6; ++b) {
        n += int32((word >> b) & 1u);
    }
    return n;
}

}  // namespace

ERR_CODE SensorQNV894x::GetSensorProperties(ParamExchange& params)
{
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return SensorVQ::GetSensorProperties(params);
}

double SensorQNV894x::SensorUartClock()
{
    return 90000000.0;
}

int32 SensorQNV894x::SyncModeValue()
{
    return ConfocalAscii::SyncModeValueOf(m_SyncMode.load(), 5);
}

int32 SensorQNV894x::EthernetHeaderKind()
{
    return 0;
}

int32 SensorQNV894x::VideoSignalCount()
{
    return q894sBits(m_Output.m_Video.load());
}

const char* SensorQNV894x::VideoSignalAnswerName(int32 signal)
{
    if (signal < 0) {
        return nullptr;
    }
    const uint32 word = m_Output.m_Video.load();
    int32 seen = 0;
    for (int32 b = 0; b < 6; ++b) {
        if ((word >> b) & 1u) {
            if (seen == signal) {
                return kQ894sVideoAnswers[b];
            }
            ++seen;
        }
    }
    return nullptr;
}

bool SensorQNV894x::VideoSignalsSupported()
{
    return VideoSignalCount() > 0;
}

ERR_CODE SensorQNV894x::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    const int32 iface = m_DataOutInterface.load();
    if (iface != 1 && iface != 2) {
        return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
    }
    const bool eth = iface == 2;
    const char* ending = eth ? "_ETH" : "_RS422";
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(3), true);
    for (int32 i = 0; i < 3; ++i) {
        const int n = int(i + 1);
        params.SetParameter(XJStringA::FormatS("SA_PossibleVideoSignalName#%d", n).c_str(),
                            XJStringA(kQ894sVideoNames[i]), true);
        params.SetParameter(XJStringA::FormatS("SA_ActivateSignalParameter#%d", n).c_str(),
                            XJStringA::FormatS("%s%s", kQ894sVideoParams[i], ending), true);
        params.SetParameter(XJStringA::FormatS("SA_ReadSignalParameter#%d", n).c_str(),
                            XJStringA(kQ894sVideoAnswers[i]), true);
    }
    for (int n = 1; n <= 3; ++n) {
        params.SetParameter(XJStringA::FormatS("SA_PixelValueMax#%d", n).c_str(), int32_t(4095), true);
    }
    XJStringA prepare;
    if (CollectPossibleVideoSignals(params, eth ? 1 : 2, prepare, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               "DisableVideoCmd (paramOut, isEth ? SensorInterface::RS422 : SensorInterface::Ethernet, "
                               "disableVideoCmd, specialTimeout)");
    }
    if (GetChartTypeSetting(params, prepare, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "DisableChartTypeCmd (paramOut, disableVideoCmd, specialTimeout)");
    }
    params.SetParameter("SA_PrepareVideosite", prepare, false);
    static const ConfocalAscii::StaticVideoSignal kStatic[] = {
        {"DarkCorrTable", "Get_DarkCorrTable", "SA_DarkCorrTable"},
        {"LightCorrTable", "Get_LightCorrTable", "SA_LightCorrTable"},
    };
    ConfocalAscii::PutVideoPageCommands(params, eth, kStatic, 2);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

ERR_CODE SensorQNV894x::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorQNV894x::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0);
    const int32 remote = RemoteInterfaceType();
    const int32 iface = m_DataOutInterface.load();
    const bool eth = remote == 2 && iface != 2;
    if (eth || (remote == 1 && iface != 1)) {
        const char* ending = eth ? "_ETH" : "_RS422";
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                         "Call sensor command Update_Output%s (SP_OutputVideoRaw_Ch1%s=0, SP_OutputVideoDark_Ch1%s=0, "
                         "SP_OutputVideoLight_Ch1%s=0, opt. SP_OutputVideoRaw_Ch2%s=0, SP_OutputVideoDark_Ch2%s=0, "
                         "SP_OutputVideoLight_Ch2%s=0)",
                         ending, ending, ending, ending, ending, ending, ending);
        ParamExchange local{XJStringA::FormatS("Update_Output%s", ending)};
        for (const char* name : kQ894sVideoParams) {
            local.SetParameter(XJStringA::FormatS("%s%s", name, ending).c_str(), int32_t(0), true);
        }
        XJStringA answers;
        if (CallSensorCmdToText(kLocation, params, local, answers, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, errorOut, localParamsIn, allAnswerParameters, "
                                   "specialTimeout)");
        }
    }
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorQNV894x::Open(ParamExchange& params)
{
    if (!m_SensorOpen.load()) {
        ResetOutputAndSensorInfo();
    }
    return SensorVQ::Open(params);
}

// ---------------------------------------------------------------------------
// The sensor finder.

int32 SensorQNV894x::StartBrowseSensor(ParamExchange&, UDPSensorBrowser* browser)
{
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, "SensorQNV894x::StartBrowseSensor", "Enter, this= %lpPtr",
                     static_cast<void*>(this));
    if (!browser) {
        return 0;
    }
    return SendEthernetIdentityRequests(*browser) ? 40 : 0;
}

ERR_CODE SensorQNV894x::BrowseSensor(UDPSensorBrowser* browser, std::vector<ParamExchange>& results, int32 step)
{
    const ERR_CODE r = SensorVQ::BrowseSensor(browser, results, step);
    MarkFoundNotAccessible(results);
    return r;
}

ERR_CODE SensorQNV894x::SetIPConfig(ParamExchange& params)
{
    const XJStringA protocol = params.ExtractParameterStr("IP_SearchProtocol", XJStringA("SSDP"), m_SensorErrorMsg);
    if (const ERR_CODE r =
            SendIPConfigByProtocol(protocol, params, *m_SensorLogs, m_SensorErrorMsg, "SensorQNV894x::SetIPConfig")) {
        return r;
    }
    return VerifyNoSensorError();
}
