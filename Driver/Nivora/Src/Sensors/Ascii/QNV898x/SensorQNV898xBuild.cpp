// Command lines of the QNV898x family: the commands whose parameters are
// particular to the confocal controllers. Every other command goes to the
// command set's builder.
#include "Src/Sensors/Ascii/QNV898x/QNV898xOutputLists.h"
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Keyword lists.

const char* const kQ898bSync[] = {"NONE", "MASTER", "SLAVE_SYNCTRIG", "SLAVE_TRIGIN"};
// The position in a list is the parameter's value. The first entry only fills position 0, so that
// MEAS is 1 and 2TIMES is 4, the range 1 to 4 that is accepted when SA_ShutterMode is read back.
const char* const kQ898bShutterMode[] = {"__INVALID__", "MEAS", "MANUAL", "2TIMEALT", "2TIMES"};
const char* const kQ898bMeasPeak[] = {"F_L", "L_SL", "F_S", "H_SH"};
const char* const kQ898bOffOn[] = {"OFF", "ON"};
// Only 1, 2 and 5 are real ranges. The fillers keep 4-20MA at position 5 and must not be removed.
const char* const kQ898bAnalogRange[] = {"__INVALID__", "0-5V", "0-10V", "__INVALID__", "__INVALID__", "4-20MA"};
// Positions 0 to 6 agree with the range accepted for SP_TriggerSource and SA_TriggerSource when
// the answer is applied.
const char* const kQ898bTriggerSource[] = {"NONE",     "SYNCTRIG", "TRIGIN",  "SOFTWARE",
                                           "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kQ898bDefaultType[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS", "MATERIAL"};
// Position 0 is the one type that is followed by a setting name; see Export_Parameters in
// BuildCommand.
const char* const kQ898bExportType[] = {"MEASSETTINGS", "BASICSETTINGS", "MEASSETTINGS_ALL", "ALL", "MATERIALTABLE"};
// BuildCommand switches on these positions, 1 to 3 for the filters and 4 to 6 for CALC, THICKNESS
// and COPY. Reordering the list means changing that switch and kQ898bOperationCounts too.
const char* const kQ898bOperation[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE", "CALC", "THICKNESS", "COPY"};
// The first five entries suit every model. The four with a channel number must stay at the end,
// because a one-channel model is given only the first five.
const char* const kQ898bKeyFunction[] = {"NONE",          "DARKCORR",      "MASTERSET", "MASTERRESET", "LED",
                                         "DARKCORR_CH01", "DARKCORR_CH02", "LED_CH01",  "LED_CH02"};
// Entries 3 to 6, 9 and 10 involve channel 2. BuildModelCommand refuses exactly these numbers on a
// one-channel model, so a new entry may need a change there.
const char* const kQ898bErrorOutput[] = {"01ER1",    "01ER2",      "01ER12", "02ER1", "02ER2",  "02ER12",
                                         "0102ER12", "ERRORLIMIT", "01ER3",  "02ER3", "0102ER3"};
// Positions 0 to 5 are the distances of channel 1, 6 to 11 those of channel 2, and 12 is ALL.
// BuildModelCommand relies on this split.
const char* const kQ898bTargets[] = {"01DIST1", "01DIST2", "01DIST3", "01DIST4", "01DIST5", "01DIST6", "02DIST1",
                                     "02DIST2", "02DIST3", "02DIST4", "02DIST5", "02DIST6", "ALL"};
const char* const kQ898bMasterAction[] = {"RESET", "SET"};
const char* const kQ898bWebChannel[] = {"CH01", "CH02"};

// A command whose text is one keyword of a list.
struct Q898bChoice {
    const char* command;
    const char* param;
    const char* const* list;
    // Must equal the length of the list. It is written by hand in each row, as the pointer carries
    // no size.
    int32 count;
    double minAnswerMs;  // 0: the default
};
// The two-channel variants repeat the plain row with "_Ch1" or "_Ch2" on both names. Changing a
// measure peak is given at least 800 ms, the others the default time.
const Q898bChoice kQ898bChoices[] = {
    {"Set_SyncMode", "SP_SyncMode", kQ898bSync, 4, 0.0},
    {"Set_ShutterMode", "SP_ShutterMode", kQ898bShutterMode, 5, 0.0},
    {"Set_ShutterMode_Ch1", "SP_ShutterMode_Ch1", kQ898bShutterMode, 5, 0.0},
    {"Set_ShutterMode_Ch2", "SP_ShutterMode_Ch2", kQ898bShutterMode, 5, 0.0},
    {"Set_MeasurePeak", "SP_MeasurePeak", kQ898bMeasPeak, 4, 800.0},
    {"Set_MeasurePeak_Ch1", "SP_MeasurePeak_Ch1", kQ898bMeasPeak, 4, 800.0},
    {"Set_MeasurePeak_Ch2", "SP_MeasurePeak_Ch2", kQ898bMeasPeak, 4, 800.0},
    {"Set_RefractiveCorrection", "SP_RefractiveCorrection", kQ898bOffOn, 2, 0.0},
    {"Set_RefractiveCorrection_Ch1", "SP_RefractiveCorrection_Ch1", kQ898bOffOn, 2, 0.0},
    {"Set_RefractiveCorrection_Ch2", "SP_RefractiveCorrection_Ch2", kQ898bOffOn, 2, 0.0},
    {"Set_LEDControl_Ch1", "SP_LEDControl_Ch1", kQ898bOffOn, 2, 0.0},
    {"Set_LEDControl_Ch2", "SP_LEDControl_Ch2", kQ898bOffOn, 2, 0.0},
    {"Set_AnalogRange", "SP_AnalogRange", kQ898bAnalogRange, 6, 0.0},
    {"Set_TriggerSource", "SP_TriggerSource", kQ898bTriggerSource, 7, 0.0},
};

// A command whose text is one or two numbers (format null: "%d").
struct Q898bNumbers {
    const char* command;
    // Read up to the first null, so a lone parameter goes into the first place.
    const char* params[2];
    // One format serves both numbers of a row. A row with a format is read as floating point, a
    // row without one as integer.
    const char* format;
    double minAnswerMs;
};
// The order of the two names is the order of the numbers in the command line, such as start before
// end for a ROI.
const Q898bNumbers kQ898bNumbers[] = {
    {"Set_Samplerate", {"SP_Measrate", nullptr}, "%.3f", 0.0},
    {"Set_ShutterTime_Ch1", {"SP_ShutterTime1_Ch1", "SP_ShutterTime2_Ch1"}, "%.3f", 0.0},
    {"Set_ShutterTime_Ch2", {"SP_ShutterTime1_Ch2", "SP_ShutterTime2_Ch2"}, "%.3f", 0.0},
    {"Set_ActiveSensor_Ch1", {"SP_ActiveSensor_Ch1", nullptr}, nullptr, 0.0},
    {"Set_ActiveSensor_Ch2", {"SP_ActiveSensor_Ch2", nullptr}, nullptr, 0.0},
    {"Set_ROI_Ch1", {"SP_ROIStart_Ch1", "SP_ROIEnd_Ch1"}, nullptr, 0.0},
    {"Set_ROI_Ch2", {"SP_ROIStart_Ch2", "SP_ROIEnd_Ch2"}, nullptr, 0.0},
    {"Set_MinimumThreshold", {"SP_MinimumThreshold", nullptr}, "%.1f", 0.0},
    {"Set_MinimumThreshold_Ch1", {"SP_MinimumThreshold_Ch1", nullptr}, "%.1f", 0.0},
    {"Set_MinimumThreshold_Ch2", {"SP_MinimumThreshold_Ch2", nullptr}, "%.1f", 0.0},
    {"Set_PeakModulation_Ch1", {"SP_PeakModulation_Ch1", nullptr}, "%.3f", 0.0},
    {"Set_PeakModulation_Ch2", {"SP_PeakModulation_Ch2", nullptr}, "%.3f", 0.0},
    {"Set_PeakCount_Ch1", {"SP_NumberOfPeaks_Ch1", nullptr}, nullptr, 600.0},
    {"Set_PeakCount_Ch2", {"SP_NumberOfPeaks_Ch2", nullptr}, nullptr, 600.0},
    {"Set_PeakThreshold_Ch1", {"SP_PeakThreshold_Ch1", nullptr}, "%.1f", 0.0},
    {"Set_PeakThreshold_Ch2", {"SP_PeakThreshold_Ch2", nullptr}, "%.1f", 0.0},
    {"Set_IntensitySetPoint_Ch1", {"SP_ControlValue_Ch1", "SP_Hysteresis_Ch1"}, nullptr, 0.0},
    {"Set_IntensitySetPoint_Ch2", {"SP_ControlValue_Ch2", "SP_Hysteresis_Ch2"}, nullptr, 0.0},
    // No parameter text, only a longer answer time.
    {"Get_SensorTable_Ch1", {nullptr, nullptr}, nullptr, 600.0},
    {"Get_SensorTable_Ch2", {nullptr, nullptr}, nullptr, 600.0},
    {"DarkCorr_Ch1", {nullptr, nullptr}, nullptr, 75000.0},
    {"DarkCorr_Ch2", {nullptr, nullptr}, nullptr, 75000.0},
};

// Quoted texts.
struct Q898bQuoted {
    const char* command;
    // Places a row doesn't fill are null through aggregate initialisation and are skipped when the
    // line is built.
    const char* params[5];
};
const Q898bQuoted kQ898bQuoted[] = {
    {"Set_ActiveMaterial_Ch1", {"SP_ActiveMaterial_Ch1"}},
    {"Set_ActiveMaterial_Ch2", {"SP_ActiveMaterial_Ch2"}},
    {"Set_MaterialMultiPeak_Ch1",
     {"SP_MaterialMultiPeak12_Ch1", "SP_MaterialMultiPeak23_Ch1", "SP_MaterialMultiPeak34_Ch1",
      "SP_MaterialMultiPeak45_Ch1", "SP_MaterialMultiPeak56_Ch1"}},
    {"Set_MaterialMultiPeak_Ch2",
     {"SP_MaterialMultiPeak12_Ch2", "SP_MaterialMultiPeak23_Ch2", "SP_MaterialMultiPeak34_Ch2",
      "SP_MaterialMultiPeak45_Ch2", "SP_MaterialMultiPeak56_Ch2"}},
};

// A signal of the family (index or quoted name), then what follows.
enum Q898bAfter : int { kQ898bNothing, kQ898bNone, kQ898bDepth, kQ898bMasterValue };
struct Q898bSignal {
    const char* command;
    // Tried first; the quoted name is used only when no signal could be taken from the index.
    const char* index;
    const char* name;
    // Set and reset commands need a signal. The Get commands may leave it out and then go without
    // one.
    bool required;
    Q898bAfter after;
    double minAnswerMs;
};
const Q898bSignal kQ898bSignals[] = {
    {"Reset_MasterSignal", "SP_MasterSignal", "SP_MasterSignalName", true, kQ898bNone, 0.0},
    {"Set_StatisticSignal", "SP_StatisticSignal", "SP_StatisticSignalName", true, kQ898bDepth, 0.0},
    {"Get_StatisticSignal", "SP_StatisticSignal", "SP_StatisticSignalName", false, kQ898bNothing, 550.0},
    {"Set_MasterSignal", "SP_MasterSignal", "SP_MasterSignalName", true, kQ898bMasterValue, 0.0},
    {"Get_MasterSignal", "SP_MasterSignal", "SP_MasterSignalName", false, kQ898bNothing, 500.0},
    {"Set_AnalogOutput", "SP_AnalogOutputSignalIndex", "SP_AnalogOutputSignalName", true, kQ898bNothing, 0.0},
};

// Spike correction of the controller or of one channel.
struct Q898bSpike {
    const char* command;
    // The order is fixed by the loop in BuildCommand: the switch, then an integer, a floating
    // point number and another integer.
    const char* names[4];
};
const Q898bSpike kQ898bSpikes[] = {
    {"Set_SpikeCorrection",
     {"SP_SpikeCorrection", "SP_NbrEvaluatedValues", "SP_ToleranceRange", "SP_NbrCorrectedValues"}},
    {"Set_SpikeCorrection_Ch1",
     {"SP_SpikeCorrection_Ch1", "SP_NbrEvaluatedValues_Ch1", "SP_ToleranceRange_Ch1", "SP_NbrCorrectedValues_Ch1"}},
    {"Set_SpikeCorrection_Ch2",
     {"SP_SpikeCorrection_Ch2", "SP_NbrEvaluatedValues_Ch2", "SP_ToleranceRange_Ch2", "SP_NbrCorrectedValues_Ch2"}},
};

struct Q898bMaterialInfo {
    const char* command;
    const char* param;
};
const Q898bMaterialInfo kQ898bMaterialInfos[] = {
    {"Get_MaterialInfo", "SP_MaterialIndex"},
    {"Get_MaterialInfo_Ch1", "SP_MaterialIndex_Ch1"},
    {"Get_MaterialInfo_Ch2", "SP_MaterialIndex_Ch2"},
};

// Flag lists.
const MultiParamKeyword kQ898bMasterSelect[] = {
    {"01DIST1", "SP_MasterDistance1_Ch1"}, {"01DIST2", "SP_MasterDistance2_Ch1"}, {"01DIST3", "SP_MasterDistance3_Ch1"},
    {"01DIST4", "SP_MasterDistance4_Ch1"}, {"01DIST5", "SP_MasterDistance5_Ch1"}, {"01DIST6", "SP_MasterDistance6_Ch1"},
    {"02DIST1", "SP_MasterDistance1_Ch2"}, {"02DIST2", "SP_MasterDistance2_Ch2"}, {"02DIST3", "SP_MasterDistance3_Ch2"},
    {"02DIST4", "SP_MasterDistance4_Ch2"}, {"02DIST5", "SP_MasterDistance5_Ch2"}, {"02DIST6", "SP_MasterDistance6_Ch2"},
};
const MultiParamKeyword kQ898bDataOut[] = {
    {"RS422", "SP_OutputRS422"},
    {"ANALOG", "SP_OutputAnalog"},
    {"ETHERNET", "SP_OutputEthernet"},
    {"ERROROUT", "SP_OutputErrorOut"},
    {"NONE", ""},
};
const MultiParamKeyword kQ898bResample[] = {
    {"RS422", "SP_ResampleRS422"},
    {"ANALOG", "SP_ResampleAnalog"},
    {"ETHERNET", "SP_ResampleEthernet"},
    {"NONE", ""},
};

// The count after the signal of MEDIAN, MOVING and RECURSIVE.
const char* const kQ898bOperationCounts[] = {nullptr, "SP_ComputationMedianCount", "SP_ComputationMovingCount",
                                             "SP_ComputationRecursiveCount"};

// Puts exactly one blank between two words. "01DIST1" becomes "01DIST1 ", while an empty text or
// one already ending in a blank stays as it is, so no line gets a leading or doubled blank.
void Q898bBlank(XJStringA& text)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps.

SCmd_t SensorQNV898x::CommandOf(ParamExchange& params, XJStringA& name, XJStringA& keyword)
{
    // A missing command name is no error at this point. The failure goes into this local object,
    // and m_SensorErrorMsg stays untouched.
    ErrorMsgNoError ignored;
    params.ExtractParameter("S_Command", name, ignored, false);
    // The callers take 0 as "not found" and pass the command on or report it as not handled.
    return FindSensorCmd(params, &keyword);
}

// Last step of every command built here. The helpers leave their parameter errors in
// m_SensorErrorMsg, and returning its code makes them count. The buffer is filled even then, so a
// caller has to look at the code before using it.
ERR_CODE SensorQNV898x::AssembleLine(XJBinaryBuffer& command, const XJStringA& keyword, const XJStringA& text)
{
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

// Builds the text from flags, calculation names and statistic names, in that order. symmetry picks
// the pair list with or without the peak symmetry outputs.
ERR_CODE SensorQNV898x::BuildOutputSelection(ParamExchange& params, XJStringA& text, bool ethernet, bool symmetry,
                                             const char* location, const char* command)
{
    const QNV898xLists::Interface ifc = ethernet ? QNV898xLists::ETH : QNV898xLists::RS422;
    const std::vector<MultiParamKeyword>& pairs = QNV898xLists::OutputPairs(QNV898xLists::Short, symmetry, 'P', ifc);
    // A one-channel model uses only the front part of the same list, which therefore has to hold
    // all pairs for channel 1 before the first one for channel 2.
    const int32 count =
        IsTwoChannelModel() ? int32(pairs.size()) : QNV898xLists::OneChannelLength(QNV898xLists::Short, symmetry);
    BuildMultiParamList(text, params, pairs.data(), count);
    BuildOutputSignal(text, params, ethernet ? "SP_OutputCalculation_ETH" : "SP_OutputCalculation_RS422");
    BuildOutputSignal(text, params, ethernet ? "SP_OutputStatistic_ETH" : "SP_OutputStatistic_RS422");
    // Checked after all three sources, so a selection made of statistic names alone is accepted.
    // An empty one is refused, and nothing stands in for it.
    if (text.IsEmpty()) {
        return m_SensorErrorMsg.SetError(
            ERR_WRONG_PARAMETER, location,
            XJStringA::FormatS("At least one parameter must be specified for command %s", command));
    }
    return ERR_NOERROR;
}

// ---------------------------------------------------------------------------
// The models: key functions, error outputs, master and statistic targets,
// the web channel.

bool SensorQNV898x::BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* location,
                                      ERR_CODE& result)
{
    // A false result means that the command isn't one of this group and that command and result
    // are unchanged. After true the result is final, even when it is an error.
    XJStringA name;
    XJStringA keyword;
    if (CommandOf(params, name, keyword) == 0) {
        return false;
    }
    const bool twoChannels = IsTwoChannelModel();
    XJStringA text;

    // The target of a master or statistic command: a family distance, "ALL"
    // or a quoted name.
    auto target = [&](const char* indexName, const char* nameParam, bool nameRequired) {
        // The value -1 stands for "use the name", which is why it is inside the accepted range and
        // is also the start value.
        int32 index = -1;
        const bool given = params.ExtractParameter(indexName, index, -1, 12, m_SensorErrorMsg, false);
        if (given && index != -1) {
            // Distances of channel 2 are refused on a one-channel model: index 6 would give
            // 02DIST1. ALL (12) stays allowed. The text gets no target, and the error comes out
            // through AssembleLine.
            if (!twoChannels && index >= 6 && index <= 11) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location,
                                          XJStringA::FormatS("Parameter '%s' (6..11) is invalid!", indexName));
                return;
            }
            text += kQ898bTargets[index];
            return;
        }
        AddQuotedStringParam(text, params, nameParam, nameRequired);
    };

    if (name == "Set_KeyFunction1" || name == "Set_KeyFunction2") {
        // A one-channel model sees only the first five functions, so DARKCORR_CH01 (5) and those
        // after it are outside its list.
        ParameterToString(params, text, name == "Set_KeyFunction1" ? "SP_KeyFunction1" : "SP_KeyFunction2",
                          kQ898bKeyFunction, twoChannels ? 9 : 5);
    } else if (name == "Set_ErrorOutput1" || name == "Set_ErrorOutput2") {
        const char* param = name == "Set_ErrorOutput1" ? "SP_ErrorOutput1" : "SP_ErrorOutput2";
        int32 value = -1;
        ErrorMsgNoError ignored;
        // This first look only sorts out channel 2 values and keeps its own errors to itself.
        // Whatever isn't refused is read again by ParameterToString, which works with the whole
        // list.
        const bool refused = !twoChannels && params.FindParameter(param, ParamExchange::INT32) &&
                             params.ExtractParameter(param, value, ignored, false) &&
                             ((value >= 3 && value <= 6) || (value >= 9 && value <= 10));
        if (refused) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, location,
                                      XJStringA::FormatS(value <= 6 ? "Parameter '%s' (3..6) is invalid!"
                                                                    : "Parameter '%s' (9..10) is invalid!",
                                                         param));
        } else {
            ParameterToString(params, text, param, kQ898bErrorOutput, 11);
        }
    } else if (name == "Exec_Master") {
        // The target comes before the action, so index 0 with action 1 gives "01DIST1" followed by
        // "SET".
        target("SP_MasterSignal", "SP_MasterSignalName", true);
        ParameterToString(params, text, "SP_MasterAction", kQ898bMasterAction, 2);
    } else if (name == "Reset_StatisticSignal") {
        target("SP_StatisticSignal", "SP_StatisticSignalName", true);
        // RESET is appended by hand, so the separator has to be added as well. Index 0 gives
        // "01DIST1 RESET".
        Q898bBlank(text);
        text += "RESET";
    } else if (name == "Get_Master") {
        target("SP_Master", "SP_MasterName", false);
    } else if (name == "Set_WebActiveChannel") {
        // The one-channel QNV8903 knows only its first channel.
        ParameterToString(params, text, "SP_WebActiveChannel", kQ898bWebChannel, twoChannels ? 2 : 1);
    } else {
        return false;
    }
    result = AssembleLine(command, keyword, text);
    return true;
}

// ---------------------------------------------------------------------------
// The QNV890x output selections.

bool SensorQNV898x::BuildPeakSymmetryCommand(ParamExchange& params, XJBinaryBuffer& command, ERR_CODE& result)
{
    // Names the derived class because this method is called from its BuildCommand, and errors
    // should point there.
    static const char* const kLocation = "SensorQNV890x::BuildCommand";
    XJStringA name;
    XJStringA keyword;
    if (CommandOf(params, name, keyword) == 0) {
        return false;
    }
    XJStringA text;
    if (name == "Get_OutputInfo_ETH") {
        // The command has no parameter text; it is taken over here for its longer answer time of
        // 350 ms.
        SetInternalAnswerTimeout(params, 350.0, 0);
    } else if (name == "Set_Output_RS422" || name == "Set_Output_ETH") {
        SetInternalAnswerTimeout(params, 500.0, 0);
        // The true argument asks for the lists with peak symmetry. Otherwise this equals the
        // branch in SensorQNV898x::BuildCommand.
        const ERR_CODE r = BuildOutputSelection(params, text, name == "Set_Output_ETH", true, kLocation, name.c_str());
        if (r != ERR_NOERROR) {
            result = r;
            // The command was recognised, so true is returned with the error. With false the
            // family's version would build the line again without peak symmetry.
            return true;
        }
    } else {
        return false;
    }
    result = AssembleLine(command, keyword, text);
    return true;
}

// Tries the commands that differ for this model first. The family knows Set_Output_RS422 and
// Set_Output_ETH too, and would otherwise build them from the lists without peak symmetry.
ERR_CODE SensorQNV890x::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    ERR_CODE result = ERR_NOERROR;
    if (BuildPeakSymmetryCommand(params, command, result)) {
        return result;
    }
    return SensorQNV898x::BuildCommand(params, command);
}

// ---------------------------------------------------------------------------
// The family's commands.

ERR_CODE SensorQNV898x::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    static const char* const kLocation = "SensorQNV898x::BuildCommand";
    XJStringA name;
    XJStringA keyword;
    // A command that can't be found is left to the command set's builder, which also gets the
    // known ones that no branch below matches.
    if (CommandOf(params, name, keyword) == 0) {
        return SensorVQ::BuildCommand(params, command);
    }
    const bool twoChannels = IsTwoChannelModel();
    XJStringA text;
    // Adds a signal by index, or by quoted name when the index yields none. required concerns the
    // name alone, so a missing signal is reported only after both ways have failed.
    auto signal = [&](const char* indexName, const char* nameParam, bool required) {
        if (!AddSignalNameParam(text, params, indexName)) {
            AddQuotedStringParam(text, params, nameParam, required);
        }
    };

    // The tables are searched in turn, and the first match ends the search. A command name may
    // therefore stand in one table only; a second entry further down would have no effect.
    bool handled = false;
    for (const Q898bChoice& c : kQ898bChoices) {
        if (name == c.command) {
            // The answer time is touched only for rows that ask for it; 0 keeps the default.
            if (c.minAnswerMs > 0.0) {
                SetInternalAnswerTimeout(params, c.minAnswerMs, 0);
            }
            ParameterToString(params, text, c.param, c.list, c.count);
            handled = true;
            break;
        }
    }
    for (const Q898bNumbers& n : kQ898bNumbers) {
        if (handled) {
            break;
        }
        if (name == n.command) {
            if (n.minAnswerMs > 0.0) {
                SetInternalAnswerTimeout(params, n.minAnswerMs, 0);
            }
            for (const char* p : n.params) {
                // Ends at the first null, so the rows without parameters, such as DarkCorr_Ch1,
                // get an empty text and just their answer time of 75 seconds.
                if (!p) {
                    break;
                }
                if (n.format) {
                    AddDoubleParameter(params, text, p, n.format, false);
                } else {
                    AddIntParameter(params, text, p);
                }
            }
            handled = true;
        }
    }
    for (const Q898bQuoted& q : kQ898bQuoted) {
        if (handled) {
            break;
        }
        if (name == q.command) {
            for (const char* p : q.params) {
                if (p) {
                    AddQuotedParameter(params, text, p);
                }
            }
            handled = true;
        }
    }
    for (const Q898bSignal& s : kQ898bSignals) {
        if (handled) {
            break;
        }
        if (name == s.command) {
            if (s.minAnswerMs > 0.0) {
                SetInternalAnswerTimeout(params, s.minAnswerMs, 0);
            }
            signal(s.index, s.name, s.required);
            // What follows the signal depends on the command. Resetting a master signal is written
            // as the signal followed by NONE.
            if (s.after == kQ898bNone) {
                Q898bBlank(text);
                text += "NONE";
            } else if (s.after == kQ898bDepth) {
                int32 depth = 0;
                if (params.ExtractParameter("SP_StatisticDepth", depth, m_SensorErrorMsg, true)) {
                    Q898bBlank(text);
                    // Two depths are sent as words: 16385 becomes INFINITE and 0 becomes NONE. Any
                    // other value is written as a number, so 16 gives "16".
                    if (depth == 16385) {
                        text += "INFINITE";
                    } else if (depth == 0) {
                        text += "NONE";
                    } else {
                        text.FormatAppend("%d", int(depth));
                    }
                }
            } else if (s.after == kQ898bMasterValue) {
                AddDoubleParameter(params, text, "SP_MasterValue", "%.3f", false);
            }
            handled = true;
        }
    }
    for (const Q898bSpike& s : kQ898bSpikes) {
        if (handled) {
            break;
        }
        if (name == s.command) {
            // The three numbers belong to the line only when the correction is switched on. With
            // OFF, or when the switch can't be read, they are neither asked for nor sent.
            if (ParameterToString(params, text, s.names[0], kQ898bOffOn, 2) == 1) {
                AddIntParameter(params, text, s.names[1]);
                AddDoubleParameter(params, text, s.names[2], "%.6f", false);
                AddIntParameter(params, text, s.names[3]);
            }
            handled = true;
        }
    }
    for (const Q898bMaterialInfo& m : kQ898bMaterialInfos) {
        if (handled) {
            break;
        }
        if (name == m.command) {
            SetInternalAnswerTimeout(params, 600.0, 0);
            int32 index = 0;
            ErrorMsgNoError ignored;
            // The index is optional. If it is missing, not an integer or 0, the command goes out
            // without a number and no error is raised.
            if (params.FindParameter(m.param, ParamExchange::INT32) &&
                params.ExtractParameter(m.param, index, ignored, false) && index != 0) {
                text.FormatAppend("%d", int(index));
            }
            handled = true;
        }
    }
    if (handled) {
        return AssembleLine(command, keyword, text);
    }

    if (name == "Set_KeyMasterSignalSelect") {
        // The first six pairs belong to channel 1, so a one-channel model takes just those. Flags
        // of channel 2 are then not looked at.
        BuildMultiParamList(text, params, kQ898bMasterSelect, twoChannels ? 12 : 6);
        BuildOutputSignal(text, params, "SP_MasterSignalSelectNames");
        // Selecting nothing is a valid wish here and is sent as NONE, unlike an empty output
        // selection, which is an error.
        if (text.IsEmpty()) {
            text = "NONE";
        }
    } else if (name == "Set_Default") {
        SetInternalAnswerTimeout(params, 600.0, 0);
        const int32 type = ParameterToString(params, text, "SP_DefaultType", kQ898bDefaultType, 4);
        // ALL (0) and BASICSETTINGS (2) mark the interface parameters as changed, MEASSETTINGS (1)
        // and MATERIAL (3) write 0. Without a valid type the parameter isn't written at all.
        if (type >= 0) {
            params.SetParameter("CP_InterfaceParamsChange", int32_t(type == 0 || type == 2 ? 1 : 0), true);
        }
    } else if (name == "Set_DataOutInterface") {
        BuildMultiParamList(text, params, kQ898bDataOut, 5);
    } else if (name == "Set_ResamplingDevice") {
        BuildMultiParamList(text, params, kQ898bResample, 4);
    } else if (name == "Export_Parameters") {
        SetInternalAnswerTimeout(params, 100000.0, 0);
        // Only MEASSETTINGS, position 0, exports one named setting; the other types take no name.
        if (ParameterToString(params, text, "SP_ExportType", kQ898bExportType, 5) == 0) {
            AddQuotedParameter(params, text, "SP_SettingName");
        }
    } else if (name == "Set_Output_RS422" || name == "Set_Output_ETH") {
        SetInternalAnswerTimeout(params, 500.0, 0);
        const ERR_CODE r = BuildOutputSelection(params, text, name == "Set_Output_ETH", false, kLocation, name.c_str());
        if (r != ERR_NOERROR) {
            return r;
        }
    } else if (name == "Get_PossibleComputationSignal" || name == "Get_Computation") {
        const bool possible = name == "Get_PossibleComputationSignal";
        // Only Get_Computation is given the longer answer time of 2500 ms.
        if (!possible) {
            SetInternalAnswerTimeout(params, 2500.0, 0);
        }
        // The number makes sense only within a queue, so it is read only after a queue was added.
        // An ID that is missing or 0 is left out.
        if (AddQueueNameParam(text, params, possible ? "SP_PossibleQueue" : "SP_ComputationQueue", false)) {
            int32 id = 0;
            if (params.ExtractParameter("SP_ComputationID", id, m_SensorErrorMsg, false) && id != 0) {
                // The format brings its own blank, which is right because the queue is already in
                // the text.
                text.FormatAppend(" %d", int(id));
            }
        }
    } else if (name == "Set_Computation") {
        // The line is built in the order queue, ID, operation and arguments of the operation. The
        // helpers append as they are called, so their order is the order on the wire.
        AddQueueNameParam(text, params, "SP_ComputationQueue", true);
        AddIntParameter(params, text, "SP_ComputationID");
        const int32 operation = ParameterToString(params, text, "SP_ComputationOperation", kQ898bOperation, 7);
        auto computationName = [&]() {
            // The name is added without quotes, so it is fetched through SafeLineText and not as a
            // plain string.
            const XJStringA value = SafeLineText(params, "SP_ComputationName", kLocation);
            Q898bBlank(text);
            text += value;
        };
        switch (operation) {
        case 1:
        case 2:
        case 3:
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            // The operation number is also the index into the count names: 2 is MOVING and reads
            // SP_ComputationMovingCount. Only 1 to 3 may get here, as entry 0 is null and there is
            // no entry 4.
            AddIntParameter(params, text, kQ898bOperationCounts[operation]);
            break;
        case 4:
            // Each factor stands directly before its signal, then come the offset and the name:
            // factor 1, signal 1, factor 2, signal 2, offset, name.
            AddDoubleParameter(params, text, "SP_ComputationFactor1", "%.3f", false);
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            AddDoubleParameter(params, text, "SP_ComputationFactor2", "%.3f", false);
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            AddDoubleParameter(params, text, "SP_ComputationOffset", "%.3f", false);
            computationName();
            break;
        case 5:
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            computationName();
            break;
        case 6:
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            computationName();
            break;
        // NONE (0) needs no arguments. An operation that couldn't be read ends here too, and its
        // error is returned by AssembleLine.
        default:
            break;
        }
    } else {
        // The text is still empty here, since no branch has matched, and the base class builds the
        // whole line itself.
        return SensorVQ::BuildCommand(params, command);
    }
    return AssembleLine(command, keyword, text);
}
