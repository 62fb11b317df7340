// Applying answers and set commands to the state of the QNV898x family.
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Sensors/Ascii/ConfocalAsciiOutput.h"
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

#include "Base/XJTextUtil.h"

#include <vector>

namespace {

// The values are bits, so a guard is tested with & and not compared for equality. kQ898Both is 1 |
// 2 and asks for a two-channel model that is also a QNV890x. A further condition would need the
// next free bit, 4.
enum Q898Guard : int { kQ898Always = 0, kQ898TwoChannels = 1, kQ898PeakSymmetry = 2, kQ898Both = 3 };

// One output flag as the output parameters name it.
struct Q898OutputRow {
    // Joined at run time as prefix + middle + "_" + suffix: "SA_", "OutputDistance1_Ch1" and "ETH"
    // look up SA_OutputDistance1_Ch1_ETH. The compiler can't check the spelling.
    const char* middle;  // after the prefix, before "_" + interface
    const char* member;  // for the log head
    // Both words use the same bit positions for different outputs. Bit 0 is the raw video of
    // channel 1 in m_Video but distance 1 of channel 1 in m_Flags, so a wrong value here switches
    // another output.
    bool video;          // video word, else the first flag word
    uint32 mask;
    int guard;
    // The signal also has six numbered per-peak outputs; the output
    // information answers carry only those.
    bool numbered;
};

// Expands to the sixteen rows of one channel. ch has to be a string literal, because it is glued
// to its neighbours by literal concatenation. Each shift gives the first of a run of bits:
// videoShift 3 fills bits 3 to 5 of the video word, distShift 6 fills bits 6 to 11 of the first
// flag word. Peak symmetry takes a guard of its own since it depends on the model as well as on
// the channel.
#define Q898_CH_ROWS(ch, videoShift, distShift, shutter, enc1, enc2, enc3, unlin, peak, intensity, guardCh, guardPeak) \
    {"OutputVideoRaw_" ch, "oVideoRaw_" ch, true, 1u << (videoShift), guardCh, false},                                 \
        {"OutputVideoDark_" ch, "oVideoDark_" ch, true, 1u << ((videoShift) + 1), guardCh, false},                     \
        {"OutputVideoLight_" ch, "oVideoLight_" ch, true, 1u << ((videoShift) + 2), guardCh, false},                   \
        {"OutputDistance1_" ch, "oDistance1_" ch, false, 1u << (distShift), guardCh, false},                           \
        {"OutputDistance2_" ch, "oDistance2_" ch, false, 1u << ((distShift) + 1), guardCh, false},                     \
        {"OutputDistance3_" ch, "oDistance3_" ch, false, 1u << ((distShift) + 2), guardCh, false},                     \
        {"OutputDistance4_" ch, "oDistance4_" ch, false, 1u << ((distShift) + 3), guardCh, false},                     \
        {"OutputDistance5_" ch, "oDistance5_" ch, false, 1u << ((distShift) + 4), guardCh, false},                     \
        {"OutputDistance6_" ch, "oDistance6_" ch, false, 1u << ((distShift) + 5), guardCh, false},                     \
        {"OutputUnlinearizedDistance_" ch, "oUnlinDist_" ch, false, unlin, guardCh, true},                             \
        {"OutputPeakSymmetry_" ch, "oPeakSymmetry_" ch, false, peak, guardPeak, true},                                 \
        {"OutputAdditionalShutterTime_" ch, "oAddShutter_" ch, false, shutter, guardCh, false},                        \
        {"OutputAdditionalEncoder1_" ch, "oAddEncoder1_" ch, false, enc1, guardCh, false},                             \
        {"OutputAdditionalEncoder2_" ch, "oAddEncoder2_" ch, false, enc2, guardCh, false},                             \
        {"OutputAdditionalEncoder3_" ch, "oAddEncoder3_" ch, false, enc3, guardCh, false},                             \
    {                                                                                                                  \
        "OutputAdditionalIntensity_" ch, "oAddIntensity_" ch, false, intensity, guardCh, true                          \
    }

// The shifts of channel 2 start where channel 1 ends, after three video bits and six distance
// bits. Changing the number of rows in a run means moving the start of the next one.
const Q898OutputRow kQ898OutputRows[] = {
    Q898_CH_ROWS("Ch1", 0, 0, SensorQNV898x::oAddShutter_Ch1, SensorQNV898x::oAddEncoder1_Ch1,
                 SensorQNV898x::oAddEncoder2_Ch1, SensorQNV898x::oAddEncoder3_Ch1, SensorQNV898x::oUnlinDist_Ch1,
                 SensorQNV898x::oPeakSymmetry_Ch1, SensorQNV898x::oAddIntensity_Ch1, kQ898Always, kQ898PeakSymmetry),
    Q898_CH_ROWS("Ch2", 3, 6, SensorQNV898x::oAddShutter_Ch2, SensorQNV898x::oAddEncoder1_Ch2,
                 SensorQNV898x::oAddEncoder2_Ch2, SensorQNV898x::oAddEncoder3_Ch2, SensorQNV898x::oUnlinDist_Ch2,
                 SensorQNV898x::oPeakSymmetry_Ch2, SensorQNV898x::oAddIntensity_Ch2, kQ898TwoChannels, kQ898Both),
    {"OutputAdditionalMeasrate", "oAddMeasrate", false, SensorQNV898x::oAddMeasrate, kQ898Always, false},
    {"OutputAdditionalTrgTimeDiff", "oAddTrgTimeDiff", false, SensorQNV898x::oAddTrgTimeDiff, kQ898Always, false},
    {"OutputAdditionalTimestamp", "oAddTimestamp", false, SensorQNV898x::oAddTimestamp, kQ898Always, false},
    {"OutputAdditionalTimestampLo", "oAddTimestampLo", false, SensorQNV898x::oAddTimestampLo, kQ898Always, false},
    {"OutputAdditionalTimestampHi", "oAddTimestampHi", false, SensorQNV898x::oAddTimestampHi, kQ898Always, false},
    {"OutputAdditionalCounter", "oAddCounter", false, SensorQNV898x::oAddCounter, kQ898Always, false},
};
// The array takes its size from its initialiser, so a row lost or doubled in the macro would
// otherwise go unnoticed.
static_assert(sizeof kQ898OutputRows / sizeof kQ898OutputRows[0] == 38, "16 + 16 + 6 output rows");

#undef Q898_CH_ROWS

// The numbered per-peak groups, in the order they are applied.
struct Q898NumberedGroup {
    const char* signal;
    int32 channel;
    // One flag stands for all six peaks of the signal; there is no state per peak.
    uint32 mask;
    int guard;
};
// Masks and guards repeat those of the rows marked numbered in kQ898OutputRows. Change both tables
// together, or the numbered and the plain name of one signal would act on different flags.
const Q898NumberedGroup kQ898NumberedGroups[] = {
    {"UnlinearizedDistance", 1, SensorQNV898x::oUnlinDist_Ch1, kQ898Always},
    {"PeakSymmetry", 1, SensorQNV898x::oPeakSymmetry_Ch1, kQ898PeakSymmetry},
    {"UnlinearizedDistance", 2, SensorQNV898x::oUnlinDist_Ch2, kQ898TwoChannels},
    {"PeakSymmetry", 2, SensorQNV898x::oPeakSymmetry_Ch2, kQ898Both},
    {"AdditionalIntensity", 1, SensorQNV898x::oAddIntensity_Ch1, kQ898Always},
    {"AdditionalIntensity", 2, SensorQNV898x::oAddIntensity_Ch2, kQ898TwoChannels},
};

}  // namespace

// ---------------------------------------------------------------------------
// The calculation list and the selected calculation and statistic outputs.

ERR_CODE SensorQNV898x::ApplyComputationTable(ParamExchange& parameters, int32 mode)
{
    // The full parameter answer passes mode 0, command 512 passes 1 and command 513 passes 2. The
    // flag after the mode is true for 0 and 2 and false for 1. The list filled here is the one
    // ApplyOutputSignal later selects from.
    return ConfocalAscii::ApplyComputationTable(*this, parameters, mode, mode == 0 || mode == 2, m_CalculationList,
                                                &SignalListEntry::m_Used, true, "MaxID");
}

// Joins the calculation and the statistic names into one text and has them matched in a single
// pass against both lists. Both lists therefore have to be up to date before this runs.
ERR_CODE SensorQNV898x::ApplyOutputSignal(ParamExchange& parameters, const char* location, const char* paramName1,
                                          const char* paramName2)
{
    XJStringA paramValues = parameters.ExtractParameterStr(paramName1, m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "XJStringA paramValues= parameters.ExtractParameterStr (paramName1, m_SensorErrorMsg)");
    }
    // The separator is added only behind a non-empty first list. "A" and "B" become "A B", while
    // an empty first list leaves just "B" without a leading blank.
    if (!paramValues.IsEmpty()) {
        paramValues += " ";
    }
    paramValues += parameters.ExtractParameterStr(paramName2, m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "paramValues+= parameters.ExtractParameterStr (paramName2, m_SensorErrorMsg)");
    }
    return ConfocalAscii::SelectCalcStat(*this, paramValues, m_CalculationList, m_StatisticList,
                                         &SignalListEntry::m_Used, m_Output.oCalculation, m_Output.oStatistic, location,
                                         ERR_UNKNOWN_SENSOR_ANSWER, "SensorQNV898x::ApplyOutputSignal");
}

// ---------------------------------------------------------------------------
// The frame and the general commands.

void SensorQNV898x::ApplyArrivingMode(const XJStringA& classFuncParam)
{
    // Reads m_TriggerMode, so it has to run after the new trigger source has been stored. Any
    // source other than 0 counts as single triggered.
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    // Only a real change is logged and marks the settings as changed; an answer that repeats the
    // known mode leaves both alone.
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Dispatches on the command index and then hands the same parameters to SensorVQ. In the paired
// cases the set command reads names starting with "SP_" and the query reads the same names with
// "SA_". A family step that puts an error into r ends the work before the base class sees the
// parameters.
ERR_CODE SensorQNV898x::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorQNV898x");
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, "
                               "\"SensorQNV898x\")");
    }
    ERR_CODE r = ERR_NOERROR;
    switch (cmdIndex) {
    case 3:
        CONFOCAL_ASCII_INT("SP_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
        break;
    case 4:
        CONFOCAL_ASCII_INT("SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
        break;
    case 5:
        r = ApplyAllParameters(parameters, classFuncParam);
        break;
    case 35:
    case 550:
    case 551:
        // A true result means that the helper has ended the processing, and r then holds the code
        // to return. On false the switch is left normally and the base class still gets its turn.
        if (ConfocalAscii::ApplyChannelInfo(*this, parameters, classFuncParam, cmdIndex, m_SensorInfo, r)) {
            return r;
        }
        break;
    case 517:
    case 518:
        if (ConfocalAscii::ApplySystemSignalRange(*this, parameters, classFuncParam, cmdIndex == 517 ? "SP" : "SA",
                                                  m_SensorInfo[Sys], r)) {
            return r;
        }
        break;
    case 564:
    case 565:
        CONFOCAL_ASCII_INT(cmdIndex == 564 ? "SP_TriggerSource" : "SA_TriggerSource", m_TriggerMode, 0, 6,
                           "m_TriggerMode= %d (from ");
        // Has to follow the store into m_TriggerMode above, from which the arriving mode is
        // derived.
        ApplyArrivingMode(classFuncParam);
        // Index 565 only reports the source that is already active, so only the set command 564
        // marks the sensor data as changed.
        if (cmdIndex == 564) {
            SetSensorDataChanged(parameters);
        }
        break;
    case 176:
        ApplyFamilyDataOutInterface(parameters, classFuncParam, "SP_OutputRS422", "SP_OutputEthernet");
        break;
    case 177:
        ApplyFamilyDataOutInterface(parameters, classFuncParam, "SA_OutputRS422", "SA_OutputEthernet");
        break;
    case 512:
        // The return value is not taken into r here or for 169, 176, 177 and 513, so the base
        // class call below still runs after these steps.
        ApplyComputationTable(parameters, 1);
        break;
    case 513:
        ApplyComputationTable(parameters, 2);
        break;
    case 169:
        UpdateStatisticSignalTable(parameters, true);
        break;
    case 314:
        r = ApplyOutputInfo(parameters, classFuncParam, 1, "RS422");
        break;
    case 315:
        r = ApplyOutputInfo(parameters, classFuncParam, 2, "ETH");
        break;
    // The number and the text must name the same interface: 1 goes with "RS422", 2 with "ETH". The
    // last argument tells a set command (456, 457) from a query (458, 459).
    case 456:
        r = ApplyOutputSelection(parameters, classFuncParam, "SP_", 1, "RS422", true);
        break;
    case 457:
        r = ApplyOutputSelection(parameters, classFuncParam, "SP_", 2, "ETH", true);
        break;
    case 458:
        r = ApplyOutputSelection(parameters, classFuncParam, "SA_", 1, "RS422", false);
        break;
    case 459:
        r = ApplyOutputSelection(parameters, classFuncParam, "SA_", 2, "ETH", false);
        break;
    default:
        break;
    }
    if (r != ERR_NOERROR) {
        return r;
    }
    return SensorVQ::ApplySensorParams(parameters);
}

// ---------------------------------------------------------------------------
// Output flags.

ERR_CODE SensorQNV898x::ApplySingleOutputRows(ParamExchange& parameters, const XJStringA& classFuncParam,
                                              const char* prefix, const char* suffix, bool withNumberedSignals)
{
    const bool two = IsTwoChannelModel();
    const bool peak = IsQNV890xModel();
    for (const Q898OutputRow& row : kQ898OutputRows) {
        // A guard bit excludes a row only when the model lacks that feature, so kQ898Always (0)
        // passes on every model. Numbered rows are also left out when the caller knows that the
        // answer has no plain name for them.
        if (((row.guard & kQ898TwoChannels) && !two) || ((row.guard & kQ898PeakSymmetry) && !peak) ||
            (row.numbered && !withNumberedSignals)) {
            continue;
        }
        const XJStringA name = XJStringA::FormatS("%s%s_%s", prefix, row.middle, suffix);
        // The doubled percent sign survives this formatting as a single %d, which is the place for
        // the value in the later log text.
        const XJStringA head = XJStringA::FormatS("m_Output.%s= %%d (from ", row.member);
        std::atomic<uint32>& word = row.video ? m_Output.m_Video : m_Output.m_Flags;
        CONFOCAL_ASCII_BIT(name.c_str(), word, row.mask, head.c_str());
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV898x::ApplyNumberedGroups(ParamExchange& parameters, const XJStringA& classFuncParam,
                                            const char* suffix)
{
    const bool two = IsTwoChannelModel();
    const bool peak = IsQNV890xModel();
    for (const Q898NumberedGroup& group : kQ898NumberedGroups) {
        if (((group.guard & kQ898TwoChannels) && !two) || ((group.guard & kQ898PeakSymmetry) && !peak)) {
            continue;
        }
        // All six values start from the present flag, so a peak that no parameter overwrites
        // speaks for the state as it is.
        const uint32 flag = (m_Output.m_Flags.load() & group.mask) != 0 ? 1u : 0u;
        uint32 iVal[6] = {flag, flag, flag, flag, flag, flag};
        for (int32 n = 1; n <= 6; ++n) {
            // With "PeakSymmetry", n = 3, channel 2 and "RS422" the name is
            // SA_OutputPeakSymmetry3_Ch2_RS422. The prefix is fixed, so this method suits answers
            // and not set commands.
            const XJStringA name =
                XJStringA::FormatS("SA_Output%s%d_Ch%d_%s", group.signal, int(n), int(group.channel), suffix);
            const XJStringA head = XJStringA::FormatS("iVal[%d]= %%d (from ", int(n - 1));
            CONFOCAL_ASCII_BIT(name.c_str(), iVal[n - 1], 1u, head.c_str());
        }
        // The six peaks collapse into one flag: 0 0 1 0 0 0 sets the group, and only six zeros
        // clear it.
        bool any = false;
        for (uint32 v : iVal) {
            any = any || v != 0;
        }
        const uint32 old = m_Output.m_Flags.load();
        // Only the bit of this group changes; distances and other outputs in the same word keep
        // their state.
        m_Output.m_Flags.store(any ? (old | group.mask) : (old & ~group.mask));
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV898x::ApplyOutputLists(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                         const char* suffix)
{
    const XJStringA calcName = XJStringA::FormatS("%sOutputCalculation_%s", prefix, suffix);
    const XJStringA statName = XJStringA::FormatS("%sOutputStatistic_%s", prefix, suffix);
    // Success is judged by m_SensorErrorMsg below and not by the return value.
    ApplyOutputSignal(parameters, classFuncParam.c_str(), calcName.c_str(), statName.c_str());
    if (m_SensorErrorMsg.HasError()) {
        // Bits this command changed before the refused list keep their
        // layout in step with the selection.
        if (m_OutputChanged.load()) {
            // The flag bits have been changed by the earlier steps of ApplyOutputParts, whose own
            // recalculation is skipped once this method fails.
            CalcTransmittedData();
        }
        const XJStringA statement =
            XJStringA::FormatS("ApplyOutputSignal (parameters, classFuncParam.c_str(), \"%s\", \"%s\")",
                               calcName.c_str(), statName.c_str());
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    return ERR_NOERROR;
}

// Takes over the complete parameter answer. The order matters: the interface comes before the
// outputs because it picks their name suffix, the trigger source before the arriving mode, and the
// calculation and statistic lists before the output lists that are matched against them.
ERR_CODE SensorQNV898x::ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    CONFOCAL_ASCII_INT("SA_SyncMode", m_SyncMode, 0, 3, "m_SyncMode= %d (from ");
    ApplyFamilyDataOutInterface(parameters, classFuncParam, "SA_OutputRS422", "SA_OutputEthernet");
    CONFOCAL_ASCII_INT("SA_TriggerSource", m_TriggerMode, 0, 6, "m_TriggerMode= %d (from ");
    CONFOCAL_ASCII_INT("SA_ShutterMode", m_ShutterMode, 1, 4, "m_ShutterMode= %d (from ");
    ApplyArrivingMode(classFuncParam);

    ERR_CODE failed = ERR_NOERROR;
    if (ConfocalAscii::ApplyAllSensorInfo(*this, parameters, classFuncParam, m_SensorInfo, failed)) {
        return failed;
    }

    ApplyComputationTable(parameters, 0);
    UpdateStatisticSignalTable(parameters, false);

    const int32 dataOut = m_DataOutInterface.load();
    // Output names exist here only for interface 1 (RS422) and 2 (ETH). With any other value there
    // is nothing to read, so old output flags are cleared and not kept.
    if (dataOut != 1 && dataOut != 2) {
        ClearOutputInfo();
        return ERR_NOERROR;
    }
    // Both plain and numbered names are read. The plain rows come first, and the numbered groups
    // then start from the flag those rows have left.
    return ApplyOutputParts(parameters, classFuncParam, "SA_", dataOut == 1 ? "RS422" : "ETH", true, true);
}

// Common path of all output commands: plain flags, numbered flags, name lists, then the data
// layout. withVideoAndUnlin controls just the rows marked numbered; the video rows are applied
// either way.
ERR_CODE SensorQNV898x::ApplyOutputParts(ParamExchange& parameters, const XJStringA& classFuncParam, const char* prefix,
                                         const char* suffix, bool withVideoAndUnlin, bool numbered)
{
    ERR_CODE r = ApplySingleOutputRows(parameters, classFuncParam, prefix, suffix, withVideoAndUnlin);
    if (r == ERR_NOERROR && numbered) {
        r = ApplyNumberedGroups(parameters, classFuncParam, suffix);
    }
    if (r == ERR_NOERROR) {
        r = ApplyOutputLists(parameters, classFuncParam, prefix, suffix);
    }
    if (r != ERR_NOERROR) {
        return r;
    }
    // Has to come last, since the layout depends on the flags and on the selected calculation and
    // statistic outputs.
    CalcTransmittedData();
    return ERR_NOERROR;
}

ERR_CODE SensorQNV898x::ApplyOutputInfo(ParamExchange& parameters, const XJStringA& classFuncParam,
                                        int32 neededInterface, const char* suffix)
{
    // There is one set of output flags, and it belongs to the interface in use. An answer about
    // the other interface is dropped without an error so that it can't overwrite them.
    if (m_DataOutInterface.load() != neededInterface) {
        return ERR_NOERROR;
    }
    // Leaves out the plain names of the numbered signals and reads their six numbered ones.
    return ApplyOutputParts(parameters, classFuncParam, "SA_", suffix, false, true);
}

ERR_CODE SensorQNV898x::ApplyOutputSelection(ParamExchange& parameters, const XJStringA& classFuncParam,
                                             const char* prefix, int32 neededInterface, const char* suffix, bool isSet)
{
    if (m_DataOutInterface.load() != neededInterface) {
        return ERR_NOERROR;
    }
    // Selections are the reverse of the information answers: plain names for every signal and no
    // numbered ones.
    const ERR_CODE r = ApplyOutputParts(parameters, classFuncParam, prefix, suffix, true, false);
    if (r != ERR_NOERROR) {
        return r;
    }
    if (isSet) {
        SetSensorDataChanged(parameters);
    }
    return ERR_NOERROR;
}

ERR_CODE SensorQNV898x::ApplyFamilyDataOutInterface(ParamExchange& parameters, const XJStringA& classFuncParam,
                                                    const char* nameRS422, const char* nameEth)
{
    // The flag of the connected interface is required: without it the
    // interface stays as it was and the error is left pending.
    const int32 remote = RemoteInterfaceType();
    // For a connection that is neither 1 nor 2 the name is null, and the check for a required flag
    // is skipped.
    const char* name = remote == 1 ? nameRS422 : (remote == 2 ? nameEth : nullptr);
    if (name && !parameters.FindParameter(name)) {
        // The parameter is known to be missing here. The extraction is made for its error, which
        // ShowSensorError then reports, and its value is not used.
        parameters.ExtractParameterInt(name, m_SensorErrorMsg);
        return ShowSensorError(
            __FILE__, __LINE__,
            remote == 1 ? "output= nameRS422 ? parameters.ExtractParameterInt (nameRS422, m_SensorErrorMsg) : 0"
                        : "output= nameEth ? parameters.ExtractParameterInt (nameEth, m_SensorErrorMsg) : 0");
    }
    return ApplyDataOutInterface(parameters, classFuncParam.c_str(), nameRS422, nameEth);
}
