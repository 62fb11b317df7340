// Command lines of the multi-peak command set: the commands whose
// parameters differ from the generic ASCII set, as a table of steps. Every
// other command goes to the command set's own builder.
#include "Src/Sensors/Ascii/QNV8993/SensorVQ_QNV.h"
#include "Src/Sensors/Ascii/QNV8993/VQ_QNVLists.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

namespace {

using namespace VqqLists;

// One step of a command's parameter text.
enum VqbKind : uint8 {
    // Zero on purpose: array elements that a table row leaves out are zero-initialised and so get
    // this kind. The loop in BuildCommand passes over them through its default case, so a row with
    // one step needs no explicit terminator.
    kVqbEnd = 0,
    kVqbList,    // a keyword of list (the parameter is its position)
    kVqbInt,     // "%d"
    kVqbDouble,  // format
    kVqbSelect,  // a selection list of the interface (select: which)
};
enum VqbSelection : uint8 { kVqbDist, kVqbThick, kVqbStat, kVqbAdd, kVqbVideo, kVqbResample };
struct VqbStep {
    VqbKind kind;
    const char* param;
    const char* const* list;
    int32 count;
    const char* format;
    VqbSelection select;
};
// Extras after the steps.
enum VqbSpecial : uint8 {
    kVqbNoSpecial,
    kVqbDefault,
    kVqbMeasureMode,
    kVqbMaterialInfo,
    kVqbAnalogScale,
    kVqbDarkThreshold,
    kVqbFrequency
};
struct VqbCommand {
    SCmd_t index;
    int ifc;          // 0 RS-422, 1 Ethernet (for the selections)
    double answerMs;  // 0: the default
    VqbSpecial special;
    // Four is the length of the longest row, command 55 with its encoder number, increments,
    // minimum and maximum. A row with a fifth step would not compile until this grows.
    VqbStep steps[4];
};

// The count comes from sizeof, so l must be a true array visible here; with a pointer the division
// would give a wrong length. The trailing kVqbDist only fills the field, since select is read for
// kVqbSelect steps alone.
#define VQB_LIST(p, l)                                                                                                 \
    {                                                                                                                  \
        kVqbList, p, l, int32(sizeof l / sizeof l[0]), nullptr, kVqbDist                                               \
    }
#define VQB_INT(p)                                                                                                     \
    {                                                                                                                  \
        kVqbInt, p, nullptr, 0, nullptr, kVqbDist                                                                      \
    }
#define VQB_DBL(p, f)                                                                                                  \
    {                                                                                                                  \
        kVqbDouble, p, nullptr, 0, f, kVqbDist                                                                         \
    }
#define VQB_SEL(s)                                                                                                     \
    {                                                                                                                  \
        kVqbSelect, nullptr, nullptr, 0, nullptr, s                                                                    \
    }

// Keyed by the command index that FindSensorCmd returns. Several selections come in pairs that
// share a step and differ in ifc, such as 192 and 193 for the distances. Rows with empty braces,
// 147 and 177, start with no parameter text; for 147 the material special may add some afterwards.
const VqbCommand kVqbCommands[] = {
    {3, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_SyncMode", kSync)}},
    {48, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_TriggerMode", kTrigger)}},
    {55,
     0,
     0,
     kVqbNoSpecial,
     {VQB_INT("SP_EncoderNumber"), VQB_DBL("SP_EncoderIncrements", "%.0f"), VQB_DBL("SP_EncoderMinValue", "%.0f"),
      VQB_DBL("SP_EncoderMaxValue", "%.0f")}},
    {108, 0, 1200, kVqbDefault, {VQB_LIST("SP_DefaultType", kDefaultType)}},
    {112, 0, 0, kVqbMeasureMode, {VQB_LIST("SP_MeasureMode", kMeasureMode)}},
    {114, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_ShutterMode", kShutterMode)}},
    {116, 0, 0, kVqbNoSpecial, {VQB_DBL("SP_Measrate", "%.1f")}},
    {124, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_MeasurePeak", kMeasurePeak)}},
    {138, 0, 0, kVqbNoSpecial, {VQB_INT("SP_HalfMinDist"), VQB_INT("SP_MinGap")}},
    {140, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_RefractiveCorrection", kSwitch), VQB_INT("SP_NumberOfPeaks")}},
    {147, 0, 600, kVqbMaterialInfo, {}},
    {168, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_StatisticSignal", kSignalA)}},
    {170, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_MasterSignal", kSignalA)}},
    {176, 0, 400, kVqbNoSpecial, {VQB_LIST("SP_DataOutInterface", kDataOut)}},
    {177, 0, 400, kVqbNoSpecial, {}},
    {178, 0, 0, kVqbNoSpecial, {VQB_INT("SP_Resampling"), VQB_SEL(kVqbResample)}},
    {192, 0, 0, kVqbNoSpecial, {VQB_SEL(kVqbDist)}},
    {193, 1, 0, kVqbNoSpecial, {VQB_SEL(kVqbDist)}},
    {196, 0, 0, kVqbNoSpecial, {VQB_SEL(kVqbThick)}},
    {197, 1, 0, kVqbNoSpecial, {VQB_SEL(kVqbThick)}},
    {200, 0, 0, kVqbNoSpecial, {VQB_SEL(kVqbStat)}},
    {201, 1, 0, kVqbNoSpecial, {VQB_SEL(kVqbStat)}},
    {204, 0, 0, kVqbFrequency, {VQB_SEL(kVqbAdd)}},
    {205, 1, 0, kVqbFrequency, {VQB_SEL(kVqbAdd)}},
    {208, 1, 0, kVqbNoSpecial, {VQB_SEL(kVqbVideo)}},
    {210, 0, 600, kVqbNoSpecial, {VQB_INT("SP_SplitPixel"), VQB_INT("SP_DarkCorrAverage")}},
    {224, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_ErrorOutput1", kErrorOutput)}},
    {225, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_ErrorOutput2", kErrorOutput)}},
    {228,
     0,
     0,
     kVqbNoSpecial,
     {VQB_LIST("SP_DataSource", kSignalB), VQB_DBL("SP_LowerLimit", "%.6f"), VQB_DBL("SP_UpperLimit", "%.6f")}},
    {240, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_AnalogOutput", kSignalB)}},
    {242, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_AnalogRange", kAnalogRange)}},
    {244, 0, 0, kVqbAnalogScale, {VQB_LIST("SP_AnalogScaleMode", kAnalogScale)}},
    {258, 0, 0, kVqbNoSpecial, {VQB_INT("SP_UnlinearizedMode")}},
    {262, 0, 0, kVqbNoSpecial, {VQB_LIST("SP_CalDefaultType", kCalDefault)}},
    {267, 0, 0, kVqbNoSpecial, {VQB_INT("SP_RegPos")}},
    {270, 0, 0, kVqbDarkThreshold, {VQB_DBL("SP_DarkCorrThreshold", "%.7f")}},
};

// Linear search in which the first match wins, so an index belongs in the table once. The result
// points into the static table and stays valid; nullptr sends BuildCommand to the base builder.
const VqbCommand* VqbFind(SCmd_t index)
{
    for (const VqbCommand& c : kVqbCommands) {
        if (c.index == index) {
            return &c;
        }
    }
    return nullptr;
}

// The video and resampling lists do not depend on the interface, so ifc is ignored for them.
// kVqbResample has no case of its own and is served by default, which means a new selection kind
// needs its own case or it would silently get the resampling list.
List VqbSelectionList(VqbSelection s, int ifc)
{
    switch (s) {
    case kVqbDist:
        return Distances(ifc, false);
    case kVqbThick:
        return Thicknesses(ifc, false);
    case kVqbStat:
        return Statistics(ifc, false);
    case kVqbAdd:
        return Additional(ifc, false);
    case kVqbVideo:
        return Video(false);
    default:
        return Resampling(false);
    }
}

}  // namespace

// The buffer is filled even when a parameter step has failed before. Such a failure shows in the
// return value, which is the code held in m_SensorErrorMsg and not a result of the assembly
// itself.
ERR_CODE SensorVQ_QNV::AssembleLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text)
{
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

// Looks the command up in the table, runs its steps in order to collect the parameter text,
// applies the row's special and joins keyword and text. The order of the steps is the order of the
// parameters on the command line.
ERR_CODE SensorVQ_QNV::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorVQ_QNV::BuildCommand";
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    // Index 0 is never looked up; it goes to the base builder just like an index that has no row.
    const VqbCommand* c = index != 0 ? VqbFind(index) : nullptr;
    if (!c) {
        return SensorVQ::BuildCommand(params, command);
    }
    // A zero in the table leaves the answer timeout as it is. Command 108, for example, asks for
    // 1200 ms.
    if (c->answerMs > 0.0) {
        SetInternalAnswerTimeout(params, c->answerMs, 0);
    }
    // Has to come before the step loop, because the selection step of commands 204 and 205 reads
    // params after the names have been changed for their interface.
    if (c->special == kVqbFrequency) {
        params.RenameParameters(c->ifc == 0 ? "SP_OutputAdditionalFrequency_RS422" : "SP_OutputAdditionalFrequency_ETH",
                                c->ifc == 0 ? "SP_OutputAdditionalMeasrate_RS422" : "SP_OutputAdditionalMeasrate_ETH");
    }
    // The step below turns the mode into text, so its number is fetched separately here. If that
    // fails, the error goes to a throwaway object and -1 remains, which the timer choice further
    // down treats like a mode other than 4.
    int32 measureMode = -1;
    if (c->special == kVqbMeasureMode) {
        ErrorMsgNoError ignored;
        params.ExtractParameter("SP_MeasureMode", measureMode, ignored, false);
    }
    XJStringA text;
    int32 firstPosition = -1;
    for (const VqbStep& step : c->steps) {
        int32 position = -1;
        switch (step.kind) {
        case kVqbList:
            position = ParameterToString(params, text, step.param, step.list, step.count);
            break;
        case kVqbInt:
            AddIntParameter(params, text, step.param);
            break;
        case kVqbDouble:
            AddDoubleParameter(params, text, step.param, step.format, false);
            break;
        case kVqbSelect: {
            const List list = VqbSelectionList(step.select, c->ifc);
            BuildMultiParamList(text, params, list.entries, list.count);
            break;
        }
        default:
            break;
        }
        // The specials look at the first parameter alone, so later positions are dropped. The
        // address comparison works because the loop variable is a reference into c->steps; a copy
        // would never match.
        if (&step == &c->steps[0]) {
            firstPosition = position;
        }
    }
    switch (c->special) {
    case kVqbDefault:
        // Position 0 in the default type list sets the flag to 1. Another position, or -1 from a
        // step that found none, sets it to 0.
        params.SetParameter("CP_InterfaceParamsChange", int32_t(firstPosition == 0 ? 1 : 0), true);
        break;
    case kVqbMeasureMode:
        // Checked before the timer resolution is touched, so that a rejected measure mode does not
        // change the hardware parameters.
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__, "ParameterToString (\"SP_MeasureMode\")");
        }
        // The video stream wants the finest timer; leaving it restores the
        // resolution the sensor was opened with.
        if (measureMode == 4) {
            params.SetParameter("IP_TimerResolution", int32_t(0), false);
        } else if (m_DefaultTimerResolution != -1) {
            // A stored resolution of -1 means there is nothing to restore, and the parameter is
            // then left alone.
            params.SetParameter("IP_TimerResolution", int32_t(m_DefaultTimerResolution), false);
        }
        // Also true when the caller supplied the parameter and neither branch above set it.
        if (params.FindParameter("IP_TimerResolution")) {
            CheckHWParameter(params, false);
        }
        break;
    case kVqbMaterialInfo: {
        ErrorMsgNoError ignored;
        int32 material = 0;
        // Row 147 has no steps, so text is still empty here. A missing or zero material index
        // keeps it empty and the command goes out with its keyword alone; index 5 gives "5".
        if (params.ExtractParameter("SP_MaterialIndex", material, ignored, false) && material != 0) {
            text.Format("%d", int(material));
        }
        break;
    }
    case kVqbAnalogScale:
        // The two limits follow the mode only when it is the second keyword of kAnalogScale. For
        // other positions they are not read from params at all.
        if (firstPosition == 1) {
            AddDoubleParameter(params, text, "SP_MinValue", "%.6f", false);
            AddDoubleParameter(params, text, "SP_MaxValue", "%.6f", false);
        }
        break;
    // The format "%.7f" guarantees a decimal point, which stops the trimming before it can reach
    // integer digits: 0.0125 becomes "0.0125000" and then "0.0125", while 10 becomes "10.0000000"
    // and then "10.".
    case kVqbDarkThreshold:
        // Trailing zeros go, a trailing point stays ("2.").
        text.TrimRight("0");
        break;
    default:
        break;
    }
    (void)kLocation;
    return AssembleLine(command, keyword, text);
}
