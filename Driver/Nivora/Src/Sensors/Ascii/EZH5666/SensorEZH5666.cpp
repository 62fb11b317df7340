// SensorEZH5666: construction, fixed properties and texts, rates, the
// output mirror and the frame layout, value scaling, video signals, opening.
#include "Src/Sensors/Ascii/EZH5666/SensorEZH5666.h"
#include "Src/Sensors/Ascii/EZH5666/EZH5666Values.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(35, SensorEZH5666);

namespace EZH5666Class {

using S = SensorEZH5666;

// Where each flag stands in the Ethernet packet header.
const SensorVQMirror::HeaderBitRun kHeaderBits[] = {
    {S::oColorXYZ, S::oColorLCH99, 0, 19},
    {S::oStatusFramerate, S::oStatusTempLightSrc, 0, 9},
    {S::oLightSensorRed, S::oLightSensorBright, 0, 13},
    {S::oDistance1, S::oDistance1 + 15, 1, 4},
    {S::oVideoRaw, S::oVideoLight, 0, 0},
    {S::oStatusCounter, S::oStatusTimestamp, 0, 17},
    {S::oStatusError, S::oStatusError, 0, 27},
    {S::oMinDistance, S::oMinDistID, 1, 0},
    {S::oStatMin, S::oStatPeak2Peak, 1, 20},
};

// The four spectra of video mode (flags oVideoRaw .. oVideoLight), Ethernet only.
const SensorVQMirror::VideoSignalRow kVideoRows[4] = {
    {"Raw", "SP_OutputVideoRaw_ETH", "SA_VideoRaw"},
    {"Dark", "SP_OutputVideoDark_ETH", "SA_VideoDark"},
    {"Linearized", "SP_OutputVideoLinearized_ETH", "SA_VideoLin"},
    {"LightSpectrum", "SP_OutputVideoLightSpectrum_ETH", "SA_VideoLight"},
};

}  // namespace EZH5666Class

// The position in the table is the flag's bit number in m_Output. The two counts are three-bit
// fields, so their names stand three times and the flags after them keep their places. Numbers
// outside 0 to 49 give "?".
const char* SensorEZH5666::FlagName(int32 flag)
{
    static const char* const kNames[50] = {"oColorXYZ",
                                           "oColorRGB",
                                           "oColorLAB",
                                           "oColorLUV",
                                           "oColorLCH",
                                           "oColorLAB99",
                                           "oColorLCH99",
                                           "oStatusFramerate",
                                           "oStatusShutter",
                                           "oStatusTempDetector",
                                           "oStatusTempLightSrc",
                                           "oStatusCounter",
                                           "oStatusTimestamp",
                                           "oStatusError",
                                           "oLightSensorRed",
                                           "oLightSensorGreen",
                                           "oLightSensorBlue",
                                           "oLightSensorBright",
                                           "oDistance1",
                                           "oDistance2",
                                           "oDistance3",
                                           "oDistance4",
                                           "oDistance5",
                                           "oDistance6",
                                           "oDistance7",
                                           "oDistance8",
                                           "oDistance9",
                                           "oDistance10",
                                           "oDistance11",
                                           "oDistance12",
                                           "oDistance13",
                                           "oDistance14",
                                           "oDistance15",
                                           "oDistance16",
                                           "oMinDistance",
                                           "oDetectedID",
                                           "oMinDistID",
                                           "oValsPerDist",
                                           "oValsPerDist",
                                           "oValsPerDist",
                                           "oStatMin",
                                           "oStatMax",
                                           "oStatPeak2Peak",
                                           "oValsPerStat",
                                           "oValsPerStat",
                                           "oValsPerStat",
                                           "oVideoRaw",
                                           "oVideoDark",
                                           "oVideoLin",
                                           "oVideoLight"};
    return flag >= 0 && flag < 50 ? kNames[flag] : "?";
}

// Output index 26 is the time stamp.
SensorEZH5666::SensorEZH5666(XJLogFileList& parentLogs)
    : SensorVQMirrorOf(parentLogs, "SensorEZH5666", 26, FlagName, {oVideoRaw, EZH5666Class::kVideoRows, 4})
{
    using namespace EZH5666Class;
    // An error the colour-name writer left stops the command.
    m_CommandFallback = ModelCommandFallback::BareKeywordChecked;
    // In the order of the Get_AllParameters answer.
    m_ModeRows = {
        {"SyncMode", &m_SyncMode, 2, "m_SyncMode= %d (from ", 0},
        {"DataOutInterface", &m_DataOutInterface, 4, "m_DataOutInterface= %d (from ", FollowDataChanged},
        {"TriggerMode", &m_TriggerMode, 3, "m_TriggerMode= %d (from ", FollowArriving | FollowDataChanged},
        {"ShutterMode", &m_ShutterMode, 2, "m_ShutterMode= %d (from ", 0},
        {"MeasureMode", &m_MeasureMode, 2, "m_MeasureMode= %d (from ", FollowArriving | FollowDataChanged},
        {"DistanceMode", &m_DistanceMode, 1, "m_DistanceMode= %d (from ", FollowDataChanged},
        {"StatisticSignal", &m_StatisticSignal, 26, "m_StatisticSignal= %d (from ",
         FollowCounts | FollowDataChanged | ModeIsEnum},
        {"DeltaMode", &m_DeltaMode, 6, "m_DeltaMode= %d (from ", FollowCounts | FollowDataChanged},
    };
}

SensorEZH5666::~SensorEZH5666() = default;

int32 SensorEZH5666::SyncModeValue()
{
    return SyncValueOf({0, 1, 3});
}

ERR_CODE SensorEZH5666::GetSensorStateDescription(ParamExchange& params)
{
    // A one-bit mask lists two texts after its colon and a two-bit mask four, separated by "|";
    // the first may be empty. The masks called Reserved are the bits IsValid wants clear in a
    // state value from Ethernet.
    static const char* const kLines[27] = {
        "0x00000001: Error with the Lch99 calculation:|active",
        "0x00000002: Error with the Lch calculation:|active",
        "0x00000004: Error with the Luv calculation:|active",
        "0x00000008: Error with the Lab calculation:|active",
        "0x00000010: Error with the RGB calculation:|active",
        "0x00000020: Reserved",
        "0x00000040: Synchronization error:|active",
        "0x00000080: Too much light - detector (raw signal) is in saturation:|active",
        "0x00000100: Insufficient light - detector (raw signal) - limit of automatic control:|active",
        "0x00000200: Reserved",
        "0x00000400: Error at the output drivers -> Switching off the outputs:|active",
        "0x00000800: Temperature of the detector is greater than 70 \xC2\xB0"
        "C, LED is turned off:|active",
        "0x00001000: Temperature of the light source is greater than 70 \xC2\xB0"
        "C, LED is turned off:|active",
        "0x00002000: Reserved",
        "0x00004000: Reserved",
        "0x00008000: Measuring value is triggered:|active",
        "0x00010000: I/O State of the synchronous output:off|on",
        "0x00020000: I/O Color output pin 1:off|on",
        "0x00040000: I/O Color output pin 2:off|on",
        "0x00080000: I/O Color output pin 3:off|on",
        "0x00100000: I/O Color output pin 4:off|on",
        "0x00200000: I/O Error output:off|on",
        "0x00C00000: LED Dark reference:off|green|red|yellow",
        "0x03000000: LED White reference:off|green|red|yellow",
        "0x0C000000: LED Teach color:off|green|red|yellow",
        "0x30000000: LED Status (system is ready for measurement):off|green|red|yellow",
        "0xC0000000: LED Measuring done (measurement in progress):off|green|red|yellow",
    };
    XJStringA text;
    // The bound repeats the array size, so change both together. The line break goes in front of
    // each line but the first, which leaves none at the end.
    for (int i = 0; i < 27; ++i) {
        if (i > 0) {
            text += "\r\n";
        }
        text += kLines[i];
    }
    // "State/Error" is also what FixedName gives for output index 27, the value these bits belong
    // to; keep the two equal.
    return VQModel::SetStateDescription(*this, params, "State/Error", text);
}

ERR_CODE SensorEZH5666::GetSensorProperties(ParamExchange& params)
{
    return SetRs422TcpipProperties(params, 2000.0);
}

ERR_CODE SensorEZH5666::ErrorValueText(ParamExchange& params)
{
    // A colour sensor measures no peak: the peak errors go.
    return EditErrorValueText(params, [](std::string& t) {
        // Must match the text byte for byte, line ends included. If the wording differs anywhere,
        // find reports nothing and the peak lines stay in.
        static const char kPeakLines[] =
            "-4: No peak detected\r\n-5: Peak is located in front of the measuring range\r\n-6: Peak is located "
            "after the measuring range\r\n-7: Measuring value cannot be calculated\r\n-8: Measurement cannot be "
            "evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is off\r\n";
        // Removes every copy of the block. The size minus 1 leaves out the terminating zero, and
        // each erase shortens the text, so the loop ends.
        for (size_t at = t.find(kPeakLines); at != std::string::npos; at = t.find(kPeakLines)) {
            t.erase(at, sizeof kPeakLines - 1);
        }
    });
}

// ---------------------------------------------------------------------------
// Rates and values.

double SensorEZH5666::CalcSamplerate()
{
    // Each atomic is read once, so the decision on the modes and the rate uses one set of values;
    // the log line reads the trigger mode again.
    const double measRate = m_MeasRate.load();
    const int32 sync = m_SyncMode.load();
    const int32 shutter = m_ShutterMode.load();
    const int32 mode = m_MeasureMode.load();
    double rate = measRate;
    // m_MeasRate is passed on only if the sensor runs by itself at a known rate. A trigger, the
    // sync mode SLAVE (2), the shutter mode SEARCH (0), video mode (2) or an unknown mode (-1)
    // gives 0.0 instead. With m_MeasRate 1000, no trigger, sync 1, shutter 1 and mode 0 the result
    // is 1000.
    if (m_TriggerMode.load() != 0 || sync == -1 || sync == 2 || shutter == -1 || shutter == 0 || mode == -1 ||
        mode == 2) {
        rate = 0.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorEZH5666::CalcSamplerate",
                     "this= %lpPtr, m_MeasRate= %.3f (%.3f), m_TriggerMode= %d, m_ShutterMode= %d, return "
                     "m_Samplerate (%.3f)",
                     static_cast<void*>(this), measRate, measRate, int(m_TriggerMode.load()), int(shutter), rate);
    return rate;
}

double SensorEZH5666::ErrorValue(int32 rawValue, int32, int32)
{
    // The interface is read at the time of the call; the codes with a value of their own exist on
    // RS-422 only.
    return EZH5666Values::ErrorValue(m_DataOutInterface.load(), rawValue);
}

bool SensorEZH5666::IsValidValue(int32 rawValue, int32 valueIndex, double)
{
    // valueIndex is a position in the frame, not an output index. OutputIndexAt translates it,
    // then StatisticBase replaces a statistic index: index 88 with signal 25 is judged as index
    // 83, a number from 0 to 16.
    const int32 x = EZH5666Values::StatisticBase(m_StatisticSignal.load(), OutputIndexAt(valueIndex));
    return EZH5666Values::IsValid(m_DataOutInterface.load(), x, rawValue);
}

bool SensorEZH5666::IsRawErrorValue(int32 rawValue, int32 valueIndex)
{
    // Has to use the same mapping as IsValidValue, or the two would judge one value by different
    // rules.
    const int32 x = EZH5666Values::StatisticBase(m_StatisticSignal.load(), OutputIndexAt(valueIndex));
    return EZH5666Values::IsError(m_DataOutInterface.load(), x, rawValue);
}

double SensorEZH5666::RawToScaled(int32 rawValue, int32 outputIndex)
{
    // Takes the output index directly, unlike the two methods above, so there is no lookup in the
    // layout here.
    const int32 x = EZH5666Values::StatisticBase(m_StatisticSignal.load(), outputIndex);
    return EZH5666Values::Scale(m_DataOutInterface.load(), x, rawValue);
}

int32 SensorEZH5666::SensorTimestampKind()
{
    return HasFlag(oStatusTimestamp) ? 1 : 0;
}

// Number of values one distance takes in a frame. BuildLayout, ValsPerStatistic and
// GetTransmittedDataInfo depend on it.
int32 SensorEZH5666::ValsPerDistance() const
{
    const int32 delta = m_DeltaMode.load();
    // With the delta mode unknown, the count last written into m_Output, for example by
    // TakeHeader, has to serve. It is a three-bit field, so it can exceed 3 and users must limit
    // it.
    if (delta == -1) {
        return OutputField(oValsPerDist);
    }
    if (delta >= 0 && delta <= 4) {
        return 1;
    }
    // CYLINDER has dL* and da*b*, BOX has dL*, da* and db*. Any other number gives 0.
    return delta == 5 ? 2 : (delta == 6 ? 3 : 0);
}

// Number of values per statistic kind (minimum, maximum, peak to peak), which follows from the
// signal the statistic runs on.
int32 SensorEZH5666::ValsPerStatistic() const
{
    const int32 signal = m_StatisticSignal.load();
    if (signal >= 1 && signal <= 7) {
        return 3;
    }
    // Statistics on a distance or on the minimal distance have as many components as the distance
    // itself, so a change of the delta mode changes this count too.
    if (signal >= 8 && signal <= 24) {
        return ValsPerDistance();
    }
    if (signal == 25 || signal == 26) {
        return 1;
    }
    // An unknown signal falls back to the count in m_Output; 0 means that no statistic is
    // selected.
    return signal == -1 ? OutputField(oValsPerStat) : 0;
}

// ---------------------------------------------------------------------------
// Transmitted values.

ERR_CODE SensorEZH5666::GetTransmittedDataInfo(ParamExchange& params)
{
    // Describes the values in frame order: n counts from 1 for the parameters, while the layout
    // counts from 0. Each pass picks raw limits, units and name by output index and then derives
    // the scaled limits in one of four ways.
    const int32 count = ValuesOfActiveInterface();
    const bool eth = m_DataOutInterface.load() == 2;
    static const char* const kDegree = "\xC2\xB0";
    static const char* const kMicro = "\xC2\xB5s";
    static const char* const kCelsius = "\xC2\xB0"
                                        "C";
    auto scale = [this](double raw, int32 x) { return ScaleRangeEnd(raw, x); };
    for (int32 n = 1; n <= count; ++n) {
        const int32 x = OutputIndexAt(n - 1);
        // A position without a valid index gets no description, but it is still counted in
        // IA_ValuesPerFrame.
        if (x < 0 || x >= kMaxValues) {
            continue;
        }
        bool plain = false;
        int32 major = 0;
        const char* rawUnit = "";
        const char* unit = "";
        double rawMin = 0.0;
        double rawMax = 0.0;
        double view = 0.0;
        // 0: computed from the raw range; 1: the RS-422 range of a signed value.
        bool signedRs422 = false;
        bool swappedLimits = false;
        double fixedMin = 0.0;
        double fixedMax = 0.0;
        bool fixed = false;
        std::string name = EZH5666Values::FixedName(x);
        // The order of the tests matters: the angles 14 and 20 are unsigned and have to be caught
        // before the range up to 19, and the later tests rely on the smaller indexes being gone.
        // The raw limits are those of EZH5666Values::IsValid.
        if (x <= 5) {
            rawMax = eth ? 262143.0 : 131071.0;
            view = x <= 2 ? 2.0 : 4.0;
            major = x <= 2 ? 1 : 0;
        } else if (x == 14 || x == 20) {
            unit = kDegree;
            rawMax = eth ? 368639.0 : 184319.0;
            view = 10.0;
            major = 1;
        } else if (x <= 19) {
            rawMin = eth ? -262144.0 : 0.0;
            rawMax = 262143.0;
            view = 2.0;
            major = 1;
            // On RS-422 the raw code runs from 0 to 262143, but its upper half is negative.
            // Scaling the raw ends would give 0 and -1/512, so the scaled range is taken from
            // -131072 and 131071, which is -256 to just under 256.
            signedRs422 = !eth;
        } else if (x == 21) {
            unit = "Hz";
            rawMin = eth ? 40000.0 : 2500.0;
            rawMax = eth ? 4000000.0 : 250000.0;
            // A long period is a low frequency: raw 4000000 on Ethernet is 20 Hz and raw 40000 is
            // 2000 Hz, so the larger raw limit yields the smaller scaled one.
            swappedLimits = true;
        } else if (x == 22) {
            unit = kMicro;
            rawMin = eth ? 0.0 : 2500.0;
            rawMax = eth ? 4294967295.0 : 250000.0;
            // The Ethernet word carries more bits than the time, so its raw range is the full 32
            // bits. Scaled ends taken from that range would be meaningless; the limits of the time
            // itself, 40000 and 4000000, give 500 to 50000 us.
            if (eth) {
                fixed = true;
                fixedMin = scale(40000.0, x);
                fixedMax = scale(4000000.0, x);
            }
        } else if (x == 23 || x == 24) {
            unit = kCelsius;
            rawMin = eth ? -1024.0 : 0.0;
            rawMax = eth ? 1023.0 : 2047.0;
            view = 50.0;
            // The 11-bit code from RS-422 wraps as well: 2047 stands for -0.25 degrees. The scaled
            // ends therefore come from -1024 and 1023, that is -256 to 255.75 degrees.
            if (!eth) {
                fixed = true;
                fixedMin = scale(-1024.0, x);
                fixedMax = scale(1023.0, x);
            }
        } else if (x == 25) {
            plain = true;
            rawMax = eth ? 4294967295.0 : 262143.0;
        } else if (x == 26) {
            // Only on Ethernet does one raw count equal one microsecond; on RS-422 it is 256 us,
            // so no raw unit is named.
            rawUnit = eth ? kMicro : "";
            unit = "s";
            rawMax = eth ? 4294967295.0 : 262143.0;
        } else if (x == 27) {
            plain = true;
            rawMax = eth ? 4294967295.0 : 65535.0;
        } else if (x <= 31) {
            unit = "%";
            rawMax = 65535.0;
            view = 0.005;
        } else if (x <= 79) {
            rawMin = -2097152.0;
            rawMax = 2097151.0;
            view = 10.0;
            const int32 d = ValsPerDistance();
            // Each distance owns three indexes from 32 on, whether it uses them or not. Index 36
            // is 4 past the start: 4 % 3 gives component 1 and 4 / 3 + 1 gives distance 2, so with
            // BOX the name is "Distance2 (da*)".
            const char* component = d >= 1 && d <= 3 ? EZH5666Values::DistanceComponent(d, (x - 32) % 3) : nullptr;
            if (!component) {
                // Reached when the layout holds a component that the present delta mode does not
                // have. The call ends before IA_ValuesPerFrame is written.
                return ERR_WRONG_PARAMETER;
            }
            name = XJStringA::FormatS("Distance%d (%s)", int((x - 32) / 3 + 1), component).c_str();
        } else if (x == 83 || x == 84) {
            plain = true;
            rawMax = 16.0;
        } else {
            // Minimal distances and statistics.
            rawMin = eth ? -2097152.0 : 0.0;
            rawMax = eth ? 2097151.0 : 262143.0;
            view = 10.0;
            // Minimal distances and statistics use the same signed 18-bit form on RS-422 as the
            // colours above.
            signedRs422 = !eth;
        }
        double scaledMin = 0.0;
        double scaledMax = 0.0;
        if (fixed) {
            scaledMin = fixedMin;
            scaledMax = fixedMax;
        } else if (signedRs422) {
            scaledMin = scale(-131072.0, x);
            scaledMax = scale(131071.0, x);
        } else if (swappedLimits) {
            scaledMin = scale(rawMax, x);
            scaledMax = scale(rawMin, x);
        } else {
            ScaleRange(rawMin, rawMax, x, scaledMin, scaledMax);
        }
        AddValueInfo(params, n, x, major, name.c_str(), plain, rawUnit, unit, rawMin, rawMax, view, scaledMin,
                     scaledMax);
    }
    // The count comes from the layout read at the start, and the base class runs last, after every
    // value has been described.
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

ERR_CODE SensorEZH5666::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorEZH5666::EnableMajorSignal";
    LogMajorSignalEnter(kLocation);
    const int32 mode = m_MeasureMode.load();
    const int32 iface = m_DataOutInterface.load();
    // Colour values exist only in the two colour modes and on RS-422 or Ethernet. In any other
    // state nothing is sent, and the result is just that of VerifyNoSensorError.
    if ((mode != 0 && mode != 1) || (iface != 1 && iface != 2)) {
        return VerifyNoSensorError();
    }
    const bool eth = iface == 2;
    // L*a*b* is chosen because it is available in both measure modes. Its indexes 6 to 8 are among
    // those GetTransmittedDataInfo marks as major.
    if (CallOutputCommand(kLocation, params, eth ? "Update_OutputColor_ETH" : "Update_OutputColor_RS422",
                          eth ? "SP_OutputColorLAB_ETH" : "SP_OutputColorLAB_RS422", answer,
                          specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "CallSensorCmd (__CLASS_FUNC__, paramOut, local, answer)");
    }
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// The output mirror and the frame layout.

void SensorEZH5666::ResetOutputState()
{
    // Held over all steps, so that code taking the same lock does not find the old layout beside
    // the cleared flags.
    XJAutoLock lock(DataLock());
    FillLayout(-1);
    // -1 means unknown. ValsPerDistance and ValsPerStatistic then read their counts from m_Output,
    // which is cleared below, so both give 0 until a command or a packet header fills it again.
    // m_MeasureMode is not touched.
    m_DistanceMode.store(-1);
    m_DeltaMode.store(-1);
    m_StatisticSignal.store(-1);
    m_Output.store(0);
}

// Writes one of the three-bit counts in m_Output and keeps all other bits. The value is cut to 0
// to 7, so -1 would be stored as 7. Reading and storing are separate steps; other writers of
// m_Output must be kept out meanwhile.
void SensorEZH5666::SetField(int32 shift, int32 value)
{
    const uint64 mask = uint64(7) << shift;
    m_Output.store((m_Output.load() & ~mask) | (uint64(uint32(value) & 7u) << shift));
}

// Lists the output indexes in the order their values stand in a frame and returns how many there
// are. list needs room for kMaxValues entries. The order of the calls below is the layout itself:
// moving one assigns raw values to the wrong signals.
int32 SensorEZH5666::BuildLayout(int32* list)
{
    // One copy of the flags serves the log and the list, so both describe the same state even if
    // m_Output changes meanwhile.
    const uint64 out = m_Output.load();
    auto f = [out](int32 flag) { return int((out >> flag) & 1u); };
    auto dist = [&](int32 n) { return f(DistanceFlag(n)); };
    const int32 d = ValsPerDistance();
    const int32 s = ValsPerStatistic();
    LogSensorMessage(
        SENSORLOG_LOW, XJLOG_TRACE, "SensorEZH5666::CalcTransmittedData",
        "Enter, m_MeasureMode= %d, m_DistanceMode= %d, m_DeltaMode= %d, m_StatisticSignal= %d, "
        "m_Output.oColorXYZ/RGB/LAB/LUV/LCH/LAB99/LCH99= %d/%d/%d/%d/%d/%d/%d, oStatusFramerate= %d, oStatusShutter= "
        "%d, "
        "oStatusTempDetector= %d, oStatusTempLightSrc= %d, oStatusCounter= %d, oStatusTimestamp= %d, oStatusError= %d, "
        "oLightSensorRed/Green/Blue/Bright= %d/%d/%d/%d, "
        "oDistance1..16= %d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d/%d, oMinDistance= %d, oDetectedID= %d, "
        "oMinDistID= %d, oValsPerDist= %d, oStatMin/Max/P2P= %d/%d/%d, oValsPerStat= %d, "
        "oVideoRaw/Dark/Lin/Light= %d/%d/%d/%d, ValsPerDistance()= %d, ValsPerStatistic()= %d",
        int(m_MeasureMode.load()), int(m_DistanceMode.load()), int(m_DeltaMode.load()), int(m_StatisticSignal.load()),
        f(oColorXYZ), f(oColorRGB), f(oColorLAB), f(oColorLUV), f(oColorLCH), f(oColorLAB99), f(oColorLCH99),
        f(oStatusFramerate), f(oStatusShutter), f(oStatusTempDetector), f(oStatusTempLightSrc), f(oStatusCounter),
        f(oStatusTimestamp), f(oStatusError), f(oLightSensorRed), f(oLightSensorGreen), f(oLightSensorBlue),
        f(oLightSensorBright), dist(1), dist(2), dist(3), dist(4), dist(5), dist(6), dist(7), dist(8), dist(9),
        dist(10), dist(11), dist(12), dist(13), dist(14), dist(15), dist(16), f(oMinDistance), f(oDetectedID),
        f(oMinDistID), int(OutputField(oValsPerDist)), f(oStatMin), f(oStatMax), f(oStatPeak2Peak),
        int(OutputField(oValsPerStat)), f(oVideoRaw), f(oVideoDark), f(oVideoLin), f(oVideoLight), int(d), int(s));
    int32 n = 0;
    // Entries beyond kMaxValues are dropped rather than written past the end of list.
    auto add = [&](int32 x) {
        if (n < kMaxValues) {
            list[n++] = x;
        }
    };
    auto take = [&](int32 flag, int32 x) {
        if (f(flag)) {
            add(x);
        }
    };
    take(oStatusFramerate, 21);
    take(oStatusShutter, 22);
    take(oStatusTempDetector, 23);
    take(oStatusTempLightSrc, 24);
    take(oLightSensorRed, 28);
    take(oLightSensorGreen, 29);
    take(oLightSensorBlue, 30);
    take(oLightSensorBright, 31);
    // Counter and time stamp follow the light sensors although their indexes are smaller; the
    // state value 27 comes still later, after the colours. Sorting by index would break the
    // decoding.
    take(oStatusCounter, 25);
    take(oStatusTimestamp, 26);
    // Relies on the seven colour flags being consecutive and in the order of the output indexes:
    // L*a*b* is c = 2 and adds 6, 7 and 8.
    for (int32 c = 0; c < 7; ++c) {
        if (f(oColorXYZ + c)) {
            add(3 * c);
            add(3 * c + 1);
            add(3 * c + 2);
        }
    }
    take(oStatusError, 27);
    // The count may come from a three-bit header field. Above 3 it would run into the next
    // distance: component 3 of distance 1 would be index 35, the first of distance 2.
    const int32 per = d < 0 ? 0 : (d > 3 ? 3 : d);
    for (int32 k = 1; k <= 16; ++k) {
        if (dist(k)) {
            for (int32 j = 0; j < per; ++j) {
                // Unused components leave gaps in the numbering, not in the frame. Distance 2,
                // second component: 32 + 3 + 1 = 36.
                add(32 + 3 * (k - 1) + j);
            }
        }
    }
    if (f(oMinDistance)) {
        for (int32 j = 0; j < per; ++j) {
            add(80 + j);
        }
    }
    take(oDetectedID, 83);
    take(oMinDistID, 84);
    const int32 stats = s < 0 ? 0 : (s > 3 ? 3 : s);
    // Sorted by component first, then by kind. With two components and all three kinds switched
    // on, the order is 85, 88, 91, 86, 89, 92.
    for (int32 j = 0; j < stats; ++j) {
        take(oStatMin, 85 + j);
        take(oStatMax, 88 + j);
        take(oStatPeak2Peak, 91 + j);
    }
    // The video flags add nothing here; the spectra are described by kVideoRows instead.
    return n;
}

void SensorEZH5666::ClearOutputInfo()
{
    static const char* const kLocation = "SensorEZH5666::ClearOutputInfo";
    // The lock covers clearing and recalculating, so flags and layout change together for code
    // that takes it too.
    XJAutoLock lock(DataLock());
    static const int32 kOrder[] = {oVideoRaw,        oVideoDark,        oVideoLin,           oVideoLight,
                                   oStatusFramerate, oStatusShutter,    oStatusTempDetector, oStatusTempLightSrc,
                                   oLightSensorRed,  oLightSensorGreen, oLightSensorBlue,    oLightSensorBright,
                                   oStatusCounter,   oStatusTimestamp,  oStatusError,        oColorXYZ,
                                   oColorRGB,        oColorLAB,         oColorLUV,           oColorLCH,
                                   oColorLAB99,      oColorLCH99};
    for (int32 flag : kOrder) {
        ClearFlag(flag, kLocation);
    }
    // Only single flags are cleared. The counts per distance and statistic and the modes keep
    // their values, unlike in ResetOutputState.
    for (int32 n = 1; n <= 16; ++n) {
        ClearFlag(DistanceFlag(n), kLocation);
    }
    for (int32 flag : {oMinDistance, oDetectedID, oMinDistID, oStatMin, oStatMax, oStatPeak2Peak}) {
        ClearFlag(flag, kLocation);
    }
    // Has to come last, as the layout is derived from the flags just cleared.
    CalcTransmittedData();
}

bool SensorEZH5666::TakeHeader(const uint32* words, bool video)
{
    using EZH5666Class::kHeaderBits;
    static const char* const kLocation = "SensorEZH5666::CheckDataOutputChanged";
    // Brings m_Output and the modes in line with the header of a received packet and returns true
    // if anything ended up different. The work is done on this copy, which is stored once, so no
    // half-updated flags are visible.
    uint64 out = m_Output.load();
    bool changed = false;
    // Compares a three-bit count in the second header word with the one in out and takes over the
    // header's value if they differ.
    auto checkField = [&](int32 shift, int32 headerBit, const char* fieldName) {
        const int32 want = int32((words[1] >> headerBit) & 7u);
        const int32 have = int32((out >> shift) & 7u);
        if (want != have) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "CheckBit macro", "Change m_Output.%s from %d to %d",
                             fieldName, int(have), int(want));
            out = (out & ~(uint64(7) << shift)) | (uint64(want) << shift);
            changed = true;
        }
    };
    // Colours, status values, distances and colour numbers: one run of flags.
    changed = TakeHeaderFlags(out, words, kHeaderBits, oColorXYZ, oMinDistID, FlagName) || changed;
    checkField(oValsPerDist, 24, "oValsPerDist");
    // The call stands in front of "|| changed" on purpose: the other way round, an earlier change
    // would skip it and these flags would not be updated.
    changed = TakeHeaderFlags(out, words, kHeaderBits, oStatMin, oStatPeak2Peak, FlagName) || changed;
    checkField(oValsPerStat, 28, "oValsPerStat");
    // The low four bits of the first word name the spectra, and they count only in a video packet.
    // In other packets they should be 0; if not, a warning is logged and the stored video flags
    // stay as they are.
    if (video) {
        changed = TakeHeaderFlags(out, words, kHeaderBits, oVideoRaw, oVideoLight, FlagName) || changed;
    } else if (words[0] & 0xFu) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_WARNING, kLocation, "hFlags1 are not 0 for PacketType!=Video: %d",
                         int(words[0]));
    }
    // Stored before the modes are examined, because ValsPerStatistic below may read its count from
    // m_Output.
    m_Output.store(out);
    auto has = [&out](int32 flag) { return (out & Bit(flag)) != 0; };
    int32 mode = m_MeasureMode.load();
    // The packet type decides about video mode. Leaving it gives -1 at first, since the type alone
    // does not say which colour mode runs; the flags below may settle it. With nothing but L*a*b*
    // in the header it stays unknown.
    if (video && mode != 2) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_VIDEO (%d)",
                         int(mode), 2);
        m_MeasureMode.store(mode = 2);
        changed = true;
    } else if (!video && mode == 2) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from MEASURE_VIDEO (%d) to MEASURE_UNKNOWN (%d)", int(mode), -1);
        m_MeasureMode.store(mode = -1);
        changed = true;
    }
    // L*a*b* is sent in both measure modes; the other colour spaces only while measuring.
    // A header that names both kinds (colour spaces and colour numbers,
    // single distances and the minimal distance) steps a mode one way and
    // back: only a mode that ends other than it began is a change, or every
    // such packet would throw the buffered frames away.
    const int32 modeBefore = m_MeasureMode.load();
    const int32 distanceBefore = m_DistanceMode.load();
    bool stepped = false;
    const bool colour =
        has(oColorXYZ) || has(oColorRGB) || has(oColorLUV) || has(oColorLCH) || has(oColorLAB99) || has(oColorLCH99);
    auto toDetect = [&]() {
        if (m_MeasureMode.load() != 1) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to DETECT_COLOR (%d)",
                             int(m_MeasureMode.load()), 1);
            m_MeasureMode.store(1);
            stepped = true;
        }
    };
    // With mode 1 and a header naming both XYZ and a detected number, the mode goes to 0 here and
    // back to 1 below: stepped is set, but nothing counts as changed.
    if (colour && m_MeasureMode.load() != 0) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_COLOR (%d)",
                         int(m_MeasureMode.load()), 0);
        m_MeasureMode.store(0);
        stepped = true;
    }
    // Runs after the colour test, so colour detection wins when the header shows both kinds.
    if (has(oDetectedID) || has(oMinDistID)) {
        toDetect();
    }
    bool anyDistance = false;
    for (int32 n = 1; n <= 16; ++n) {
        anyDistance = anyDistance || has(DistanceFlag(n));
    }
    if (anyDistance) {
        toDetect();
        if (m_DistanceMode.load() != 1) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_DistanceMode from %d to Selection (%d)",
                             int(m_DistanceMode.load()), 1);
            m_DistanceMode.store(1);
            stepped = true;
        }
    }
    // Tested after the single distances, so BESTHIT is the result when the header has both.
    if (has(oMinDistance)) {
        toDetect();
        if (m_DistanceMode.load() != 0) {
            LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_DistanceMode from %d to BestHit (%d)",
                             int(m_DistanceMode.load()), 0);
            m_DistanceMode.store(0);
            stepped = true;
        }
    }
    if (stepped && (m_MeasureMode.load() != modeBefore || m_DistanceMode.load() != distanceBefore)) {
        changed = true;
    }
    const int32 perDistance = int32((out >> oValsPerDist) & 7u);
    const int32 delta = m_DeltaMode.load();
    // One value per distance fits five delta modes, which the header cannot tell apart. A mode
    // from 0 to 4 is kept, and -1 may stay; CYLINDER or BOX cannot be right and becomes unknown.
    if (perDistance == 1 && (delta < -1 || delta > 4)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_DeltaMode from %d to Unknown (%d)",
                         int(delta), -1);
        m_DeltaMode.store(-1);
        changed = true;
    } else if (perDistance == 2 && delta != 5) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_DeltaMode from %d to Cylinder (%d)",
                         int(delta), 5);
        m_DeltaMode.store(5);
        changed = true;
    } else if (perDistance == 3 && delta != 6) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_DeltaMode from %d to Box (%d)", int(delta),
                         6);
        m_DeltaMode.store(6);
        changed = true;
    }
    const int32 signal = m_StatisticSignal.load();
    // Must follow the delta mode update, since statistics on distances take their count from it.
    // Signal 25 means one value; if the header says 3, the signal becomes -1 and ValsPerStatistic
    // uses the header's count from then on.
    if (signal != -1 && ValsPerStatistic() != int32((out >> oValsPerStat) & 7u)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_StatisticSignal from %d to Unknown (%d)",
                         int(signal), -1);
        m_StatisticSignal.store(-1);
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Video signals.

int32 SensorEZH5666::VideoSignalPixelCount(int32)
{
    // The same for every signal; GetPossibleVideoSignals passes this number too, so change both
    // together.
    return 256;
}

ERR_CODE SensorEZH5666::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorEZH5666::GetPossibleVideoSignals";
    // Spectra are offered over Ethernet only; on other interfaces the commands for switching video
    // mode are not written.
    if (m_DataOutInterface.load() == 2) {
        AddVideoSignalRows(params, 256, 16383, "S_Command=Get_Video");
        if (m_MeasureMode.load() == 2) {
            // The way back is the measure mode remembered by an earlier call outside video mode.
            // If there was none, SP_MeasureMode=0 (COLORMEASURE) is used.
            if (m_CurrentMeasureModeCmd.IsEmpty()) {
                m_CurrentMeasureModeCmd = "S_Command=Set_MeasureMode SP_MeasureMode=0";
            }
            params.SetParameter("SA_DisableVideoModeCmd", m_CurrentMeasureModeCmd, true);
        } else {
            params.SetParameter("SA_ActivateVideoModeCmd", XJStringA("S_Command=Set_MeasureMode SP_MeasureMode=2"),
                                true);
            XJStringA current;
            // Turns the sensor's present measure mode into the Set_ command that restores it. This
            // has to happen before video mode is switched on, as afterwards the former mode can no
            // longer be asked for.
            if (Get2SetMetaCmd(params, "Get_MeasureMode", current, specialTimeout) != ERR_NOERROR) {
                return ShowSensorError(__FILE__, __LINE__,
                                       "Get2SetMetaCmd (paramOut, \"Get_MeasureMode\", m_CurrentMeasureModeCmd, "
                                       "specialTimeout)");
            }
            // Stored only after success; a failed query returns above and keeps the command
            // remembered before.
            m_CurrentMeasureModeCmd = current;
        }
    }
    (void)kLocation;
    // The three ROI parameters are written for every interface, before the base class completes
    // the answer.
    params.SetParameter("SA_ROICmd", XJStringA(), true);
    params.SetParameter("SA_ROIParameter", XJStringA(), true);
    params.SetParameter("SA_ROIMax", int32_t(0), true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}
