// Answers and set commands of the multi-peak controllers into the cached
// settings, the sensor information and the output selection. The core
// calls this under the data interface's lock, which the reader's header
// check takes too.
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"

#include "Src/Core/ConfocalApplyParams.h"

#include <cfloat>
#include <cstring>

namespace {

// One output stem: its name, the word and bit of m_Output, the log text.
struct VqpStem {
    const char* stem;
    int word;
    int bit;
    const char* member;
};
const VqpStem kVqpDistance[] = {
    {"OutputDistance1", 1, 0, "m_Output.oDistance1= %d (from "},
    {"OutputDistance2", 1, 1, "m_Output.oDistance2= %d (from "},
    {"OutputDistance3", 1, 2, "m_Output.oDistance3= %d (from "},
    {"OutputDistance4", 1, 3, "m_Output.oDistance4= %d (from "},
    {"OutputDistance5", 1, 4, "m_Output.oDistance5= %d (from "},
    {"OutputDistance6", 1, 5, "m_Output.oDistance6= %d (from "},
};
const VqpStem kVqpThickness[] = {
    {"OutputThickness12", 1, 8, "m_Output.oThickness12= %d (from "},
    {"OutputThickness13", 1, 9, "m_Output.oThickness13= %d (from "},
    {"OutputThickness14", 1, 10, "m_Output.oThickness14= %d (from "},
    {"OutputThickness15", 1, 11, "m_Output.oThickness15= %d (from "},
    {"OutputThickness16", 1, 12, "m_Output.oThickness16= %d (from "},
    {"OutputThickness23", 1, 13, "m_Output.oThickness23= %d (from "},
    {"OutputThickness24", 1, 14, "m_Output.oThickness24= %d (from "},
    {"OutputThickness25", 1, 15, "m_Output.oThickness25= %d (from "},
    {"OutputThickness26", 1, 16, "m_Output.oThickness26= %d (from "},
    {"OutputThickness34", 1, 17, "m_Output.oThickness34= %d (from "},
    {"OutputThickness35", 1, 18, "m_Output.oThickness35= %d (from "},
    {"OutputThickness36", 1, 19, "m_Output.oThickness36= %d (from "},
    {"OutputThickness45", 1, 20, "m_Output.oThickness45= %d (from "},
    {"OutputThickness46", 1, 21, "m_Output.oThickness46= %d (from "},
    {"OutputThickness56", 1, 22, "m_Output.oThickness56= %d (from "},
};
const VqpStem kVqpStatistic[] = {
    {"OutputStatisticMin", 2, 0, "m_Output.oStatMin= %d (from "},
    {"OutputStatisticMax", 2, 1, "m_Output.oStatMax= %d (from "},
    {"OutputStatisticPeak2Peak", 2, 2, "m_Output.oStatPeak2Peak= %d (from "},
};
const VqpStem kVqpAdditional[] = {
    {"OutputAdditionalShutterTime", 1, 23, "m_Output.oAddShutter= %d (from "},
    {"OutputAdditionalEncoder1", 1, 29, "m_Output.oAddEncoder1= %d (from "},
    {"OutputAdditionalEncoder2", 1, 30, "m_Output.oAddEncoder2= %d (from "},
    {"OutputAdditionalEncoder3", 1, 31, "m_Output.oAddEncoder3= %d (from "},
    {"OutputAdditionalCounter", 1, 24, "m_Output.oAddCounter= %d (from "},
    {"OutputAdditionalTimestamp", 1, 25, "m_Output.oAddTimestamp= %d (from "},
    {"OutputAdditionalIntensity", 1, 7, "m_Output.oAddIntensity= %d (from "},
    {"OutputAdditionalState", 1, 26, "m_Output.oAddState= %d (from "},
    {"OutputAdditionalTrgTimeDiff", 1, 27, "m_Output.oAddTrgTimeDiff= %d (from "},
    {"OutputAdditionalMeasrate", 1, 28, "m_Output.oAddMeasrate= %d (from "},
};
const VqpStem kVqpVideo[] = {
    {"OutputVideoRaw", 2, 3, "m_Output.oVideoRaw= %d (from "},
    {"OutputVideoDark", 2, 4, "m_Output.oVideoDark= %d (from "},
    {"OutputVideoLight", 2, 5, "m_Output.oVideoLight= %d (from "},
    {"OutputVideoDarkTable", 2, 6, "m_Output.oVideoDarkTable= %d (from "},
    {"OutputVideoLightTable", 2, 7, "m_Output.oVideoLightTable= %d (from "},
    {"OutputVideoThreshold", 2, 8, "m_Output.oVideoThreshold= %d (from "},
};

struct VqpGroup {
    const VqpStem* stems;
    int32 count;
};
template <int32 N>
VqpGroup VqpOf(const VqpStem (&stems)[N])
{
    return VqpGroup{stems, N};
}

// The output commands: index, Set (true) or Get, interface (1, 2), group.
struct VqpOutputCommand {
    SCmd_t index;
    bool isSet;
    int32 ifc;
    int group;  // 0 distance, 1 thickness, 2 statistic, 3 additional, 4 video
};
const VqpOutputCommand kVqpOutputCommands[] = {
    {192, true, 1, 0}, {194, false, 1, 0}, {193, true, 2, 0}, {195, false, 2, 0}, {196, true, 1, 1}, {198, false, 1, 1},
    {197, true, 2, 1}, {199, false, 2, 1}, {200, true, 1, 2}, {202, false, 1, 2}, {201, true, 2, 2}, {203, false, 2, 2},
    {204, true, 1, 3}, {206, false, 1, 3}, {205, true, 2, 3}, {207, false, 2, 3}, {208, true, 2, 4}, {209, false, 2, 4},
};

VqpGroup VqpGroupOf(int group)
{
    switch (group) {
    case 0:
        return VqpOf(kVqpDistance);
    case 1:
        return VqpOf(kVqpThickness);
    case 2:
        return VqpOf(kVqpStatistic);
    case 3:
        return VqpOf(kVqpAdditional);
    default:
        return VqpOf(kVqpVideo);
    }
}

}  // namespace

void SensorVQ_QNV::ApplyArrivingMode(const XJStringA& location)
{
    const int32 mode = (m_MeasureMode.load() == 2 || m_TriggerMode.load() != 0) ? TimestampHelper::SingleTriggered
                                                                                : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

ERR_CODE SensorVQ_QNV::ApplyOutputStems(ParamExchange& parameters, const XJStringA& classFuncParam, SCmd_t index,
                                        bool& handled)
{
    CONFOCAL_APPLY_BEGIN;
    handled = false;
    const VqpOutputCommand* c = nullptr;
    for (const VqpOutputCommand& e : kVqpOutputCommands) {
        if (e.index == index) {
            c = &e;
        }
    }
    if (!c) {
        return 0;
    }
    handled = true;
    if (m_DataOutInterface.load() != c->ifc) {
        return 0;
    }
    const char* prefix = c->isSet ? "SP_" : "SA_";
    const char* suffix = c->ifc == 1 ? "_RS422" : "_ETH";
    const VqpGroup g = VqpGroupOf(c->group);
    for (int32 i = 0; i < g.count; ++i) {
        const VqpStem& s = g.stems[i];
        const XJStringA name = XJStringA(prefix) + s.stem + suffix;
        CONFOCAL_APPLY_BIT_PARAM(parameters, name.c_str(), s.word == 1 ? m_Output.m_Word1 : m_Output.m_Word2,
                                 1u << s.bit, s.member);
    }
    CalcTransmittedData();
    if (c->isSet) {
        SetSensorDataChanged(parameters);
    }
    return 0;
}

ERR_CODE SensorVQ_QNV::ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    CONFOCAL_APPLY_BEGIN;
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 4,
                             "m_DataOutInterface= %d (from ");
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_TriggerMode", m_TriggerMode, 0, 4, "m_TriggerMode= %d (from ");
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_ShutterMode", m_ShutterMode, 0, 4, "m_ShutterMode= %d (from ");
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 4, "m_MeasureMode= %d (from ");
    ApplyArrivingMode(classFuncParam);
    CONFOCAL_APPLY_DBL_PARAM(parameters, "SA_Range", m_SensorInfo[Ch1].m_Range[UPPER], 0.0, DBL_MAX,
                             "m_SensorInfo[Ch1].m_Range[UPPER]= %f (from ");
    CONFOCAL_APPLY_STR_PARAM(parameters, "SA_Name", m_SensorInfo[Ch1].m_SensorName,
                             "m_SensorInfo[Ch1].m_SensorName= %s (from ");
    CONFOCAL_APPLY_STR_PARAM(parameters, "SA_Serial", m_SensorInfo[Ch1].m_SerialNumber,
                             "m_SensorInfo[Ch1].m_SerialNumber= %s (from ");
    const int32 peaksBefore = m_NumberOfPeaks.load();
    CONFOCAL_APPLY_INT_PARAM(parameters, "SA_NumberOfPeaks", m_NumberOfPeaks, 2, 6, "m_NumberOfPeaks= %d (from ");
    if (m_NumberOfPeaks.load() != peaksBefore) {
        LogSensorMessage(SENSORLOG_LOW, XJLOG_TRACE, classFuncParam.c_str(), "set m_OutputChanged to true");
        m_OutputChanged.store(true);
    }
    CONFOCAL_APPLY_BIT_PARAM(parameters, "SA_UnlinearizedMode", m_Output.m_Word1, oUnlinMode,
                             "m_Output.oUnlinMode= %d (from ");
    const int32 ifc = m_DataOutInterface.load();
    if (ifc != 1 && ifc != 2) {
        ClearOutputInfo();
        return 0;
    }
    const char* suffix = ifc == 1 ? "_RS422" : "_ETH";
    for (int group = 0; group < (ifc == 2 ? 5 : 4); ++group) {
        const VqpGroup g = VqpGroupOf(group);
        for (int32 i = 0; i < g.count; ++i) {
            const VqpStem& s = g.stems[i];
            const XJStringA name = XJStringA("SA_") + s.stem + suffix;
            CONFOCAL_APPLY_BIT_PARAM(parameters, name.c_str(), s.word == 1 ? m_Output.m_Word1 : m_Output.m_Word2,
                                     1u << s.bit, s.member);
        }
    }
    if (ifc == 1) {
        // No video over RS-422: bits the controller cannot send go.
        for (const VqpStem& s : kVqpVideo) {
            const uint32 mask = 1u << s.bit;
            if (!(m_Output.m_Word2.load() & mask)) {
                continue;
            }
            m_Output.m_Word2.fetch_and(~mask);
            // "m_Output.oVideoRaw= %d" without its " (from ".
            const XJStringA first(s.member, int(std::strlen(s.member) - std::strlen(" (from ")));
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), first.c_str(), 0);
            LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(),
                             (first + ", set m_OutputChanged to true").c_str(), 0);
            m_SettingsChanged.store(true);
            m_OutputChanged.store(true);
        }
    }
    CalcTransmittedData();
    return 0;
}

ERR_CODE SensorVQ_QNV::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorVQ_QNV");
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, "
                               "\"SensorVQ_QNV\")");
    }
    CONFOCAL_APPLY_BEGIN;
    switch (cmdIndex) {
    case 3:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
        break;
    case 4:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
        break;
    case 48:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_TriggerMode", m_TriggerMode, 0, 4, "m_TriggerMode= %d (from ");
        ApplyArrivingMode(classFuncParam);
        SetSensorDataChanged(parameters);
        break;
    case 49:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_TriggerMode", m_TriggerMode, 0, 4, "m_TriggerMode= %d (from ");
        ApplyArrivingMode(classFuncParam);
        break;
    case 112:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_MeasureMode", m_MeasureMode, 0, 4, "m_MeasureMode= %d (from ");
        ApplyArrivingMode(classFuncParam);
        SetSensorDataChanged(parameters);
        break;
    case 113:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_MeasureMode", m_MeasureMode, 0, 4, "m_MeasureMode= %d (from ");
        ApplyArrivingMode(classFuncParam);
        break;
    case 114:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_ShutterMode", m_ShutterMode, 0, 4, "m_ShutterMode= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case 115:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_ShutterMode", m_ShutterMode, 0, 4, "m_ShutterMode= %d (from ");
        break;
    case 140:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_NumberOfPeaks", m_NumberOfPeaks, 2, 6, "m_NumberOfPeaks= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case 141:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_NumberOfPeaks", m_NumberOfPeaks, 2, 6, "m_NumberOfPeaks= %d (from ");
        break;
    case 176:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SP_DataOutInterface", m_DataOutInterface, 0, 4,
                                 "m_DataOutInterface= %d (from ");
        SetSensorDataChanged(parameters);
        break;
    case 177:
        CONFOCAL_APPLY_INT_PARAM(parameters, "SA_DataOutInterface", m_DataOutInterface, 0, 4,
                                 "m_DataOutInterface= %d (from ");
        break;
    case 35:
        CONFOCAL_APPLY_DBL_PARAM(parameters, "SA_Range", m_SensorInfo[Ch1].m_Range[UPPER], 0.0, DBL_MAX,
                                 "m_SensorInfo[Ch1].m_Range[UPPER]= %f (from ");
        CONFOCAL_APPLY_STR_PARAM(parameters, "SA_Name", m_SensorInfo[Ch1].m_SensorName,
                                 "m_SensorInfo[Ch1].m_SensorName= %s (from ");
        CONFOCAL_APPLY_STR_PARAM(parameters, "SA_Serial", m_SensorInfo[Ch1].m_SerialNumber,
                                 "m_SensorInfo[Ch1].m_SerialNumber= %s (from ");
        break;
    case 168:
    case 240:
        SetSensorDataChanged(parameters);
        break;
    case 258:
    case 259: {
        const bool isSet = cmdIndex == 258;
        CONFOCAL_APPLY_BIT_PARAM(parameters, isSet ? "SP_UnlinearizedMode" : "SA_UnlinearizedMode", m_Output.m_Word1,
                                 oUnlinMode, "m_Output.oUnlinMode= %d (from ");
        CalcTransmittedData();
        if (isSet) {
            SetSensorDataChanged(parameters);
        }
        break;
    }
    case 5: {
        const ERR_CODE r = ApplyAllParameters(parameters, classFuncParam);
        if (r != 0) {
            return r;
        }
        break;
    }
    default: {
        bool handled = false;
        const ERR_CODE r = ApplyOutputStems(parameters, classFuncParam, cmdIndex, handled);
        if (r != 0) {
            return r;
        }
        break;
    }
    }
    return SensorVQ::ApplySensorParams(parameters);
}
