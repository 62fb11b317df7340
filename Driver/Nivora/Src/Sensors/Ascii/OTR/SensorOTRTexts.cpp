// The interferometric sensors' answers to the program's questions without
// measuring: the video signal and the video page's commands, the error-value
// and state-word texts, the supported interfaces and baud rates, and the
// stored measurement settings.
#include "Src/Sensors/Ascii/OTR/SensorOTRModels.h"

#include <vector>

namespace {

// The numbers listed are the ones SensorOTR::ErrorValue keeps in its replacement values, so a
// value of -10000000004 belongs to the line for -4. A change to one needs the same change to the
// other.
const char* const kOtrtErrorValueText = "-4: No peak detected\r\n"
                                        "-5: Peak is located in front of the measuring range\r\n"
                                        "-6: Peak is located after the measuring range\r\n"
                                        "-7: Measuring value cannot be calculated\r\n"
                                        "-8: Measure value outside presentable area\r\n"
                                        "-14: Hardware error\r\n";

// Each line holds a bit mask, a name and the texts for the values of that field, split by "|": two
// texts for one bit, four for two bits, none for a reserved bit. The mask 0x00008000 has an empty
// first text, so nothing is named while the bit is 0. Together the masks cover all 32 bits without
// overlap, which a new or changed line has to preserve. The last entry is two literals joined by
// the compiler; a comma between them would make a broken extra line.
const char* const kOtrtStateLines[] = {
    "0x00000001: Encoder 2 trace N:low|high",
    "0x00000002: Encoder 2 trace B:low|high",
    "0x00000004: Encoder 2 trace A:low|high",
    "0x00000008: Encoder 1 trace N:low|high",
    "0x00000010: Encoder 1 trace B:low|high",
    "0x00000020: Encoder 1 trace A:low|high",
    "0x00000040: TEC Temperature status:low|high",
    "0x00000080: TriggerIn status:low|high",
    "0x00000100: Switching output 1 status:low|high",
    "0x00000200: Switching output 1:low|high",
    "0x00000400: Switching output 2 status:low|high",
    "0x00000800: Switching output 2:low|high",
    "0x00001000: Trigger/Sync output status:low|high",
    "0x00002000: Trigger/Sync output:low|high",
    "0x00004000: Reserved",
    "0x00008000: Measuring value is triggered:|active",
    "0x00030000: LED Intensity:off|green|red|yellow",
    "0x000C0000: LED Range:off|green|red|yellow",
    "0x00300000: Internal Light Source SLED:off|green|red|yellow",
    "0x00C00000: Pilot Laser:off|green|red|yellow",
    "0x03000000: LED Status:off|green|red|yellow",
    "0x04000000: LED EtherCAT IN link detection & activity:off|green",
    "0x08000000: LED EtherCAT IN speed:off|orange",
    "0x10000000: LED Ethernet link detection & activity:off|green",
    "0x20000000: LED Ethernet speed:off|orange",
    "0xC0000000: Internal Light Source SLED state:SLED off or current monitoring in work area|SLED on and current "
    "monitoring report exceedance|SLED on and current monitoring report undershoot|SLED emergency off",
};

// Differs from the general table in more than names: the temperature bit, both pilot laser bits
// and the top two bits are reserved here, and 0x08000000 reads off or green instead of off or
// orange. The reserved pairs are listed as single bits, so the masks still cover the whole word.
const char* const kOtrtStateLines3866[] = {
    "0x00000001: Encoder 2 trace N:low|high",
    "0x00000002: Encoder 2 trace B:low|high",
    "0x00000004: Encoder 2 trace A:low|high",
    "0x00000008: Encoder 1 trace N:low|high",
    "0x00000010: Encoder 1 trace B:low|high",
    "0x00000020: Encoder 1 trace A:low|high",
    "0x00000040: Reserved",
    "0x00000080: TriggerIn status:low|high",
    "0x00000100: Switching output 1 status:low|high",
    "0x00000200: Switching output 1 active:low|high",
    "0x00000400: Switching output 2 status:low|high",
    "0x00000800: Switching output 2 active:low|high",
    "0x00001000: Trigger/Sync output status:low|high",
    "0x00002000: Trigger/Sync output:low|high",
    "0x00004000: Reserved",
    "0x00008000: Measuring value is triggered:|active",
    "0x00030000: LED Intensity:off|green|red|yellow",
    "0x000C0000: LED Range:off|green|red|yellow",
    "0x00300000: Internal Light Source SLED:off|green|red|yellow",
    "0x00400000: Reserved",
    "0x00800000: Reserved",
    "0x03000000: LED Status:off|green|red|yellow",
    "0x04000000: LED EtherCAT IN Link:off|green",
    "0x08000000: LED EtherCAT IN Speed:off|green",
    "0x10000000: LED Ethernet link detection & activity:off|green",
    "0x20000000: LED Ethernet speed:off|orange",
    "0x40000000: Reserved",
    "0x80000000: Reserved",
};

// The lines joined by CR LF; lastTerminated: the last one is followed by it too.
template <size_t N>
XJStringA OtrtJoin(const char* const (&lines)[N], bool lastTerminated)
{
    // N comes from the array itself, so lines can be added to a table without touching a count.
    // Two lines a and b give "a\r\nb", with a final "\r\n" when lastTerminated is set.
    XJStringA text;
    for (size_t i = 0; i < N; ++i) {
        text += lines[i];
        if (i + 1 < N || lastTerminated) {
            text += "\r\n";
        }
    }
    return text;
}

}  // namespace

// At most one video signal exists, and it counts while the video is part of the frame. Open clears
// that flag, so a freshly opened sensor starts at 0.
int32 SensorOTR::VideoSignalCount()
{
    return m_VideoInFrame.load() ? 1 : 0;
}

bool SensorOTR::VideoSignalsSupported()
{
    // Tells whether a video signal is in the frame at the moment, not whether the model could
    // deliver one, so the answer can change while the sensor is open.
    return VideoSignalCount() > 0;
}

int32 SensorOTR::VideoSignalPixelCount(int32 signal)
{
    // Signal -1 asks for the size without regard to the current selection, while signal 0 has a
    // size only as long as the video is in the frame. Any other number gives 0. The size depends
    // on the software version: 512 pixels below 7, 2048 from 7 on.
    if (signal == -1 || (signal == 0 && m_VideoInFrame.load())) {
        return m_SoftwareVersion.load() < 7 ? 512 : 2048;
    }
    return 0;
}

const char* SensorOTR::VideoSignalAnswerName(int32 signal)
{
    // Callers have to expect null, both for another signal number and for signal 0 while no video
    // is in the frame.
    return signal == 0 && m_VideoInFrame.load() ? "SA_VideoAbs_Ch1" : nullptr;
}

// Describes to the video page the one signal on the active data output: how to switch it on, how
// to read it, and the limits of region and threshold. The descriptions are written into params
// first and the base class is called last with them in place. If a helper fails halfway, the
// parameters written so far remain in params.
ERR_CODE SensorOTR::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    const int32 output = m_DataOutInterface.load();
    // Output 1 is RS-422 and 2 is Ethernet. With any other value there is no output to switch the
    // video on, so the base class answers alone.
    if (output != 1 && output != 2) {
        return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
    }
    const bool ethernet = output == 2;
    // The same version limit as in VideoSignalPixelCount; both places must change together, or the
    // page and the frame layout would disagree on the signal's length.
    const bool small = m_SoftwareVersion.load() < 7;
    params.SetParameter("SA_PossibleVideoSignalsCnt", int32_t(1), true);
    params.SetParameter("SA_PossibleVideoSignalName#1", XJStringA("Abs_Ch1"), true);
    params.SetParameter("SA_ActivateSignalParameter#1",
                        XJStringA(ethernet ? "SP_OutputVideoAbs_Ch1_ETH" : "SP_OutputVideoAbs_Ch1_RS422"), true);
    params.SetParameter("SA_ReadSignalParameter#1", XJStringA("SA_VideoAbs_Ch1"), true);
    params.SetParameter("SA_PixelCount#1", int32_t(small ? 512 : 2048), true);
    params.SetParameter("SA_PixelValueMax#1", int32_t(4095), true);

    // The video signal of the other output goes off, the chart type back to 0.
    XJStringA prepare;
    // The other interface is passed, so for Ethernet (2) the call is made with 1. The same text
    // then goes through the chart type call before it is published as SA_PrepareVideosite, which
    // keeps the video part ahead of the chart type part.
    if (CollectPossibleVideoSignals(params, ethernet ? 1 : 2, prepare, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               "DisableVideoCmd (paramExchange, otherInterface, prepareVideosite, specialTimeout)");
    }
    if (GetChartTypeSetting(params, prepare, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__,
                               "DisableChartTypeCmd (paramExchange, prepareVideosite, specialTimeout)");
    }
    params.SetParameter("SA_PrepareVideosite", prepare, false);
    // Has to name the same output as SA_ActivateSignalParameter#1 above, because the parameter
    // belongs to this command.
    params.SetParameter("SA_ActivateSignalCmd",
                        XJStringA(ethernet ? "S_Command=Update_Output_ETH" : "S_Command=Update_Output_RS422"), true);
    params.SetParameter("SA_ReadSignalCmd", XJStringA("S_Command=Get_VideoStreamSignal"), true);
    params.SetParameter("SA_ROICmd", XJStringA("ROI"), false);
    // Sensors with a second region take four numbered parameters, the others a single unnumbered
    // pair.
    params.SetParameter("SA_ROIParameter",
                        XJStringA(m_HasROI2 ? "ROI1Start ROI1End ROI2Start ROI2End" : "ROIStart ROIEnd"), false);
    params.SetParameter("SA_ROIMin", int32_t(0), false);
    // The last pixel index, one less than the pixel count: 511 for 512 pixels and 2047 for 2048.
    params.SetParameter("SA_ROIMax", int32_t(small ? 511 : 2047), false);
    params.SetParameter("SA_ThresholdCmd", XJStringA("MinimumThreshold"), true);
    params.SetParameter("SA_ThresholdParameter", XJStringA("MinimumThreshold"), true);
    params.SetParameter("SA_ThresholdMin", m_SensorModel == 2 ? 0.05 : 0.5, true);
    params.SetParameter("SA_ThresholdMax", 100.0, true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// Compares the interface that carries the commands with the one that carries the data. When they
// differ, the video on the command interface is switched off: with commands over Ethernet and data
// on RS-422, Update_Output_ETH is sent with its video parameter at 0. When they are the same,
// nothing is sent and the active output keeps its video.
ERR_CODE SensorOTR::DisableVideoSignalForActiveInterface(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorOTR::DisableVideoSignalForActiveInterface";
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms]",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : -1.0);
    const int32 remote = RemoteInterfaceType();
    const int32 output = m_DataOutInterface.load();
    const char* command = nullptr;
    const char* parameter = nullptr;
    if (remote == 2 && output != 2) {
        command = "Update_Output_ETH";
        parameter = "SP_OutputVideoAbs_Ch1_ETH";
    } else if (remote == 1 && output != 1) {
        command = "Update_Output_RS422";
        parameter = "SP_OutputVideoAbs_Ch1_RS422";
    }
    if (command) {
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Call sensor command %s (%s=0)", command, parameter);
        // The command gets a ParamExchange of its own, so its name and parameter are not written
        // into the caller's.
        ParamExchange local{XJStringA(command)};
        local.SetParameter(parameter, int32_t(0), true);
        XJStringA text;
        const ERR_CODE r = CallSensorCmdToText(kLocation, params, local, text, specialTimeout);
        if (r != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__, "CallSensorCmdToText (kLocation, paramExchange, local, answer)");
        }
    }
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, kLocation, "Leave, returned VerifyNoSensorError()");
    return VerifyNoSensorError();
}

ERR_CODE SensorOTR::ErrorValueText(ParamExchange& params)
{
    params.SetParameter("SA_SensorErrorValueText", XJStringA(kOtrtErrorValueText), true);
    return ZKSensor::ErrorValueText(params);
}

ERR_CODE SensorOTR::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("Additional State"), true);
    // This description ends with CR LF and the one of SensorOTR3866 does not, so code that splits
    // the text at line ends has to cope with both.
    params.SetParameter("SA_SensorStateDescription", OtrtJoin(kOtrtStateLines, true), false);
    return VerifyNoSensorError();
}

ERR_CODE SensorOTR3866::GetSensorStateDescription(ParamExchange& params)
{
    params.SetParameter("SA_StateSignalName", XJStringA("Additional State"), true);
    params.SetParameter("SA_SensorStateDescription", OtrtJoin(kOtrtStateLines3866, false), false);
    return VerifyNoSensorError();
}

ERR_CODE SensorOTR::GetSensorProperties(ParamExchange& params)
{
    // The list and the two flags below state the same thing in two forms and must be kept in step.
    params.SetParameter("CA_SupportedInterfaces", XJStringA("RS422\r\nTCPIP"), false);
    params.SetParameter("CA_SupportedInterfaceRS422", int32_t(1), false);
    params.SetParameter("CA_SupportedInterfaceTCPIP", int32_t(1), false);
    params.SetParameter("CA_MaximumDatarate", 6000.0, false);
    params.SetParameter("CA_SupportedBaudrates", SupportedBaudratesText(), false);
    return ZKSensor::GetSensorProperties(params);
}

int32 SensorOTR::GetStoredSetupCount(XJStringA& text, double* specialTimeout)
{
    std::vector<XJStringA> names;
    // A list that cannot be read and an empty list both give 0, so the count alone does not tell a
    // failure from a sensor without stored settings.
    if (!GetMeasSettingsList(text, names, specialTimeout)) {
        return 0;
    }
    return int32(names.size());
}

// Loads one stored setting into the sensor. The index counts from 1 and refers to the list as read
// in this very call, so settings added or removed since an earlier count can shift it.
bool SensorOTR::LoadSetup(XJStringA& text, int32 setupIndex, XJStringA& header, bool withInterface,
                          double* specialTimeout)
{
    static const char* const kLocation = "SensorOTR::LoadSetup";
    std::vector<XJStringA> names;
    // The index is tested after the list has been filled, and the order of the conditions ensures
    // that. With three names, index 3 picks names[2], while 0 and 4 return false without sending a
    // load command.
    if (!GetMeasSettingsList(text, names, specialTimeout) || setupIndex < 1 || setupIndex > int32(names.size())) {
        return false;
    }
    const XJStringA& name = names[size_t(setupIndex - 1)];
    // Written before the sensor is asked to load anything, so the header is set even if one of the
    // loads then fails.
    header.Format("\r\n# Stored Setup %s\r\n", name.c_str());
    ParamExchange outer;
    // The interface parameters are loaded ahead of the measurement parameters; if that fails, the
    // measurement setting is not loaded at all.
    if (withInterface) {
        ParamExchange local{XJStringA("Load_InterfaceParameters")};
        if (CallSensorCmd(kLocation, outer, local, specialTimeout) != ERR_NOERROR) {
            return AddSensorSetupError(text, "Load_InterfaceParameters");
        }
    }
    ParamExchange local{XJStringA("Load_MeasureParameters")};
    // The sensor is given the setting's name; the index has a meaning only within the list.
    local.SetParameter("SP_SettingName", name, true);
    if (CallSensorCmd(kLocation, outer, local, specialTimeout) != ERR_NOERROR) {
        return AddSensorSetupError(text, "Load_MeasureParameters");
    }
    return true;
}
