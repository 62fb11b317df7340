// SensorTBV8386: construction, fixed properties, rates, error values, the
// output mirror and the frame layout, video signals, opening.
#include "Src/Sensors/Ascii/TBV8386/SensorTBV8386.h"
#include "Src/Sensors/Ascii/TBV8386/TBV8386Tables.h"

#include "Base/DriverUtil.h"
#include "Base/XJAutoLock.h"
#include "Src/Core/SensorFactory.h"
#include "Src/Interfaces/HWInterface.h"
#include "Src/Sensors/Ascii/VQDataPackets.h"

#include <cstring>
#include <string>

NIVORA_REGISTER_SENSOR_CLASS(37, SensorTBV8386);

namespace {

using S = SensorTBV8386;

// Where each flag stands in the Ethernet packet header; the video bits
// count in video packets only.
const SensorVQMirror::HeaderBitRun kT86HeaderBits[] = {
    {S::oEdgeA, S::oCenter, 0, 18},           {S::oAddCounter, S::oAddNbrGaps, 0, 9},
    {S::oStatMin, S::oStat2Peak2Peak, 2, 0},  {S::oVideoRaw, S::oVideoRaw, 0, 0},
    {S::oVideoLight, S::oVideoLight, 0, 2},   {S::oVideoLightTable, S::oVideoThreshold, 0, 5},
    {S::oSeg1EdgeA, S::kFlagCount - 1, 1, 0},
};

// What the line camera shows on Ethernet (flags oVideoRaw .. oVideoThreshold).
const SensorVQMirror::VideoSignalRow kT86VideoRows[4] = {
    {"Raw", "SP_OutputVideoRaw_ETH", "SA_VideoRaw"},
    {"Light", "SP_OutputVideoLight_ETH", "SA_VideoLight"},
    {"LightTable", "SP_OutputVideoLightTable_ETH", "SA_VideoLightTable"},
    {"Threshold", "SP_OutputVideoThreshold_ETH", "SA_VideoThreshold"},
};

// Signal code of a flag (-1: a video flag).
int32 T86CodeOf(int32 flag)
{
    if (flag <= S::oCenter) {
        return flag;
    }
    if (flag <= S::oAddNbrGaps) {
        return 36 + (flag - S::oAddCounter);
    }
    if (flag <= S::oStat2Peak2Peak) {
        return 42 + (flag - S::oStatMin);
    }
    if (flag <= S::oVideoThreshold) {
        return -1;
    }
    return 4 + (flag - S::oSeg1EdgeA);
}

bool T86IsValueCode(int32 c)
{
    return (c >= 0 && c <= 35) || (c >= 42 && c <= 47);
}

}  // namespace

const char* SensorTBV8386::FlagName(int32 flag)
{
    static const char* const kFixed[20] = {
        "oEdgeA",          "oEdgeB",    "oDiff",          "oCenter",          "oAddCounter",
        "oAddTimestamp",   "oAddState", "oAddNbrEdges",   "oAddNbrPins",      "oAddNbrGaps",
        "oStatMin",        "oStatMax",  "oStatPeak2Peak", "oStat2Min",        "oStat2Max",
        "oStat2Peak2Peak", "oVideoRaw", "oVideoLight",    "oVideoLightTable", "oVideoThreshold"};
    static const std::vector<std::string> kSegments = [] {
        static const char* const kItems[4] = {"EdgeA", "EdgeB", "Diff", "Center"};
        std::vector<std::string> names;
        for (int n = 1; n <= 8; ++n) {
            for (const char* item : kItems) {
                names.push_back("oSeg" + std::to_string(n) + item);
            }
        }
        return names;
    }();
    if (flag >= 0 && flag < 20) {
        return kFixed[flag];
    }
    if (flag >= oSeg1EdgeA && flag < kFlagCount) {
        return kSegments[size_t(flag - oSeg1EdgeA)].c_str();
    }
    return "?";
}

// Output index 37 is the time stamp.
SensorTBV8386::SensorTBV8386(XJLogFileList& parentLogs)
    : SensorVQMirrorOf(parentLogs, "SensorTBV8386", 37, FlagName, {oVideoRaw, kT86VideoRows, 4})
{
    // In the order of the Get_AllParameters answer; the sync mode changes
    // no data format.
    m_ModeRows = {
        {"SyncMode", &m_SyncMode, 2, "m_SyncMode= %d (from ", 0},
        {"DataOutInterface", &m_DataOutInterface, 3, "m_DataOutInterface= %d (from ", FollowDataChanged},
        {"TriggerMode", &m_TriggerMode, 3, "m_TriggerMode= %d (from ", FollowArriving | FollowDataChanged},
        {"MeasureMode", &m_MeasureMode, 4, "m_MeasureMode= %d (from ", FollowDataChanged},
    };
}

SensorTBV8386::~SensorTBV8386() = default;

double SensorTBV8386::SensorUartClock()
{
    return 80000000.0;
}

int32 SensorTBV8386::SyncModeValue()
{
    return SyncValueOf({0, 3, 1});
}

double SensorTBV8386::CalcSamplerate()
{
    const int32 sync = m_SyncMode.load();
    double rate = 0.0;
    if (m_TriggerMode.load() == 0 && sync != -1 && sync != 1 && !VideoSignalsSupported()) {
        rate = m_LargeRange.load() != 0 ? 2000.0 : 2500.0;
    }
    m_Samplerate.store(rate);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, "SensorTBV8386::CalcSamplerate",
                     "this= %lpPtr, m_TriggerMode= %d, return m_Samplerate (%.3f)", static_cast<void*>(this),
                     int(m_TriggerMode.load()), rate);
    return rate;
}

double SensorTBV8386::CalcDatarateOfBaudrate(double desiredDatarate)
{
    return VQModel::FullRateOrNone(*this, desiredDatarate, "SensorTBV8386::CalcDatarateOfBaudrate");
}

ERR_CODE SensorTBV8386::GetSensorStateDescription(ParamExchange& params)
{
    static const VQModel::StateLine kLines[] = {
        {0x00008000, "Measuring value is triggered:|active"},
        {0x00010000, "IN 1, input from the output driver OUT 1:low|high"},
        {0x00020000, "OE 1 Free circuit from the output driver OUT 1:low|high"},
        {0x00040000, "IN 2 Input from the output driver OUT 2:low|high"},
        {0x00080000, "OE 2 Free circuit from the output driver OUT 2:low|high"},
        {0x00100000, "Synchronization active:|active"},
        {0x03000000, "LED Ethernet link detection & activity:off|green|red|yellow"},
        {0x0C000000, "LED Ethernet speed:off|green|red|yellow"},
        {0x30000000, "LED Status:off|green|red|yellow"},
        {0xC0000000, "LED Power:off|green|red|yellow"},
    };
    XJStringA text;
    // One line a bit up to bit 23, then the four two-bit LED fields.
    VQModel::AppendStateBits(text, kLines, 24);
    for (int i = 6; i < 10; ++i) {
        VQModel::AppendStateLine(text, kLines[i].mask, kLines[i].text);
    }
    return VQModel::SetStateDescription(*this, params, "State", text);
}

ERR_CODE SensorTBV8386::GetSensorProperties(ParamExchange& params)
{
    return SetRs422TcpipProperties(params, 2500.0);
}

ERR_CODE SensorTBV8386::ErrorValueText(ParamExchange& params)
{
    // A micrometer sees edges, not peaks.
    return EditErrorValueText(params, [](std::string& t) {
        auto replace = [&t](const char* from, const char* to) {
            const size_t at = t.find(from);
            if (at != std::string::npos) {
                t.replace(at, std::strlen(from), to);
            }
        };
        replace("-4: No peak detected\r\n-5: Peak is located in front of the measuring range\r\n-6: Peak is "
                "located after the measuring range\r\n",
                "-4: No edge detected\r\n");
        replace("-8: Measurement cannot be evaluated, global error\r\n-9: Peak is too wide\r\n-10: Laser is off\r\n",
                "");
    });
}

double SensorTBV8386::ErrorValue(int32 rawValue, int32 valueIndex, int32 mode)
{
    const int32 output = m_DataOutInterface.load();
    int32 n = -1;
    if (output == 1) {
        n = rawValue - 262072;
    } else if (output == 2) {
        n = int32(2147483647 - int64(rawValue));
    }
    // Errors the sensor's texts do not list carry no number.
    if (n == 5 || n == 6 || n == 8 || n == 9 || n == 10) {
        return -1e10;
    }
    return SensorVQ::ErrorValue(rawValue, valueIndex, mode);
}

bool SensorTBV8386::IsValidValue(int32 raw, int32 valueIndex, double)
{
    const int32 c = SignalOfPosition(valueIndex);
    if (c < 0 || c >= kMaxValues) {
        return false;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        if (T86IsValueCode(c)) {
            return uint32(raw) <= 262072u;
        }
        return c == 38 ? uint32(raw) <= 65535u : uint32(raw) <= 262143u;
    case 2:
        if (T86IsValueCode(c)) {
            return raw < 2147483392;
        }
        if (c == 38) {
            return (raw & 0x3FFF) == 0 && (raw & 0x700000) == 0;
        }
        return true;
    default:
        return false;
    }
}

bool SensorTBV8386::IsRawErrorValue(int32 raw, int32 valueIndex)
{
    const int32 c = SignalOfPosition(valueIndex);
    if (!T86IsValueCode(c)) {
        return false;
    }
    switch (m_DataOutInterface.load()) {
    case 1:
        return raw >= 262073 && raw <= 262143;
    case 2:
        return raw >= 2147483392;
    default:
        return false;
    }
}

double SensorTBV8386::RawToScaled(int32 r, int32 c)
{
    switch (m_DataOutInterface.load()) {
    case 1:
        if (T86IsValueCode(c)) {
            return m_LargeRange.load() != 0 ? double(r - 131000) * 2.0 / 1000.0 : double(r - 131000) / 1000.0;
        }
        if (c == 37) {
            return double(uint64(int64(r)) << 8) / 1000000.0;
        }
        return double(r);
    case 2:
        if (T86IsValueCode(c)) {
            return double(r) / 1000000.0;
        }
        if (c == 36 || c == 38) {
            return double(uint32(r));
        }
        if (c == 37) {
            return double(uint32(r)) / 1000000.0;
        }
        if (c >= 39 && c <= 41) {
            return double(r & 0x7FFFFFFF);
        }
        return double(r);
    default:
        return double(r);
    }
}

int32 SensorTBV8386::SensorTimestampKind()
{
    return HasFlag(oAddTimestamp) ? 1 : 0;
}

double SensorTBV8386::SensorTimestampPeriod()
{
    return SensorTimestampKind() == 1 ? SensorVQMirror::SensorTimestampPeriod() : 0.0;
}

int32 SensorTBV8386::FirstOutputOfKind0()
{
    const int32 n = m_ValsPerFrameFromSensor.load();
    for (int32 j = 0; j < n && j < kMaxValues; ++j) {
        const int32 c = SignalOfPosition(j);
        if (c >= 0 && c < 36) {
            return j;
        }
    }
    return -1;
}

int32 SensorTBV8386::FirstOutputNotOfKind0()
{
    const int32 n = m_ValsPerFrameFromSensor.load();
    for (int32 j = 0; j < n && j < kMaxValues; ++j) {
        const int32 c = SignalOfPosition(j);
        if (c >= 36 && c <= 47) {
            return j;
        }
    }
    return -1;
}

const char* SensorTBV8386::SignalName(int32 code) const
{
    static const char* const kModeNames[4][4] = {
        {"Edge Light-Dark", "", "", ""},
        {"Edge Dark-Light", "", "", ""},
        {"Diameter, Edge A", "Diameter, Edge B", "Diameter, Difference", "Diameter, Center axis"},
        {"Gap, Edge A", "Gap, Edge B", "Gap, Difference", "Gap, Center axis"},
    };
    // Before the mode is known the values still need a name.
    static const char* const kUnknown[4] = {"Edge A", "Edge B", "Difference", "Center axis"};
    static const char* const kAdditional[12] = {"Counter",         "Timestamp",      "State",
                                                "Number of edges", "Number of pins", "Number of gaps",
                                                "Statistic Min",   "Statistic Max",  "Statistic Peak2Peak",
                                                "Statistic2 Min",  "Statistic2 Max", "Statistic2 Peak2Peak"};
    static const std::vector<std::string> kSegments = [] {
        static const char* const kItems[4] = {"Edge A", "Edge B", "Difference", "Center axis"};
        std::vector<std::string> names;
        for (int n = 1; n <= 8; ++n) {
            for (const char* item : kItems) {
                names.push_back("Segment " + std::to_string(n) + ", " + item);
            }
        }
        return names;
    }();
    if (code >= 0 && code <= 3) {
        const int32 mode = m_MeasureMode.load();
        if (mode >= 0 && mode <= 3) {
            return kModeNames[mode][code];
        }
        return mode == -1 ? kUnknown[code] : "";
    }
    if (code >= 4 && code <= 35) {
        return kSegments[size_t(code - 4)].c_str();
    }
    if (code >= 36 && code <= 47) {
        return kAdditional[code - 36];
    }
    return "";
}

ERR_CODE SensorTBV8386::GetTransmittedDataInfo(ParamExchange& params)
{
    const int32 count = ValuesOfActiveInterface();
    const bool eth = m_DataOutInterface.load() == 2;
    const double range = m_Range.load();
    static const char* const kMicro = "\xC2\xB5s";
    for (int32 n = 1; n <= count; ++n) {
        const int32 c = SignalOfPosition(n - 1);
        if (c < 0 || c >= kMaxValues) {
            continue;
        }
        int32 major = 0;
        bool nameOnly = false;
        const char* rawUnit = "";
        const char* unit = "";
        double rawMin = 0.0;
        double rawMax = 0.0;
        double view = 0.0;
        if (T86IsValueCode(c)) {
            major = c <= 35 ? 1 : 0;
            unit = "mm";
            rawUnit = eth ? "nm" : "";
            rawMin = eth ? -2147483648.0 : 0.0;
            rawMax = eth ? 2147483391.0 : 262072.0;
            view = range * 0.005;
        } else {
            nameOnly = c == 36 || c == 38;
            rawMax = eth ? 4294967295.0 : (c == 38 ? 65535.0 : 262143.0);
            if (c == 37) {
                unit = "s";
                rawUnit = eth ? kMicro : "";
            }
        }
        double scaledMin = 0.0;
        double scaledMax = 0.0;
        ScaleRange(rawMin, rawMax, c, scaledMin, scaledMax);
        AddValueInfo(params, n, c, major, SignalName(c), nameOnly, rawUnit, unit, rawMin, rawMax, view, scaledMin,
                     scaledMax);
    }
    params.SetParameter("IA_ValuesPerFrame", count, true);
    return SensorVQ::GetTransmittedDataInfo(params);
}

// ---------------------------------------------------------------------------
// The output mirror and the frame layout.

void SensorTBV8386::ResetOutputState()
{
    XJAutoLock lock(DataLock());
    FillLayout(-1);
    m_Output.store(0);
    m_LargeRange.store(0);
}

int32 SensorTBV8386::BuildLayout(int32* list)
{
    const uint64 out = m_Output.load();
    auto f = [out](int32 flag) { return int((out >> flag) & 1u); };
    auto s = [&](int32 seg, int32 item) { return f(SegmentFlag(seg, item)); };
    LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, "SensorTBV8386::CalcTransmittedData",
                     "Enter, m_MeasureMode= %d, m_Output.oAddCounter= %d, oAddTimestamp= %d, oAddNbrEdges= %d, "
                     "oAddNbrPins= %d, oAddNbrGaps= %d, oAddState= %d, oEdgeA= %d, oEdgeB= %d, oDiff= %d, "
                     "oCenter= %d, oSegments= %d/%d/%d/%d, %d/%d/%d/%d, %d/%d/%d/%d, %d/%d/%d/%d, %d/%d/%d/%d, "
                     "%d/%d/%d/%d, %d/%d/%d/%d, %d/%d/%d/%d, oStatMin= %d, oStatMax= %d, oStatPeak2Peak= %d, "
                     "oStat2Min= %d, oStat2Max= %d, oStat2Peak2Peak= %d, oVideoRaw= %d, oVideoLight= %d, "
                     "oVideoLightTable= %d, oVideoThreshold= %d",
                     int(m_MeasureMode.load()), f(oAddCounter), f(oAddTimestamp), f(oAddNbrEdges), f(oAddNbrPins),
                     f(oAddNbrGaps), f(oAddState), f(oEdgeA), f(oEdgeB), f(oDiff), f(oCenter), s(1, 0), s(1, 1),
                     s(1, 2), s(1, 3), s(2, 0), s(2, 1), s(2, 2), s(2, 3), s(3, 0), s(3, 1), s(3, 2), s(3, 3), s(4, 0),
                     s(4, 1), s(4, 2), s(4, 3), s(5, 0), s(5, 1), s(5, 2), s(5, 3), s(6, 0), s(6, 1), s(6, 2), s(6, 3),
                     s(7, 0), s(7, 1), s(7, 2), s(7, 3), s(8, 0), s(8, 1), s(8, 2), s(8, 3), f(oStatMin), f(oStatMax),
                     f(oStatPeak2Peak), f(oStat2Min), f(oStat2Max), f(oStat2Peak2Peak), f(oVideoRaw), f(oVideoLight),
                     f(oVideoLightTable), f(oVideoThreshold));
    int32 n = 0;
    auto take = [&](int32 flag) {
        if (f(flag)) {
            list[n++] = T86CodeOf(flag);
        }
    };
    for (int32 flag = oAddCounter; flag <= oAddNbrGaps; ++flag) {
        take(flag);
    }
    for (int32 flag = oEdgeA; flag <= oCenter; ++flag) {
        take(flag);
    }
    for (int32 flag = oSeg1EdgeA; flag < kFlagCount; ++flag) {
        take(flag);
    }
    for (int32 flag = oStatMin; flag <= oStat2Peak2Peak; ++flag) {
        take(flag);
    }
    return n;
}

void SensorTBV8386::ClearOutputInfo()
{
    static const char* const kLocation = "SensorTBV8386::ClearOutputInfo";
    static const int32 kOrder[] = {oEdgeA,          oEdgeB,      oDiff,          oCenter,          oAddNbrEdges,
                                   oAddNbrPins,     oAddNbrGaps, oAddCounter,    oAddTimestamp,    oAddState,
                                   oStatMin,        oStatMax,    oStatPeak2Peak, oStat2Min,        oStat2Max,
                                   oStat2Peak2Peak, oVideoRaw,   oVideoLight,    oVideoLightTable, oVideoThreshold};
    XJAutoLock lock(DataLock());
    for (int32 flag : kOrder) {
        ClearFlag(flag, kLocation);
    }
    for (int32 flag = oSeg1EdgeA; flag < kFlagCount; ++flag) {
        ClearFlag(flag, kLocation);
    }
    CalcTransmittedData();
}

bool SensorTBV8386::TakeHeader(const uint32* words, bool video)
{
    static const char* const kLocation = "SensorTBV8386::CheckDataOutputChanged";
    uint64 out = m_Output.load();
    bool changed = false;
    changed = TakeHeaderFlags(out, words, kT86HeaderBits, oEdgeA, oCenter, FlagName) || changed;
    changed = TakeHeaderFlags(out, words, kT86HeaderBits, oSeg1EdgeA, kFlagCount - 1, FlagName) || changed;
    changed = TakeHeaderFlags(out, words, kT86HeaderBits, oAddCounter, oStat2Peak2Peak, FlagName) || changed;
    if (video) {
        changed = TakeHeaderFlags(out, words, kT86HeaderBits, oVideoRaw, oVideoThreshold, FlagName) || changed;
    }
    m_Output.store(out);
    const uint64 values = Bit(oEdgeA) | Bit(oEdgeB) | Bit(oDiff) | Bit(oCenter);
    const uint64 notEdge = Bit(oEdgeB) | Bit(oDiff) | Bit(oCenter);
    const uint64 segments = ~uint64(0) << oSeg1EdgeA & ((uint64(1) << kFlagCount) - 1);
    const int32 mode = m_MeasureMode.load();
    if ((out & values) && mode == 4) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation,
                         "Change m_MeasureMode from MEASURE_SEGMENTS to MEASURE_UNKNOWN");
        m_MeasureMode.store(-1);
        changed = true;
    } else if ((out & notEdge) && (mode == 0 || mode == 1)) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_UNKNOWN",
                         int(mode));
        m_MeasureMode.store(-1);
        changed = true;
    }
    const int32 now = m_MeasureMode.load();
    if ((out & segments) && now != 4) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, kLocation, "Change m_MeasureMode from %d to MEASURE_SEGMENTS",
                         int(now));
        m_MeasureMode.store(4);
        changed = true;
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Video signals.

int32 SensorTBV8386::VideoSignalPixelCount(int32)
{
    return m_LargeRange.load() != 0 ? 1536 : 768;
}

ERR_CODE SensorTBV8386::GetPossibleVideoSignals(ParamExchange& params, double* specialTimeout)
{
    if (m_DataOutInterface.load() != 2) {
        return ZKSensor::GetPossibleVideoSignals(params, specialTimeout);
    }
    const bool large = m_LargeRange.load() != 0;
    AddVideoSignalRows(params, large ? 1536 : 768, 4095, "S_Command=Get_VideoStreamSignal");
    params.SetParameter("SA_ROIMax", int32_t(large ? 1535 : 767), true);
    params.SetParameter("SA_ThresholdCmd", XJStringA("Threshold"), true);
    params.SetParameter("SA_ThresholdParameter", XJStringA("Threshold"), true);
    params.SetParameter("SA_ThresholdMin", 1.0, true);
    params.SetParameter("SA_ThresholdMax", 99.0, true);
    return SensorVQ::GetPossibleVideoSignals(params, specialTimeout);
}

// ---------------------------------------------------------------------------
// Major signal, automatic setup, setup lines.

ERR_CODE SensorTBV8386::EnableMajorSignal(ParamExchange& params, XJStringA& answer, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8386::EnableMajorSignal";
    LogMajorSignalEnter(kLocation);
    const int32 mode = m_MeasureMode.load();
    const int32 iface = m_DataOutInterface.load();
    static const char* const kCommands[5] = {"Set_OutputEdgeLightDark", "Set_OutputEdgeDarkLight",
                                             "Update_OutputDiameter", "Update_OutputGap", "Update_OutputSegment"};
    static const char* const kFlags[5] = {"SP_OutputEdgeLightDark", "SP_OutputEdgeDarkLight", "SP_OutputDiameterEdgeA",
                                          "SP_OutputGapEdgeA", "SP_OutputSegment1EdgeA"};
    if (mode < 0 || mode > 4 || (iface != 1 && iface != 2)) {
        return VerifyNoSensorError();
    }
    const char* suffix = iface == 1 ? "_RS422" : "_ETH";
    return CallOutputCommand(kLocation, params, XJStringA(kCommands[mode]) + suffix, XJStringA(kFlags[mode]) + suffix,
                             answer, specialTimeout);
}

ERR_CODE SensorTBV8386::AutomaticSetup(ParamExchange& params, int32 mode, XJStringA& answer, double* specialTimeout)
{
    // A laser the sensor cannot read counts as off.
    const VQModel::LightSwitch laser{"Set_LaserPower",
                                     "SetLaserPower (errorOut, 1 , allAnswerParameters, specialTimeout)",
                                     [&](int32& power) {
                                         if (!GetLaserPower(&power, &answer, specialTimeout, -1)) {
                                             power = 0;
                                         }
                                         return ERR_CODE(ERR_NOERROR);
                                     },
                                     [&]() { return SetLaserPower(&params, 1, &answer, specialTimeout, -1); }};
    return VQModel::AutomaticSetupWithLight(*this, "SensorTBV8386::AutomaticSetup", params, mode, answer,
                                            specialTimeout, laser);
}

bool SensorTBV8386::AddSensorSpecificSetup(XJStringA& text, int32, double* specialTimeout)
{
    const bool statistic = GenSetupLine(text, "Get_StatisticSignal", specialTimeout);
    if (m_SensorErrorMsg.HasError()) {
        return statistic;
    }
    const bool master = GenSetupLine(text, "Get_MasterSignal", specialTimeout);
    return statistic || master;
}

// ---------------------------------------------------------------------------
// Opening.

ERR_CODE SensorTBV8386::InitAtOpen(ParamExchange& params, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8386::InitAtOpen";
    if (SensorVQ::InitAtOpen(params, specialTimeout) != ERR_NOERROR) {
        return ShowSensorError(__FILE__, __LINE__, "SensorVQ::InitAtOpen (paramExchange, specialTimeout)");
    }
    HWInterface* cmd = CmdHWDev();
    HWInterface* data = DataHWDev();
    const bool cmdOpen = cmd && cmd->IsOpen();
    const bool dataExistNotOpen = data && !data->IsOpen();
    LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation,
                     "Enter, this= %lpPtr, specialTimeout= %lpPtr[%.3f ms], RemoteInterfaceType()= %d, cmdIFOpen= "
                     "%s, dataIFExistNotOpen= %s",
                     static_cast<void*>(this), static_cast<void*>(specialTimeout),
                     specialTimeout ? *specialTimeout : 0.0, int(RemoteInterfaceType()), BoolToText(cmdOpen),
                     BoolToText(dataExistNotOpen));
    if (RemoteInterfaceType() == 2 && cmdOpen && dataExistNotOpen) {
        LogSensorMessage(SENSORLOG_HIGH, XJLOG_TRACE, kLocation, "Call sensor command Get_Info");
        XJStringA tmp;
        if (CallSensorCmdGetAnswerText(kLocation, params, "Get_Info", tmp, specialTimeout) != ERR_NOERROR) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "CallSensorCmd (__CLASS_FUNC__, paramExchange, \"Get_Info\", tmp, specialTimeout)");
        }
    }
    return VerifyNoSensorError();
}

ERR_CODE SensorTBV8386::InitAfterSensorCommand(ParamExchange& params, SCmd_t cmdIdx, ERR_CODE errNumber,
                                               bool genericInit, double* specialTimeout)
{
    static const char* const kLocation = "SensorTBV8386::InitAfterSensorCommand";
    VQModel::LogInitAfterCommand(*this, kLocation, cmdIdx, errNumber, genericInit, specialTimeout);
    XJStringA command;
    if (VQModel::AutomaticCommandName(*this, cmdIdx, command)) {
        if (command == "Set_OutputSegment_RS422") {
            const ERR_CODE r =
                VQModel::AppendAnswerOf(*this, kLocation, params, "Get_OutputSegment_RS422", specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
        } else if (command == "Set_MeasureMode") {
            const ERR_CODE r = VQModel::AppendOutputInfo(*this, kLocation, params, specialTimeout);
            if (r != ERR_NOERROR) {
                return r;
            }
        }
    }
    return SensorVQ::InitAfterSensorCommand(params, cmdIdx, errNumber, genericInit, specialTimeout);
}
