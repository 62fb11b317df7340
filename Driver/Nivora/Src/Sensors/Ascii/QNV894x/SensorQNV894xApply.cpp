// Applying answers and set commands to the state of the QNV894x series.
#include "Src/Core/ConfocalApplyParams.h"
#include "Src/Sensors/Ascii/ConfocalAsciiOutput.h"
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "Base/XJTextUtil.h"

#include <vector>

namespace {

// Variants of the output sequence of the answers.
enum Q894Variant : int { kQ894Info = 1, kQ894Output = 2, kQ894All = 4, kQ894Every = 7 };

// One output flag of channel 1 or without a channel, in the order the
// answers and the model appliers take them.
struct Q894OutputRow {
    // The full name is built from this text with a prefix and an ending: OutputDistance1_Ch1 is
    // read as SA_OutputDistance1_Ch1_RS422 from an answer and as SP_OutputDistance1_Ch1_ETH from a
    // set command for Ethernet.
    const char* middle;  // between the prefix and "_" + interface
    const char* member;  // for the log head
    bool video;          // video word, else the first flag word
    uint32 mask;
    // ApplyOutputAnswer tests this against one bit: kQ894Output | kQ894All is 6, so such a row is
    // skipped for variant 0 (bit 1) and read for variants 1 (bit 2) and 2 (bit 4).
    // ApplyModelOutputSelection does not look at it.
    int variants;       // answer variants that carry the row
    // False for the trigger time difference and the two timestamp halves. No Ethernet parameter is
    // read for them, so a row set to false also needs an entry in both Ethernet clear lists below.
    bool ethernet;      // present on the Ethernet interface
    bool sixDistances;  // applied by the models of the 8943/8940 pair only
};

using Q894 = SensorQNV894x;

// The names have to match kQ894bOutputRows in the build code: a model's set command is written
// from that table and its parameters are applied through this one. The rows without the kQ894Info
// bit (unlinearized distance, peak symmetry, intensity) arrive per peak in variant 0 and are
// folded into their flag through kQ894NumberedGroups.
const Q894OutputRow kQ894OutputRows[] = {
    {"OutputVideoRaw_Ch1", "oVideoRaw_Ch1", true, Q894::oVideoRaw_Ch1, kQ894Every, true, false},
    {"OutputVideoDark_Ch1", "oVideoDark_Ch1", true, Q894::oVideoDark_Ch1, kQ894Every, true, false},
    {"OutputVideoLight_Ch1", "oVideoLight_Ch1", true, Q894::oVideoLight_Ch1, kQ894Every, true, false},
    {"OutputDistance1_Ch1", "oDistance1_Ch1", false, Q894::oDistance1_Ch1, kQ894Every, true, false},
    {"OutputDistance2_Ch1", "oDistance2_Ch1", false, Q894::oDistance2_Ch1, kQ894Every, true, false},
    {"OutputDistance3_Ch1", "oDistance3_Ch1", false, Q894::oDistance3_Ch1, kQ894Every, true, true},
    {"OutputDistance4_Ch1", "oDistance4_Ch1", false, Q894::oDistance4_Ch1, kQ894Every, true, true},
    {"OutputDistance5_Ch1", "oDistance5_Ch1", false, Q894::oDistance5_Ch1, kQ894Every, true, true},
    {"OutputDistance6_Ch1", "oDistance6_Ch1", false, Q894::oDistance6_Ch1, kQ894Every, true, true},
    {"OutputUnlinearizedDistance_Ch1", "oUnlinDist_Ch1", false, Q894::oUnlinDist_Ch1, kQ894Output | kQ894All, true,
     false},
    {"OutputPeakSymmetry_Ch1", "oPeakSymmetry_Ch1", false, Q894::oPeakSymmetry_Ch1, kQ894Output | kQ894All, true, true},
    {"OutputAdditionalShutterTime_Ch1", "oAddShutter_Ch1", false, Q894::oAddShutter_Ch1, kQ894Every, true, false},
    {"OutputAdditionalEncoder1_Ch1", "oAddEncoder1_Ch1", false, Q894::oAddEncoder1_Ch1, kQ894Every, true, false},
    {"OutputAdditionalEncoder2_Ch1", "oAddEncoder2_Ch1", false, Q894::oAddEncoder2_Ch1, kQ894Every, true, false},
    {"OutputAdditionalEncoder3_Ch1", "oAddEncoder3_Ch1", false, Q894::oAddEncoder3_Ch1, kQ894Every, true, false},
    {"OutputAdditionalIntensity_Ch1", "oAddIntensity_Ch1", false, Q894::oAddIntensity_Ch1, kQ894Output | kQ894All, true,
     false},
    {"OutputAdditionalMeasrate", "oAddMeasrate", false, Q894::oAddMeasrate, kQ894Every, true, false},
    {"OutputAdditionalTrgTimeDiff", "oAddTrgTimeDiff", false, Q894::oAddTrgTimeDiff, kQ894Every, false, false},
    {"OutputAdditionalTimestamp", "oAddTimestamp", false, Q894::oAddTimestamp, kQ894Every, true, false},
    {"OutputAdditionalTimestampLo", "oAddTimestampLo", false, Q894::oAddTimestampLo, kQ894Every, false, false},
    {"OutputAdditionalTimestampHi", "oAddTimestampHi", false, Q894::oAddTimestampHi, kQ894Every, false, false},
    {"OutputAdditionalCounter", "oAddCounter", false, Q894::oAddCounter, kQ894Every, true, false},
};

// The per-peak groups of the output information, one flag each.
struct Q894NumberedGroup {
    // Gets a peak number from 1 to 6 behind it: UnlinearizedDistance with 3 on RS422 becomes
    // SA_OutputUnlinearizedDistance3_Ch1_RS422. The six values share one mask, so the state does
    // not keep which peak was selected.
    const char* signal;
    uint32 mask;
};
const Q894NumberedGroup kQ894NumberedGroups[] = {
    {"UnlinearizedDistance", Q894::oUnlinDist_Ch1},
    {"PeakSymmetry", Q894::oPeakSymmetry_Ch1},
    {"AdditionalIntensity", Q894::oAddIntensity_Ch1},
};

// Fields a model clears after applying its output command.
struct Q894ClearField {
    // Used for the log text alone. The bit is found through video and mask, so all three have to
    // describe the same flag.
    const char* member;
    bool video;
    uint32 mask;
};
// For a two-distance model on RS422. The row loop skips distances 3 to 6 and the peak symmetry of
// channel 1, so bits left by an earlier answer or selection have to be removed here. The channel 2
// bits are listed because no row of kQ894OutputRows writes them.
const Q894ClearField kQ894TwoDistanceClears[] = {
    {"oDistance3_Ch1", false, Q894::oDistance3_Ch1},       {"oDistance4_Ch1", false, Q894::oDistance4_Ch1},
    {"oDistance5_Ch1", false, Q894::oDistance5_Ch1},       {"oDistance6_Ch1", false, Q894::oDistance6_Ch1},
    {"oDistance3_Ch2", false, Q894::oDistance3_Ch2},       {"oDistance4_Ch2", false, Q894::oDistance4_Ch2},
    {"oDistance5_Ch2", false, Q894::oDistance5_Ch2},       {"oDistance6_Ch2", false, Q894::oDistance6_Ch2},
    {"oPeakSymmetry_Ch1", false, Q894::oPeakSymmetry_Ch1}, {"oPeakSymmetry_Ch2", false, Q894::oPeakSymmetry_Ch2},
};
// The ten fields of the RS422 list plus the three that have no Ethernet parameter, thirteen in
// total.
const Q894ClearField kQ894TwoDistanceEthClears[] = {
    {"oDistance3_Ch1", false, Q894::oDistance3_Ch1},       {"oDistance4_Ch1", false, Q894::oDistance4_Ch1},
    {"oDistance5_Ch1", false, Q894::oDistance5_Ch1},       {"oDistance6_Ch1", false, Q894::oDistance6_Ch1},
    {"oDistance3_Ch2", false, Q894::oDistance3_Ch2},       {"oDistance4_Ch2", false, Q894::oDistance4_Ch2},
    {"oDistance5_Ch2", false, Q894::oDistance5_Ch2},       {"oDistance6_Ch2", false, Q894::oDistance6_Ch2},
    {"oAddTrgTimeDiff", false, Q894::oAddTrgTimeDiff},     {"oPeakSymmetry_Ch1", false, Q894::oPeakSymmetry_Ch1},
    {"oPeakSymmetry_Ch2", false, Q894::oPeakSymmetry_Ch2}, {"oAddTimestampLo", false, Q894::oAddTimestampLo},
    {"oAddTimestampHi", false, Q894::oAddTimestampHi},
};
// Used after Ethernet answers and after the Ethernet selection of a six-distance model, where
// distances 3 to 6 and the peak symmetry are valid outputs and must stay as the parameters set
// them.
const Q894ClearField kQ894EthOnlyClears[] = {
    {"oAddTrgTimeDiff", false, Q894::oAddTrgTimeDiff},
    {"oAddTimestampLo", false, Q894::oAddTimestampLo},
    {"oAddTimestampHi", false, Q894::oAddTimestampHi},
};

}  // namespace

// ---------------------------------------------------------------------------
// The computation slots and the selected calculation and statistic outputs.

ERR_CODE SensorQNV894x::ApplyComputationTable(ParamExchange& parameters, int32 mode)
{
    // Mode 0 comes from the answer with the whole parameter set, 1 from command 512 and 2 from
    // command 513, so the flag mode != 1 is false for the set command and true for the two
    // answers.
    return ConfocalAscii::ApplyComputationTable(*this, parameters, mode, mode != 1, m_Computation,
                                                &CalcStatSlot::m_Active, false, "MaxComp");
}

// Selects the calculated and statistic outputs by name. Both name lists are joined into one text,
// which SelectCalcStat compares with the slots in m_Computation and m_Statistic; those tables
// therefore have to be current before this runs.
ERR_CODE SensorQNV894x::ApplyOutputSignal(ParamExchange& parameters, const char* location, const char* calculationName,
                                          const char* statisticName)
{
    XJStringA paramValues = parameters.ExtractParameterStr(calculationName, XJStringA(), m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "XJStringA paramValues= parameters.ExtractParameterStr (calculationName, "
                               "m_SensorErrorMsg)");
    }
    // A blank goes in just when the first list has text: "A B" and "C" give "A B C", while an
    // empty first list gives "C" without a leading blank.
    if (!paramValues.IsEmpty()) {
        paramValues += " ";
    }
    paramValues += parameters.ExtractParameterStr(statisticName, XJStringA(), m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "paramValues+= parameters.ExtractParameterStr (statisticName, m_SensorErrorMsg)");
    }
    return ConfocalAscii::SelectCalcStat(*this, paramValues, m_Computation, m_Statistic, &CalcStatSlot::m_Active,
                                         m_Output.oCalculation, m_Output.oStatistic, location, ERR_APPLYING_PARAMS,
                                         location);
}

// Rebuilds m_Statistic from an answer. Mode 1 belongs to command 169, which may ask for a single
// signal; mode 0 belongs to the answer with the whole parameter set and goes straight to the
// table. An entry of the table fills one place with three slots, for minimum, peak to peak and
// maximum.
ERR_CODE SensorQNV894x::ApplyStatisticSignalTable(ParamExchange& parameters, int32 mode)
{
    static const char* const kLocation = "SensorQNV894x::ApplyStatisticSignalTable";
    if (mode == 1) {
        const int32 index =
            parameters.ExtractParameterInt("SP_StatisticSignal", -1, -1, m_SignalNameCount - 1, m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "int32_t index= parameters.ExtractParameterInt (\"SP_StatisticSignal\", -1, -1, "
                                   "m_SignalHandler.MajorSignalSize()-1, m_SensorErrorMsg)");
        }
        const XJStringA name = parameters.ExtractParameterStr("SP_StatisticSignalName", XJStringA(), m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "XJStringA name= parameters.ExtractParameterStr (\"SP_StatisticSignalName\", "
                                   "m_SensorErrorMsg)");
        }
        // An index or a name in the command means that one signal was asked for. Such an answer
        // does not describe the whole table, so the known slots must survive it.
        if (index != -1 || !name.IsEmpty()) {
            return VerifyNoSensorError();
        }
    }
    // Without the table text there is nothing to rebuild from, and the slots keep their content.
    if (parameters.FindParameter("SA_StatisticSignalTable", ParamExchange::STRING) == nullptr) {
        return VerifyNoSensorError();
    }
    // Cleared before filling, so that places beyond the new number of entries do not keep old
    // signals: with one entry, places two and three end up empty.
    for (auto& place : m_Statistic) {
        for (CalcStatSlot& slot : place) {
            slot.Clear();
        }
    }
    int32 entries = parameters.ExtractParameterInt("SA_StatisticSignalEntries", m_SensorErrorMsg);
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "int32_t entries= parameters.ExtractParameterInt (\"SA_StatisticSignalEntries\", "
                               "m_SensorErrorMsg)");
    }
    if (entries > kStatisticPlaces) {
        // The table has three places; more entries would run past it.
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_WARNING, kLocation,
                         "SA_StatisticSignalEntries= %d, only the first %d are kept", int(entries),
                         int(kStatisticPlaces));
        entries = kStatisticPlaces;
    }
    // Position k picks the kind of the slot as well as its ending, so the order is part of the
    // layout of m_Statistic. The name "X" yields "X_MIN", "X_PEAK" and "X_MAX".
    static const char* const kSuffix[kStatisticKinds] = {"%s_MIN", "%s_PEAK", "%s_MAX"};
    for (int32 n = 1; n <= entries; ++n) {
        const XJStringA name = parameters.ExtractParameterStr(
            XJStringA::FormatS("SA_StatisticSignalName%d", int(n)).c_str(), XJStringA(), m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "XJStringA name= parameters.ExtractParameterStr (XJStringA::FormatS "
                                   "(\"SA_StatisticSignalName%d\", n), m_SensorErrorMsg)");
        }
        const int32 index = parameters.ExtractParameterInt(
            XJStringA::FormatS("SA_StatisticSignalIndex%d", int(n)).c_str(), m_SensorErrorMsg);
        if (m_SensorErrorMsg.HasError()) {
            return ShowSensorError(__FILE__, __LINE__,
                                   "int32_t index= parameters.ExtractParameterInt (XJStringA::FormatS "
                                   "(\"SA_StatisticSignalIndex%d\", n), m_SensorErrorMsg)");
        }
        // The queue follows from the signal index. -1 marks a signal known by name, whose queue
        // FindComputationQueue has to supply; 0 to 5 belong to channel 1 and 6 to 11 to channel 2,
        // so index 7 gives Ch2. With another index, such as 12, the place counts as unused.
        int32 queue = -1;
        bool used = true;
        if (index == -1) {
            queue = FindComputationQueue(name);
        } else if (index >= 0 && index <= 5) {
            queue = Ch1;
        } else if (index >= 6 && index <= 11) {
            queue = Ch2;
        } else {
            used = false;
        }
        // An unused place still receives its three names, but is inactive and has queue -1. Test
        // m_Active, not the name, to learn whether a slot counts.
        for (int32 k = 0; k < kStatisticKinds; ++k) {
            CalcStatSlot& slot = m_Statistic[n - 1][k];
            slot.m_Active = used;
            slot.m_Queue = used ? queue : -1;
            slot.m_Name = XJStringA::FormatS(kSuffix[k], name.c_str());
        }
    }
    return VerifyNoSensorError();
}

// Switches one output flag off after a command or answer that could not do so itself. The field
// name goes to the log; the bit is given by the word and the mask together.
void SensorQNV894x::ClearOutputField(const XJStringA& location, const char* field, bool video, uint32 bit)
{
    std::atomic<uint32>& word = video ? m_Output.m_Video : m_Output.m_Flags;
    const uint32 old = word.load();
    // A flag that is already off causes no log entry and no change mark, so applying the same
    // selection again does not report a change through this path.
    if ((old & bit) == 0) {
        return;
    }
    word.store(old & ~bit);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_Output.%s= %d", field, 0);
    LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, location.c_str(), "m_Output.%s= %d, set m_OutputChanged to true",
                     field, 0);
    // Both marks are needed: one for the settings as a whole, the other for the output selection,
    // which ApplyOutputLists checks when it fails.
    m_SettingsChanged.store(true);
    ApplyParam::MarkOutputChanged(*this);
}

// ---------------------------------------------------------------------------
// The answers and set commands of the class.

void SensorQNV894x::ApplyArrivingMode(const XJStringA& classFuncParam)
{
    // Any trigger source other than 0 counts as triggered, so m_TriggerMode has to be applied
    // before this is called. ApplyAllParameters and commands 564 and 565 keep that order.
    const int32 mode = m_TriggerMode.load() != 0 ? TimestampHelper::SingleTriggered : TimestampHelper::Continuous;
    if (m_TimestampHelper.GetDataArrivingMode() != mode) {
        m_TimestampHelper.SetDataArrivingMode(mode);
        LogSensorMessage(SENSORLOG_MIDDLE, XJLOG_TRACE, classFuncParam.c_str(), "m_DataArrivingMode= %s",
                         TimestampHelper::DataArrivingModeText(mode));
        m_SettingsChanged.store(true);
    }
}

// Shared last step of the answers and the model selections for named signals. The error is taken
// from m_SensorErrorMsg, and the parameter names are put into the reported statement so that the
// log shows which of the four name pairs was refused.
ERR_CODE SensorQNV894x::ApplyOutputLists(ParamExchange& parameters, const XJStringA& classFuncParam,
                                         const char* calcName, const char* statName)
{
    ApplyOutputSignal(parameters, classFuncParam.c_str(), calcName, statName);
    if (m_SensorErrorMsg.HasError()) {
        // Flags this command changed before the refused name keep their
        // layout in step with the selection.
        if (m_OutputChanged.load()) {
            CalcTransmittedData();
        }
        const XJStringA statement = XJStringA::FormatS(
            "ApplyOutputSignal (parameters, classFuncParam.c_str(), \"%s\", \"%s\")", calcName, statName);
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    return ERR_NOERROR;
}

// Applies an output answer in a fixed order: single flags, per-peak groups, named signals,
// clearing, layout. Variant 0 serves commands 314 and 315, variant 1 serves 458 and 459, and
// variant 2 serves the whole parameter set. Callers check first that the interface of the answer
// is the one in use.
ERR_CODE SensorQNV894x::ApplyOutputAnswer(ParamExchange& parameters, const XJStringA& classFuncParam, bool ethernet,
                                          int32 variant)
{
    const char* suffix = ethernet ? "ETH" : "RS422";
    const int variantBit = variant == 0 ? kQ894Info : (variant == 1 ? kQ894Output : kQ894All);
    for (const Q894OutputRow& row : kQ894OutputRows) {
        if ((row.variants & variantBit) == 0 || (ethernet && !row.ethernet)) {
            continue;
        }
        const XJStringA name = XJStringA::FormatS("SA_%s_%s", row.middle, suffix);
        // The doubled percent sign survives this formatting as a single one: the row of distance 1
        // gives "m_Output.oDistance1_Ch1= %d (from ", which still has room for the value when it
        // is logged.
        const XJStringA head = XJStringA::FormatS("m_Output.%s= %%d (from ", row.member);
        std::atomic<uint32>& word = row.video ? m_Output.m_Video : m_Output.m_Flags;
        CONFOCAL_ASCII_BIT(name.c_str(), word, row.mask, head.c_str());
    }
    if (variant != 1) {
        for (const Q894NumberedGroup& group : kQ894NumberedGroups) {
            const uint32 flag = (m_Output.m_Flags.load() & group.mask) != 0 ? 1u : 0u;
            // Each of the six values starts as the current flag, so a value that is not written
            // below stands for the old state. In variant 2 that state already includes the single
            // flag read by the row loop.
            uint32 iVal[6] = {flag, flag, flag, flag, flag, flag};
            for (int32 n = 1; n <= 6; ++n) {
                const XJStringA name = XJStringA::FormatS("SA_Output%s%d_Ch1_%s", group.signal, int(n), suffix);
                const XJStringA head = XJStringA::FormatS("iVal[%d]= %%d (from ", int(n - 1));
                CONFOCAL_ASCII_BIT(name.c_str(), iVal[n - 1], 1u, head.c_str());
            }
            bool any = false;
            for (uint32 v : iVal) {
                any = any || v != 0;
            }
            const uint32 old = m_Output.m_Flags.load();
            // One selected peak is enough to set the flag: 0,0,1,0,0,0 sets it, six zeros clear
            // it. The other bits of the word are carried over from old.
            m_Output.m_Flags.store(any ? (old | group.mask) : (old & ~group.mask));
        }
    }
    const ERR_CODE r = ApplyOutputLists(parameters, classFuncParam,
                                        ethernet ? "SA_OutputCalculation_ETH" : "SA_OutputCalculation_RS422",
                                        ethernet ? "SA_OutputStatistic_ETH" : "SA_OutputStatistic_RS422");
    if (r != ERR_NOERROR) {
        return r;
    }
    // These three have no Ethernet parameter, so bits left over from RS422 would otherwise remain
    // and count in the layout.
    if (ethernet) {
        for (const Q894ClearField& f : kQ894EthOnlyClears) {
            ClearOutputField(classFuncParam, f.member, f.video, f.mask);
        }
    }
    // Has to come after the last change to flags and selected signals, because the layout of the
    // transmitted data is worked out from them.
    CalcTransmittedData();
    return ERR_NOERROR;
}

// Applies the answer that holds the whole parameter set. The order matters: interface and trigger
// source come first because later steps read them, and the computation and statistic tables come
// before the output answer, which looks up its signal names in them.
ERR_CODE SensorQNV894x::ApplyAllParameters(ParamExchange& parameters, const XJStringA& classFuncParam)
{
    CONFOCAL_ASCII_INT("SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ");
    ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
    CONFOCAL_ASCII_INT("SA_TriggerSource", m_TriggerMode, 0, 7, "m_TriggerMode= %d (from ");
    CONFOCAL_ASCII_INT("SA_ShutterMode", m_ShutterMode, 1, 4, "m_ShutterMode= %d (from ");
    ApplyArrivingMode(classFuncParam);

    ERR_CODE failed = ERR_NOERROR;
    // True means that the work ends here, with the code left in failed; the tables and outputs are
    // then not touched.
    if (ConfocalAscii::ApplyAllSensorInfo(*this, parameters, classFuncParam, m_SensorInfo, failed)) {
        return failed;
    }

    ApplyComputationTable(parameters, 0);
    ApplyStatisticSignalTable(parameters, 0);

    // 1 stands for RS422 and 2 for Ethernet. With another interface no output selection applies,
    // so the stored one is emptied instead of keeping that of an earlier interface.
    const int32 dataOut = m_DataOutInterface.load();
    if (dataOut != 1 && dataOut != 2) {
        ClearOutputInfo();
        return ERR_NOERROR;
    }
    return ApplyOutputAnswer(parameters, classFuncParam, dataOut == 2, 2);
}

// Updates the state from a command and its answer, chosen by the command code. Unless a case fails
// or returns early, SensorVQ::ApplySensorParams runs afterwards, also for codes handled here.
// Commands 456 and 457 have no case, as ApplyModelOutputSelection deals with them.
ERR_CODE SensorQNV894x::ApplySensorParams(ParamExchange& parameters)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, "SensorQNV894x");
    if (m_SensorErrorMsg.HasError()) {
        return ShowSensorError(__FILE__, __LINE__,
                               "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, "
                               "\"SensorQNV894x\")");
    }
    ERR_CODE r = ERR_NOERROR;
    switch (cmdIndex) {
    // The set command accepts 0 to 4, which are the five keywords of kQ894bSyncModes; the answer
    // in the next case may also report 5.
    case 3:
        CONFOCAL_ASCII_INT("SP_SyncMode", m_SyncMode, 0, 4, "m_SyncMode= %d (from ");
        break;
    case 4:
        CONFOCAL_ASCII_INT("SA_SyncMode", m_SyncMode, 0, 5, "m_SyncMode= %d (from ");
        break;
    case 5:
        r = ApplyAllParameters(parameters, classFuncParam);
        break;
    case 35:
    case 550:
    case 551:
        if (ConfocalAscii::ApplyChannelInfo(*this, parameters, classFuncParam, cmdIndex, m_SensorInfo, r)) {
            return r;
        }
        break;
    case 169:
        ApplyStatisticSignalTable(parameters, 1);
        break;
    case 176:
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SP_OutputRS422", "SP_OutputEthernet");
        break;
    case 177:
        ApplyDataOutInterface(parameters, classFuncParam.c_str(), "SA_OutputRS422", "SA_OutputEthernet");
        break;
    // The answer describes the RS422 selection. It is applied just while RS422 is the interface in
    // use, since m_Output holds one selection and not one per interface.
    case 314:
    case 458:
        if (m_DataOutInterface.load() == 1) {
            r = ApplyOutputAnswer(parameters, classFuncParam, false, cmdIndex == 314 ? 0 : 1);
        }
        break;
    // Counterpart for Ethernet, with interface 2: code 315 is read as variant 0 and 459 as variant
    // 1.
    case 315:
    case 459:
        if (m_DataOutInterface.load() == 2) {
            r = ApplyOutputAnswer(parameters, classFuncParam, true, cmdIndex == 315 ? 0 : 1);
        }
        break;
    case 512:
        ApplyComputationTable(parameters, 1);
        break;
    case 513:
        ApplyComputationTable(parameters, 2);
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
        CONFOCAL_ASCII_INT(cmdIndex == 564 ? "SP_TriggerSource" : "SA_TriggerSource", m_TriggerMode, 0, 7,
                           "m_TriggerMode= %d (from ");
        ApplyArrivingMode(classFuncParam);
        // Setting the trigger source also reports changed sensor data; reading it back with 565
        // does not.
        if (cmdIndex == 564) {
            SetSensorDataChanged(parameters);
        }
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
// The output commands of the models.

ERR_CODE SensorQNV894x::ApplyModelOutputSelection(ParamExchange& parameters, const char* className, bool sixDistances)
{
    XJStringA classFuncParam;
    const SCmd_t cmdIndex = FormatApplyParams(classFuncParam, parameters, className);
    if (m_SensorErrorMsg.HasError()) {
        const XJStringA statement = XJStringA::FormatS(
            "const SCmd_t cmdIndex= FormatApplyParams (classFuncParam, parameters, \"%s\")", className);
        return ShowSensorError(__FILE__, __LINE__, statement.c_str());
    }
    const int32 dataOut = m_DataOutInterface.load();
    const bool serial = cmdIndex == 456 && dataOut == 1;
    const bool ethernet = cmdIndex == 457 && dataOut == 2;
    if (!serial && !ethernet) {
        // The class name in front of the call bypasses virtual dispatch. Without it, a model whose
        // ApplySensorParams calls this method would end up here again.
        return SensorQNV894x::ApplySensorParams(parameters);
    }
    const char* suffix = ethernet ? "ETH" : "RS422";
    for (const Q894OutputRow& row : kQ894OutputRows) {
        // Five rows drop out for a two-distance model and three on Ethernet. What is skipped here
        // keeps its old bit until the clear list below removes it.
        if ((row.sixDistances && !sixDistances) || (ethernet && !row.ethernet)) {
            continue;
        }
        const XJStringA name = XJStringA::FormatS("SP_%s_%s", row.middle, suffix);
        const XJStringA head = XJStringA::FormatS("m_Output.%s= %%d (from ", row.member);
        std::atomic<uint32>& word = row.video ? m_Output.m_Video : m_Output.m_Flags;
        CONFOCAL_ASCII_BIT(name.c_str(), word, row.mask, head.c_str());
    }
    const ERR_CODE r = ApplyOutputLists(parameters, classFuncParam,
                                        ethernet ? "SP_OutputCalculation_ETH" : "SP_OutputCalculation_RS422",
                                        ethernet ? "SP_OutputStatistic_ETH" : "SP_OutputStatistic_RS422");
    if (r != ERR_NOERROR) {
        return r;
    }
    // Three of the four combinations have a clear list. A six-distance model on RS422 reads all
    // rows, so it keeps nullptr with count 0 and the loop does not run.
    const Q894ClearField* clears = nullptr;
    size_t clearCount = 0;
    if (!sixDistances && serial) {
        clears = kQ894TwoDistanceClears;
        clearCount = sizeof kQ894TwoDistanceClears / sizeof kQ894TwoDistanceClears[0];
    } else if (!sixDistances) {
        clears = kQ894TwoDistanceEthClears;
        clearCount = sizeof kQ894TwoDistanceEthClears / sizeof kQ894TwoDistanceEthClears[0];
    } else if (ethernet) {
        clears = kQ894EthOnlyClears;
        clearCount = sizeof kQ894EthOnlyClears / sizeof kQ894EthOnlyClears[0];
    }
    for (size_t i = 0; i < clearCount; ++i) {
        ClearOutputField(classFuncParam, clears[i].member, clears[i].video, clears[i].mask);
    }
    // The layout is worked out after clearing, so dropped fields no longer take part, and before
    // the change is reported.
    CalcTransmittedData();
    SetSensorDataChanged(parameters);
    return SensorQNV894x::ApplySensorParams(parameters);
}
