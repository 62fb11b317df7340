// Command lines of the interferometric sensors: the family's parameter
// syntax (keyword lists, signal names, output selections, computations,
// materials) and the models' key-function keywords. Everything else is the
// command set's (SensorVQ::BuildCommand).
#include "Src/Sensors/Ascii/OTR/OTROutputWords.h"
#include "Src/Sensors/Ascii/OTR/SensorOTRModels.h"
#include "Src/Sensors/Ascii/VQCommandText.h"
#include "Src/Sensors/Ascii/VQModelCommand.h"

#include <string>

namespace {

const char* const kOtrbLocation = "SensorOTR::BuildCommand";
// Holds the place of a value that has no keyword here, so that the words behind it keep their
// index: ERRORLIMIT is 7 in the error output list, as it is in the answer's list.
const char* const kOtrbInvalid = "__INVALID__";

using VQModelText::Choice;
using VQModelText::CountOf;

const char* const kOtrbSyncModes[] = {"NONE", "MASTER", "SLAVE_SYNCTRIG", "SLAVE_TRIGIN"};
// The positions matter beyond the keyword: Set_Default tests for 0 (ALL) and 2 (BASICSETTINGS).
const char* const kOtrbDefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS", "MATERIAL"};
const char* const kOtrbErrorOutputs[] = {"01ER1",      "01ER2",      "01ER12",     kOtrbInvalid,
                                         kOtrbInvalid, kOtrbInvalid, kOtrbInvalid, "ERRORLIMIT",
                                         kOtrbInvalid, kOtrbInvalid, kOtrbInvalid};
const char* const kOtrbAnalogRanges[] = {kOtrbInvalid, "0-5V", "0-10V", kOtrbInvalid, kOtrbInvalid, "4-20MA"};
// Exec_Master, Reset_StatisticSignal and Get_Master name a peak or all of them.
const char* const kOtrbPeaks[] = {"01PEAK01", "01PEAK02", "01PEAK03", "01PEAK04", "01PEAK05", "01PEAK06",
                                  "01PEAK07", "01PEAK08", "01PEAK09", "01PEAK10", "01PEAK11", "01PEAK12",
                                  "01PEAK13", "01PEAK14", "01PEAK15", "01PEAK16", "ALL"};
const char* const kOtrbMasterActions[] = {"RESET", "SET"};
// Position 0 has a special role in Export_Parameters: only MEASSETTINGS is followed by a setting
// name.
const char* const kOtrbExportTypes[] = {"MEASSETTINGS", "BASICSETTINGS", "MEASSETTINGS_ALL", "ALL", "MATERIALTABLE"};
// The positions are the case numbers of the switch in Set_Computation. Inserting a word in the
// middle would give the later operations the wrong arguments.
const char* const kOtrbOperations[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE", "CALC", "THICKNESS", "COPY"};
const char* const kOtrbTriggerSources[] = {"NONE",     "SYNCTRIG", "TRIGIN",  "SOFTWARE",
                                           "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kOtrbPeakSort[] = {"HEIGHT", "DISTANCE"};
const char* const kOtrbOffOn[] = {"OFF", "ON"};
const char* const kOtrbPeakPositions[] = {"FIRST", "FIRST_LAST", "LAST"};
const char* const kOtrbMeasureMethods[] = {"STANDARD", "FINE"};
const char* const kOtrbChartScaleModes[] = {"MANUAL", "AUTO"};

// Commands whose whole parameter text is one keyword of a list.
const Choice kOtrbChoices[] = {
    VQ_CHOICE_ROW("Set_SyncMode", "SP_SyncMode", kOtrbSyncModes),
    VQ_CHOICE_ROW("Set_ErrorOutput1", "SP_ErrorOutput1", kOtrbErrorOutputs),
    VQ_CHOICE_ROW("Set_ErrorOutput2", "SP_ErrorOutput2", kOtrbErrorOutputs),
    VQ_CHOICE_ROW("Set_AnalogRange", "SP_AnalogRange", kOtrbAnalogRanges),
    VQ_CHOICE_ROW("Set_TriggerSource", "SP_TriggerSource", kOtrbTriggerSources),
    VQ_CHOICE_ROW("Set_MeasurePeakSort", "SP_MeasurePeakSort", kOtrbPeakSort),
    VQ_CHOICE_ROW("Set_PilotLaser", "SP_PilotLaser", kOtrbOffOn),
    VQ_CHOICE_ROW("Set_SuperluminescentLED", "SP_SuperluminescentLED", kOtrbOffOn),
    VQ_CHOICE_ROW("Set_MeasurePeakPosition", "SP_MeasurePeakPosition", kOtrbPeakPositions),
    // The set command takes SP_MeasureMode, its answer is SA_MeasureMethod.
    VQ_CHOICE_ROW("Set_MeasureMethod", "SP_MeasureMode", kOtrbMeasureMethods),
};
#undef OTRB_CHOICE

// Commands that need longer for their answer than the sensor's default (ms).
struct OtrbTimeout {
    const char* command;
    double ms;
};
// Looked up by exact command name. An entry works for each command that reaches
// BuildFamilyParameters, including those whose text is then built from kOtrbChoices or by the
// command set.
const OtrbTimeout kOtrbTimeouts[] = {
    {"Set_Default", 600},           {"Get_ActiveMaterial", 400},    {"Edit_Material", 500},
    {"Set_MaterialMultiPeak", 500}, {"Get_MaterialMultiPeak", 500}, {"Get_StatisticSignal", 500},
    {"Get_MasterSignal", 500},      {"Export_Parameters", 100000},  {"Set_Output_RS422", 500},
    {"Set_Output_ETH", 500},        {"Set_Computation", 1300},      {"Get_Computation", 700},
    {"Set_TriggerSource", 700},     {"DCLightCorr", 20000},         {"Add_Material", 500},
};

// The empty parameter name belongs to the word NONE, which has no flag of its own.
const MultiParamKeyword kOtrbDataOut[] = {{"RS422", "SP_OutputRS422"},
                                          {"ANALOG", "SP_OutputAnalog"},
                                          {"ETHERNET", "SP_OutputEthernet"},
                                          {"ERROROUT", "SP_OutputErrorOut"},
                                          {"NONE", ""}};
const MultiParamKeyword kOtrbResample[] = {
    {"RS422", "SP_ResampleRS422"}, {"ANALOG", "SP_ResampleAnalog"}, {"ETHERNET", "SP_ResampleEthernet"}, {"NONE", ""}};
// Has no NONE entry, unlike the answer's list: signal names can follow the peaks, so only the
// caller knows whether the whole selection is empty.
const MultiParamKeyword kOtrbMasterPeaks[] = {
    {"01PEAK01", "SP_MasterPeak1_Ch1"},  {"01PEAK02", "SP_MasterPeak2_Ch1"},  {"01PEAK03", "SP_MasterPeak3_Ch1"},
    {"01PEAK04", "SP_MasterPeak4_Ch1"},  {"01PEAK05", "SP_MasterPeak5_Ch1"},  {"01PEAK06", "SP_MasterPeak6_Ch1"},
    {"01PEAK07", "SP_MasterPeak7_Ch1"},  {"01PEAK08", "SP_MasterPeak8_Ch1"},  {"01PEAK09", "SP_MasterPeak9_Ch1"},
    {"01PEAK10", "SP_MasterPeak10_Ch1"}, {"01PEAK11", "SP_MasterPeak11_Ch1"}, {"01PEAK12", "SP_MasterPeak12_Ch1"},
    {"01PEAK13", "SP_MasterPeak13_Ch1"}, {"01PEAK14", "SP_MasterPeak14_Ch1"}, {"01PEAK15", "SP_MasterPeak15_Ch1"},
    {"01PEAK16", "SP_MasterPeak16_Ch1"}};

// The model lists of SP_KeyFunction1 and SP_KeyFunction2.
const char* const kOtrbKeys3866[6] = {"NONE", "MASTERSET", "MASTERRESET", kOtrbInvalid, kOtrbInvalid, "LED"};
// LED at position 5 belongs to the OTR3866 alone, PILOTLASER and SLED at 3 and 4 to the others.
// The positions are those of the common answer list, so a value that was read can be written back
// unchanged.
const char* const kOtrbKeysOthers[6] = {"NONE", "MASTERSET", "MASTERRESET", "PILOTLASER", "SLED", kOtrbInvalid};

// Adds a blank only between two parts: an empty text stays empty, and one that already ends in a
// blank does not get a second.
void OtrbSeparate(XJStringA& text)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
}

}  // namespace

// Writes the parameter part of the command line into text. True means the text is complete, even
// if it is empty or an error was recorded; false leaves the parameters to the command set. Callers
// must therefore check m_SensorErrorMsg as well as the result.
bool SensorOTR::BuildFamilyParameters(ParamExchange& params, const XJStringA& name, XJStringA& text)
{
    const std::string cmd(name.c_str());
    auto is = [&](const char* n) { return cmd == n; };
    // Done before the first return, since commands such as Set_TriggerSource leave this method
    // through the keyword table and still need their longer time-out.
    for (const OtrbTimeout& t : kOtrbTimeouts) {
        if (is(t.command)) {
            SetInternalAnswerTimeout(params, t.ms, 0);
        }
    }
    // Must come before the table lookup, whose row for this command reads SP_MeasureMode. If both
    // parameters are present, SP_MeasureMode wins.
    if (is("Set_MeasureMethod") && !params.FindParameter("SP_MeasureMode") &&
        params.FindParameter("SP_MeasureMethod")) {
        // Setup records saved before named the setting after its answer.
        ParameterToString(params, text, "SP_MeasureMethod", kOtrbMeasureMethods, 2);
        return true;
    }
    if (const Choice* c = VQModelText::FindChoice(kOtrbChoices, name)) {
        VQModelText::BuildChoice(*this, *c, params, text);
        return true;
    }
    auto literal = [&](const char* word) {
        OtrbSeparate(text);
        text += word;
    };
    auto number = [&](const char* param, const char* format) {
        AddDoubleParameter(params, text, param, format, false);
    };
    auto quoted = [&](const char* param) { AddQuotedParameter(params, text, param); };
    // A signal by its index in the peak names or, without the index, by its
    // quoted name.
    auto signal = [&](const char* indexParam, const char* nameParam, bool nameRequired) {
        // The name is tried only if the index added nothing and caused no error. Without the
        // second test, an invalid index would be followed by an attempt with the name, and the
        // command could address another signal.
        if (!AddSignalNameParam(text, params, indexParam) && !m_SensorErrorMsg.HasError()) {
            AddQuotedStringParam(text, params, nameParam, nameRequired);
        }
    };
    // An optional index into the 17 peak words, else the quoted name.
    auto peakOrName = [&](const char* indexParam, const char* nameParam, bool nameRequired) {
        // -1 stands for "no index given" and is also accepted as an explicit value, so that both
        // lead to the name. Index 2 gives 01PEAK03, and 16 gives ALL.
        int32 index = -1;
        if (params.ExtractParameter(indexParam, index, -1, 16, m_SensorErrorMsg, false) && index != -1) {
            literal(kOtrbPeaks[index]);
        } else if (!m_SensorErrorMsg.HasError()) {
            AddQuotedStringParam(text, params, nameParam, nameRequired);
        }
    };
    auto queueAndId = [&](const char* queueParam) {
        // The ID has a meaning only within a queue, so nothing more is written without one. An ID
        // that is missing or 0 is left out.
        if (!AddQueueNameParam(text, params, queueParam, false)) {
            return;
        }
        int32 id = 0;
        if (params.ExtractParameter("SP_ComputationID", id, m_SensorErrorMsg, false) && id != 0) {
            text.FormatAppend(" %d", int(id));
        }
    };

    if (is("Reset_Boot")) {
        // The sensor restarts before it answers.
        params.SetParameter("CP_SleepBeforeSensorAnswer", 11000.0, false);
        return false;
    }
    if (is("Set_KeyMasterSignalSelect")) {
        BuildMultiParamList(text, params, kOtrbMasterPeaks,
                            int32(sizeof kOtrbMasterPeaks / sizeof kOtrbMasterPeaks[0]));
        // The names follow the peak words in the same list. They are not attempted after an error,
        // so that the first error is the one reported.
        if (!m_SensorErrorMsg.HasError()) {
            BuildOutputSignal(text, params, "SP_MasterSignalSelectNames");
        }
        // NONE is written only if neither peaks nor names were selected. An empty text caused by
        // an error must not become NONE, as that would clear the selection in the sensor.
        if (text.IsEmpty() && !m_SensorErrorMsg.HasError()) {
            text = "NONE";
        }
    } else if (is("Set_Default")) {
        const int32 index =
            ParameterToString(params, text, "SP_DefaultType", kOtrbDefaultTypes, CountOf(kOtrbDefaultTypes));
        // Written for each default type, as 1 for ALL and BASICSETTINGS and as 0 otherwise, so
        // that a value from an earlier command in the same parameter set does not remain.
        params.SetParameter("CP_InterfaceParamsChange", int32_t(index == 0 || index == 2 ? 1 : 0), true);
    } else if (is("Set_Samplerate")) {
        number("SP_Measrate", "%.3f");
    } else if (is("Set_ROI")) {
        // Any one of the four names selects the form with two regions, and then all four are
        // requested. A mix with SP_ROIStart or SP_ROIEnd ignores these two.
        const bool two = params.FindParameter("SP_ROI1Start") || params.FindParameter("SP_ROI1End") ||
                         params.FindParameter("SP_ROI2Start") || params.FindParameter("SP_ROI2End");
        if (two) {
            for (const char* p : {"SP_ROI1Start", "SP_ROI1End", "SP_ROI2Start", "SP_ROI2End"}) {
                AddIntParameter(params, text, p);
            }
        } else {
            AddIntParameter(params, text, "SP_ROIStart");
            AddIntParameter(params, text, "SP_ROIEnd");
        }
    } else if (is("Set_ActiveMaterial")) {
        AddStringParameter(params, text, "SP_ActiveMaterial", false);
    } else if (is("Edit_Material") || is("Add_Material")) {
        // Adding a material uses the long form with five fields. Editing uses it only if a phase
        // value is given; otherwise the line has just name, group index and description. The
        // fields carry no names, so their order is fixed.
        if (is("Add_Material") || params.FindParameter("SP_PhaseIndex") || params.FindParameter("SP_PhaseShift")) {
            quoted("SP_MaterialName");
            number("SP_PhaseIndex", "%.6f");
            number("SP_GroupIndex", "%.6f");
            number("SP_PhaseShift", "%.6f");
            quoted("SP_Description");
        } else {
            quoted("SP_MaterialName");
            number("SP_GroupIndex", "%.6f");
            quoted("SP_Description");
        }
    } else if (is("Set_MaterialMultiPeak")) {
        // Checked before text is touched, as the command set has to start from an empty parameter
        // part.
        if (params.FindParameter("SP_MaterialMultiPeak12")) {
            // The five-pair form of the command set.
            return false;
        }
        for (int layer = 1; layer <= 13; ++layer) {
            quoted(XJStringA::FormatS("SP_MaterialLayer%d", layer).c_str());
        }
    } else if (is("Set_MaterialInFront")) {
        quoted("SP_MaterialInFront");
    } else if (is("Reset_MasterSignal")) {
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        literal("NONE");
    } else if (is("Set_StatisticSignal")) {
        signal("SP_StatisticSignal", "SP_StatisticSignalName", true);
        // The depth is a number with two special values: 16385 is written as INFINITE and 0 as
        // NONE, while 1024, for example, is written as it is.
        const int32 depth = params.ExtractParameterInt("SP_StatisticDepth", m_SensorErrorMsg);
        if (depth == 16385) {
            literal("INFINITE");
        } else if (depth == 0) {
            literal("NONE");
        } else {
            OtrbSeparate(text);
            text.FormatAppend("%d", int(depth));
        }
    } else if (is("Get_StatisticSignal")) {
        // Here the signal name is optional, unlike in the set command: the query can also be sent
        // without naming a signal.
        signal("SP_StatisticSignal", "SP_StatisticSignalName", false);
    } else if (is("Set_MasterSignal")) {
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        number("SP_MasterValue", "%.3f");
    } else if (is("Get_MasterSignal")) {
        signal("SP_MasterSignal", "SP_MasterSignalName", false);
    } else if (is("Set_DataOutInterface")) {
        BuildMultiParamList(text, params, kOtrbDataOut, int32(sizeof kOtrbDataOut / sizeof kOtrbDataOut[0]));
    } else if (is("Set_ResamplingDevice")) {
        BuildMultiParamList(text, params, kOtrbResample, int32(sizeof kOtrbResample / sizeof kOtrbResample[0]));
    } else if (is("Set_AnalogOutput")) {
        signal("SP_AnalogOutputSignalIndex", "SP_AnalogOutputSignalName", true);
    } else if (is("Exec_Master")) {
        // Takes the peak words, including ALL, and not the sensor's signal index list that
        // Set_MasterSignal uses. Index 2 with action 1 addresses 01PEAK03 and adds SET.
        peakOrName("SP_MasterSignal", "SP_MasterSignalName", true);
        if (!m_SensorErrorMsg.HasError()) {
            ParameterToString(params, text, "SP_MasterAction", kOtrbMasterActions, CountOf(kOtrbMasterActions));
        }
    } else if (is("Reset_StatisticSignal")) {
        peakOrName("SP_StatisticSignal", "SP_StatisticSignalName", true);
        literal("RESET");
    } else if (is("Get_Master")) {
        peakOrName("SP_Master", "SP_MasterName", false);
    } else if (is("Export_Parameters")) {
        // The result is the position of the export type, so the quoted setting name is added for
        // MEASSETTINGS and for no other type.
        if (ParameterToString(params, text, "SP_ExportType", kOtrbExportTypes, CountOf(kOtrbExportTypes)) == 0) {
            quoted("SP_SettingName");
        }
    } else if (is("Set_Output_RS422") || is("Set_Output_ETH")) {
        const char* x = is("Set_Output_RS422") ? "RS422" : "ETH";
        const std::vector<OtrOutputWord>& words = OtrSelectionWords();
        const std::vector<std::string> names = OtrOutputParamNames(words.data(), int32(words.size()), "SP", x);
        const std::vector<MultiParamKeyword> pairs = OtrOutputPairs(words.data(), names);
        // The selection is put together in three steps: fixed output words, calculation signals,
        // statistic signals. Each later step runs only while no error is recorded.
        BuildMultiParamList(text, params, pairs.data(), int32(pairs.size()));
        if (!m_SensorErrorMsg.HasError()) {
            BuildOutputSignal(text, params, XJStringA::FormatS("SP_OutputCalculation_%s", x).c_str());
        }
        if (!m_SensorErrorMsg.HasError()) {
            BuildOutputSignal(text, params, XJStringA::FormatS("SP_OutputStatistic_%s", x).c_str());
        }
        // An empty selection is refused, where Set_KeyMasterSignalSelect would write NONE. The
        // error test keeps this message from replacing an earlier and more exact one.
        if (text.IsEmpty() && !m_SensorErrorMsg.HasError()) {
            m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, kOtrbLocation,
                XJStringA::FormatS("At least one parameter must be specified for command %s", cmd.c_str()));
        }
    } else if (is("Get_PossibleComputationSignal")) {
        queueAndId("SP_PossibleQueue");
    } else if (is("Get_Computation")) {
        queueAndId("SP_ComputationQueue");
    } else if (is("Set_Computation")) {
        AddQueueNameParam(text, params, "SP_ComputationQueue", true);
        if (!m_SensorErrorMsg.HasError()) {
            AddIntParameter(params, text, "SP_ComputationID");
        }
        // The position of the keyword decides which arguments follow. After an error it is -1,
        // which matches no case, so no further parameters are read.
        const int32 operation =
            m_SensorErrorMsg.HasError()
                ? -1
                : ParameterToString(params, text, "SP_ComputationOperation", kOtrbOperations, CountOf(kOtrbOperations));
        // Indexed by the operation; the empty first entry only fills position 0. Operation 2
        // (MOVING) therefore takes SP_ComputationMovingCount.
        static const char* const kCounts[] = {"", "SP_ComputationMedianCount", "SP_ComputationMovingCount",
                                              "SP_ComputationRecursiveCount"};
        switch (operation) {
        case 1:
        case 2:
        case 3:
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            AddIntParameter(params, text, kCounts[operation]);
            break;
        // The weighted form: factor and signal twice, then the offset and the name of the result.
        // Case 5 has the same two signals without factors and offset, and case 6 takes one signal
        // and a name.
        case 4:
            number("SP_ComputationFactor1", "%.3f");
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            number("SP_ComputationFactor2", "%.3f");
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            number("SP_ComputationOffset", "%.3f");
            AddStringParameter(params, text, "SP_ComputationName", false);
            break;
        case 5:
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            AddStringParameter(params, text, "SP_ComputationName", false);
            break;
        case 6:
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            AddStringParameter(params, text, "SP_ComputationName", false);
            break;
        // NONE needs no arguments after the keyword, so it ends here together with the error value
        // -1.
        default:
            break;
        }
    } else if (is("Set_MinimumThreshold")) {
        number("SP_MinimumThreshold", "%.4f");
    } else if (is("Set_CriticalValue")) {
        double value = 0.0;
        if (params.ExtractParameter("SP_CriticalValue", value, m_SensorErrorMsg, true)) {
            OtrbSeparate(text);
            // Exactly -1 asks for the sensor's default. Other values are written without decimals,
            // so 12.6 becomes 13.
            if (value == -1.0) {
                text += "DEFAULT";
            } else {
                text.FormatAppend("%.0f", value);
            }
        }
    } else if (is("Set_VideoChartScale")) {
        ParameterToString(params, text, "SP_VideoChartScaleMode", kOtrbChartScaleModes, 2);
        number("SP_VideoChartMin", "%.2f");
        number("SP_VideoChartMax", "%.2f");
    } else if (is("Set_MeasChartScale")) {
        ParameterToString(params, text, "SP_MeasChartScaleMode", kOtrbChartScaleModes, 2);
        // The limits are written as whole numbers here, while the video scale above takes two
        // decimals.
        AddIntParameter(params, text, "SP_MeasChartMin");
        AddIntParameter(params, text, "SP_MeasChartMax");
    } else if (is("Get_ActiveMaterial") || is("Get_MaterialMultiPeak") || is("DCLightCorr")) {
        // No parameters; only the longer answer time-out.
    } else {
        // An unknown command leaves text untouched, as the command set continues with it. A new
        // branch above needs no return of its own, since it ends at the common return true.
        return false;
    }
    return true;
}

// The general line builder does the work and calls back for the parameter part.
// ModelCommandFallback::Base names where commands go that BuildFamilyParameters declines.
ERR_CODE SensorOTR::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommandLine(
        *this, params, command,
        [&](const XJStringA& name, XJStringA& text) { return BuildFamilyParameters(params, name, text); },
        ModelCommandFallback::Base);
}

// Handles the two key function commands, whose keywords differ between models, and passes the
// others on. The list must have six entries, as that count is fixed below.
ERR_CODE SensorOTR::BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* const* keyFunctions)
{
    XJStringA name;
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    const bool first = name == "Set_KeyFunction1";
    if (!first && name != "Set_KeyFunction2") {
        // The class name is needed: an unqualified call could be dispatched to the model's
        // override, which calls this method again without end.
        return SensorOTR::BuildCommand(params, command);
    }
    XJStringA keyword;
    // A command without an entry in the sensor's command table has no keyword to write. The common
    // path then deals with it in the same way as for other commands.
    if (FindSensorCmd(params, &keyword) == 0) {
        return SensorOTR::BuildCommand(params, command);
    }
    XJStringA text;
    ParameterToString(params, text, first ? "SP_KeyFunction1" : "SP_KeyFunction2", keyFunctions, 6);
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    // The line is assigned even if the value had no valid keyword, so callers must look at this
    // code before they send the command.
    return m_SensorErrorMsg.GetErrorCode();
}

// Supplies only the model's key function list; the rest of the building is shared by the family.
ERR_CODE SensorOTR3866::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommand(params, command, kOtrbKeys3866);
}

ERR_CODE SensorOTR3966::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommand(params, command, kOtrbKeysOthers);
}

ERR_CODE SensorOTR3066::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    return BuildModelCommand(params, command, kOtrbKeysOthers);
}
