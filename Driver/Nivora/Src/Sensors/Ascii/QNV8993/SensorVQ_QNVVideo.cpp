// The video signals of the multi-peak controllers: six over Ethernet (raw,
// dark, light, dark table, light table, threshold), none over RS-422.
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"

namespace {

struct VqvSignal {
    const char* name;
    const char* activate;
    const char* answer;
};
const VqvSignal kVqvSignals[6] = {
    {"Raw", "SP_OutputVideoRaw_ETH", "SA_VideoRaw"},
    {"Dark", "SP_OutputVideoDark_ETH", "SA_VideoDark"},
    {"Light", "SP_OutputVideoLight_ETH", "SA_VideoLight"},
    {"DarkTable", "SP_OutputVideoDarkTable_ETH", "SA_VideoDarkTable"},
    {"LightTable", "SP_OutputVideoLightTable_ETH", "SA_VideoLightTable"},
    {"Threshold", "SP_OutputVideoThreshold_ETH", "SA_VideoThreshold"},
};

}  // namespace

ERR_CODE SensorVQ_QNV::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorVQ_QNV::GetPossibleVideoSignals";
    if (m_DataOutInterface.load() != 2) {
        return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
    }
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(6), true);
    for (int32 n = 1; n <= 6; ++n) {
        const VqvSignal& s = kVqvSignals[n - 1];
        params.SetParameter(XJStringA::FormatS("SA_PossibleVideoSignalName#%d", int(n)).c_str(), XJStringA(s.name),
                            true);
        params.SetParameter(XJStringA::FormatS("SA_ActivateSignalParameter#%d", int(n)).c_str(), XJStringA(s.activate),
                            true);
        params.SetParameter(XJStringA::FormatS("SA_ReadSignalParameter#%d", int(n)).c_str(), XJStringA(s.answer), true);
    }
    for (int32 n = 1; n <= 6; ++n) {
        params.SetParameter(XJStringA::FormatS("SA_PixelValueMax#%d", int(n)).c_str(), int32_t(16383), true);
    }
    params.SetParameter("SA_ActivateSignalCmd", XJStringA("S_Command=Update_OutputVideo_ETH"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);

    ParamExchange local{XJStringA("Get_MeasureMode")};
    SHOW_SENSOR_ERROR(CallSensorCmd(kLocation, params, local, specialTimeout));
    int32 mode = 0;
    SHOW_SENSOR_ERROR(local.ExtractParameter("SA_MeasureMode", mode, m_SensorErrorMsg, true));
    if (mode != 4) {
        params.SetParameter("SA_ActivateVideoModeCmd", XJStringA("S_Command=Set_MeasureMode SP_MeasureMode=4"), true);
        if (mode == 2) {
            params.SetParameter("SA_DisableVideoModeCmd", XJStringA("S_Command=Set_MeasureMode SP_MeasureMode=0"),
                                true);
        }
    }
    params.SetParameter("SA_ThresholdCmd", XJStringA("Threshold"), true);
    params.SetParameter("SA_ThresholdParameter", XJStringA("Threshold"), true);
    params.SetParameter("SA_ThresholdMin", 0.0, true);
    params.SetParameter("SA_ThresholdMax", 99.0, true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

int32 SensorVQ_QNV::VideoSignalCount()
{
    const uint32 video = (m_Output.m_Word2.load() & kVideoBits) >> 3;
    int32 n = 0;
    for (uint32 b = video; b != 0; b &= b - 1) {
        ++n;
    }
    return n;
}

const char* SensorVQ_QNV::VideoSignalAnswerName(int32 signal)
{
    if (signal < 0) {
        return nullptr;
    }
    const uint32 video = (m_Output.m_Word2.load() & kVideoBits) >> 3;
    int32 n = 0;
    for (int32 bit = 0; bit < 6; ++bit) {
        if (video & (1u << bit)) {
            if (n == signal) {
                return kVqvSignals[bit].answer;
            }
            ++n;
        }
    }
    return nullptr;
}

bool SensorVQ_QNV::VideoSignalsSupported()
{
    return m_MeasureMode.load() == 4 && RemoteInterfaceType() == 2 && m_DataOutInterface.load() == 2 &&
           VideoSignalCount() > 0;
}
