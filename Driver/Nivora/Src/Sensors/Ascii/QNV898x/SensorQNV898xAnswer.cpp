// Answers of the QNV898x family: the answer texts of the Get_ commands
// whose values are particular to the confocal controllers, as SA_
// parameters. Every other answer goes to the command set's interpreter.
#include "Src/Core/AnswerErrors.h"
#include "Src/Sensors/Ascii/QNV898x/QNV898xOutputLists.h"
#include "Src/Sensors/Ascii/QNV898x/SensorQNV898x.h"

#include "Base/DriverUtil.h"

#include <cstring>

namespace {

// Also reported for a SensorQNV890x whose answer falls through to the base class method.
const char* const kQ898aLocation = "SensorQNV898x::InterpretGenericAnswer";

// ---------------------------------------------------------------------------
// Keyword answers (value = position in the list).

const char* const kQ898aSync[] = {"NONE", "MASTER", "SLAVE_SYNCTRIG", "SLAVE_TRIGIN"};
// The first entry only holds position 0, so that MEAS counts as 1 and 2TIMES as 4. Removing it
// would shift every value.
const char* const kQ898aShutterMode[] = {"SEARCH_(INVALID)", "MEAS", "MANUAL", "2TIMEALT", "2TIMES"};
const char* const kQ898aMeasPeak[] = {"F_L", "L_SL", "F_S", "H_SH"};
const char* const kQ898aPeakDist[] = {"F", "L", "H"};
const char* const kQ898aOffOn[] = {"OFF", "ON"};
// The marked entries keep the numbering: "4-20MA" has to stay at position 5.
const char* const kQ898aAnalogRange[] = {"NONE_(INVALID)",    "0-5V",  "0-10V", "-5-5V_(INVALID)",
                                         "-10-10V_(INVALID)", "4-20MA"};
const char* const kQ898aTriggerSource[] = {"NONE",     "SYNCTRIG", "TRIGIN",  "SOFTWARE",
                                           "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kQ898aLightSource[] = {"LOW", "MEDIUM", "HIGH"};

// One command whose answer is a single keyword, stored as its position in the list.
struct Q898aChoice {
    const char* command;
    const char* param;
    const char* const* list;
    // Must match the length of the list, because the pointer alone does not carry it.
    int32 count;
};
// Commands with and without a channel suffix have rows of their own, since names are compared
// whole. Both channels share one keyword list, so a value means the same on either.
const Q898aChoice kQ898aChoices[] = {
    {"Get_SyncMode", "SA_SyncMode", kQ898aSync, 4},
    {"Get_ShutterMode", "SA_ShutterMode", kQ898aShutterMode, 5},
    {"Get_ShutterMode_Ch1", "SA_ShutterMode_Ch1", kQ898aShutterMode, 5},
    {"Get_ShutterMode_Ch2", "SA_ShutterMode_Ch2", kQ898aShutterMode, 5},
    {"Get_MeasurePeak", "SA_MeasurePeak", kQ898aMeasPeak, 4},
    {"Get_MeasurePeak_Ch1", "SA_MeasurePeak_Ch1", kQ898aMeasPeak, 4},
    {"Get_MeasurePeak_Ch2", "SA_MeasurePeak_Ch2", kQ898aMeasPeak, 4},
    {"Get_MeasPeakDist", "SA_MeasPeakDist", kQ898aPeakDist, 3},
    {"Get_MeasPeakDist_Ch1", "SA_MeasPeakDist_Ch1", kQ898aPeakDist, 3},
    {"Get_MeasPeakDist_Ch2", "SA_MeasPeakDist_Ch2", kQ898aPeakDist, 3},
    {"Get_MeasPeakThick", "SA_MeasPeakThick", kQ898aMeasPeak, 4},
    {"Get_MeasPeakThick_Ch1", "SA_MeasPeakThick_Ch1", kQ898aMeasPeak, 4},
    {"Get_MeasPeakThick_Ch2", "SA_MeasPeakThick_Ch2", kQ898aMeasPeak, 4},
    {"Get_RefractiveCorrection", "SA_RefractiveCorrection", kQ898aOffOn, 2},
    {"Get_RefractiveCorrection_Ch1", "SA_RefractiveCorrection_Ch1", kQ898aOffOn, 2},
    {"Get_RefractiveCorrection_Ch2", "SA_RefractiveCorrection_Ch2", kQ898aOffOn, 2},
    {"Get_LEDControl_Ch1", "SA_LEDControl_Ch1", kQ898aOffOn, 2},
    {"Get_LEDControl_Ch2", "SA_LEDControl_Ch2", kQ898aOffOn, 2},
    {"Get_AnalogRange", "SA_AnalogRange", kQ898aAnalogRange, 6},
    {"Get_TriggerSource", "SA_TriggerSource", kQ898aTriggerSource, 7},
    {"Get_LightSource_Ch1", "SA_LightSource_Ch1", kQ898aLightSource, 3},
    {"Get_LightSource_Ch2", "SA_LightSource_Ch2", kQ898aLightSource, 3},
};

// The model answers.
const char* const kQ898aKeyFunction[] = {"NONE",          "DARKCORR",      "MASTERSET", "MASTERRESET", "LED",
                                         "DARKCORR_CH01", "DARKCORR_CH02", "LED_CH01",  "LED_CH02"};
// Has the same positions as the one-channel list below: ERRORLIMIT is 7 and "01ER3" is 8 in both.
// A new entry must go into both lists at the same place.
const char* const kQ898aErrorOutputTwo[] = {"01ER1",    "01ER2",      "01ER12", "02ER1", "02ER2",  "02ER12",
                                            "0102ER12", "ERRORLIMIT", "01ER3",  "02ER3", "0102ER3"};
// The channel 2 entries are marked instead of left out, which keeps the numbers equal to those of
// the two-channel list.
const char* const kQ898aErrorOutputOne[] = {"01ER1",
                                            "01ER2",
                                            "01ER12",
                                            "02ER1_(INVALID)",
                                            "02ER2_(INVALID)",
                                            "02ER12_(INVALID)",
                                            "0102ER12_(INVALID)",
                                            "ERRORLIMIT",
                                            "01ER3",
                                            "02ER3_(INVALID)",
                                            "0102ER3_(INVALID)"};
// A one-channel model uses the first entry alone.
const char* const kQ898aWebChannel[] = {"CH01", "CH02"};

// ---------------------------------------------------------------------------
// Keyword sets without a rest list ("NONE" sets nothing).

const MultiParamKeyword kQ898aDataOut[] = {
    {"RS422", "SA_OutputRS422"},
    {"ANALOG", "SA_OutputAnalog"},
    {"ETHERNET", "SA_OutputEthernet"},
    {"ERROROUT", "SA_OutputErrorOut"},
    {"NONE", nullptr},
};
// Unlike the position lists above, each keyword here has a parameter of its own, so several
// devices can be reported in one answer.
const MultiParamKeyword kQ898aResample[] = {
    {"RS422", "SA_ResampleRS422"},
    {"ANALOG", "SA_ResampleAnalog"},
    {"ETHERNET", "SA_ResampleEthernet"},
    {"NONE", nullptr},
};
// Order matters: NONE and the five channel 1 pairs come first, so that a count of 6 covers one
// channel and 11 covers both.
const MultiParamKeyword kQ898aWebVideo[] = {
    {"NONE", nullptr},
    {"01RAW", "SA_OutputVideoRaw_Ch1_HTTP"},
    {"01DARK", "SA_OutputVideoDark_Ch1_HTTP"},
    {"01LIGHT", "SA_OutputVideoLight_Ch1_HTTP"},
    {"01DARK_TABLE", "SA_OutputVideoDarkTable_Ch1_HTTP"},
    {"01LIGHT_TABLE", "SA_OutputVideoLightTable_Ch1_HTTP"},
    {"02RAW", "SA_OutputVideoRaw_Ch2_HTTP"},
    {"02DARK", "SA_OutputVideoDark_Ch2_HTTP"},
    {"02LIGHT", "SA_OutputVideoLight_Ch2_HTTP"},
    {"02DARK_TABLE", "SA_OutputVideoDarkTable_Ch2_HTTP"},
    {"02LIGHT_TABLE", "SA_OutputVideoLightTable_Ch2_HTTP"},
};
// The per-channel web video chart of the QNV890x.
const MultiParamKeyword kQ898aWebVideoCh2[] = {
    {"NONE", nullptr},
    {"02RAW", "SA_OutputVideoRaw_Ch2_HTTP"},
    {"02DARK", "SA_OutputVideoDark_Ch2_HTTP"},
    {"02LIGHT", "SA_OutputVideoLight_Ch2_HTTP"},
    {"02DARK_TABLE", "SA_OutputVideoDarkTable_Ch2_HTTP"},
    {"02LIGHT_TABLE", "SA_OutputVideoLightTable_Ch2_HTTP"},
};
// NONE and the six channel 1 distances form the first 7 entries, which is the count used for a
// one-channel model; 13 takes in channel 2.
const MultiParamKeyword kQ898aMasterSelect[] = {
    {"NONE", nullptr},
    {"01DIST1", "SA_MasterDistance1_Ch1"},
    {"01DIST2", "SA_MasterDistance2_Ch1"},
    {"01DIST3", "SA_MasterDistance3_Ch1"},
    {"01DIST4", "SA_MasterDistance4_Ch1"},
    {"01DIST5", "SA_MasterDistance5_Ch1"},
    {"01DIST6", "SA_MasterDistance6_Ch1"},
    {"02DIST1", "SA_MasterDistance1_Ch2"},
    {"02DIST2", "SA_MasterDistance2_Ch2"},
    {"02DIST3", "SA_MasterDistance3_Ch2"},
    {"02DIST4", "SA_MasterDistance4_Ch2"},
    {"02DIST5", "SA_MasterDistance5_Ch2"},
    {"02DIST6", "SA_MasterDistance6_Ch2"},
};

// Output selections: which block, which interface.
struct Q898aSelection {
    const char* command;
    QNV898xLists::Block block;
    QNV898xLists::Interface ifc;
    // Becomes the ending of the calculation and statistic parameter names, and is also what
    // InterpretOutputSelection derives the pair list from.
    const char* ifName;
};
// The information answers use the block with numbered UNLIN and INTENSITY keywords, the selection
// answers the one with single keywords. SensorQNV890x goes through this same table, but with the
// symmetry pairs added.
const Q898aSelection kQ898aSelections[] = {
    {"Get_OutputInfo_RS422", QNV898xLists::Full, QNV898xLists::RS422, "RS422"},
    {"Get_OutputInfo_ETH", QNV898xLists::Full, QNV898xLists::ETH, "ETH"},
    {"Get_Output_RS422", QNV898xLists::Short, QNV898xLists::RS422, "RS422"},
    {"Get_Output_ETH", QNV898xLists::Short, QNV898xLists::ETH, "ETH"},
    {"Get_OutputMeas_HTTP", QNV898xLists::Web, QNV898xLists::HTTP, "HTTP"},
};

// ---------------------------------------------------------------------------
// Numeric answers.

struct Q898aValue {
    const char* name;
    // True reads a floating-point number, false a decimal integer; the parameter is set with the
    // matching type.
    bool decimal;
};
struct Q898aNumbers {
    const char* command;
    // In the order in which the numbers stand in the answer. A null name marks an unused second
    // place.
    Q898aValue values[2];
};
const Q898aNumbers kQ898aNumbers[] = {
    {"Get_ShutterTime_Ch1", {{"SA_ShutterTime1_Ch1", true}, {"SA_ShutterTime2_Ch1", true}}},
    {"Get_ShutterTime_Ch2", {{"SA_ShutterTime1_Ch2", true}, {"SA_ShutterTime2_Ch2", true}}},
    {"Get_ActiveSensor_Ch1", {{"SA_ActiveSensor_Ch1", false}, {nullptr, false}}},
    {"Get_ActiveSensor_Ch2", {{"SA_ActiveSensor_Ch2", false}, {nullptr, false}}},
    {"Get_ROI_Ch1", {{"SA_ROIStart_Ch1", false}, {"SA_ROIEnd_Ch1", false}}},
    {"Get_ROI_Ch2", {{"SA_ROIStart_Ch2", false}, {"SA_ROIEnd_Ch2", false}}},
    {"Get_MinimumThreshold_Ch1", {{"SA_MinimumThreshold_Ch1", true}, {nullptr, false}}},
    {"Get_MinimumThreshold_Ch2", {{"SA_MinimumThreshold_Ch2", true}, {nullptr, false}}},
    {"Get_PeakModulation_Ch1", {{"SA_PeakModulation_Ch1", true}, {nullptr, false}}},
    {"Get_PeakModulation_Ch2", {{"SA_PeakModulation_Ch2", true}, {nullptr, false}}},
    {"Get_PeakCount_Ch1", {{"SA_NumberOfPeaks_Ch1", false}, {nullptr, false}}},
    {"Get_PeakCount_Ch2", {{"SA_NumberOfPeaks_Ch2", false}, {nullptr, false}}},
    {"Get_PeakThreshold_Ch1", {{"SA_PeakThreshold_Ch1", true}, {nullptr, false}}},
    {"Get_PeakThreshold_Ch2", {{"SA_PeakThreshold_Ch2", true}, {nullptr, false}}},
    {"Get_IntensitySetPoint_Ch1", {{"SA_ControlValue_Ch1", false}, {"SA_Hysteresis_Ch1", false}}},
    {"Get_IntensitySetPoint_Ch2", {{"SA_ControlValue_Ch2", false}, {"SA_Hysteresis_Ch2", false}}},
};

// An ON/OFF keyword followed by up to three numbers: names[0] takes the switch, names[1] to
// names[3] the numbers.
struct Q898aSpike {
    const char* command;
    const char* names[4];
};
const Q898aSpike kQ898aSpikes[] = {
    {"Get_SpikeCorrection_Ch1",
     {"SA_SpikeCorrection_Ch1", "SA_NbrEvaluatedValues_Ch1", "SA_ToleranceRange_Ch1", "SA_NbrCorrectedValues_Ch1"}},
    {"Get_SpikeCorrection_Ch2",
     {"SA_SpikeCorrection_Ch2", "SA_NbrEvaluatedValues_Ch2", "SA_ToleranceRange_Ch2", "SA_NbrCorrectedValues_Ch2"}},
};

// ---------------------------------------------------------------------------
// Delegated answers.

enum Q898aParser : int {
    // Selects the case of the switch at the end of InterpretGenericAnswer, which passes each
    // parser its own set of arguments.
    kQ898aSensorTable,
    kQ898aSensorInfo,
    kQ898aMaterialTable,
    kQ898aMaterialInfo,
    kQ898aStatistic,
    kQ898aMasterSignal,
    kQ898aMaster,
    kQ898aComputation,
    kQ898aAsciiTable,
    kQ898aSignalName,
    kQ898aNameList,
};
struct Q898aDelegated {
    const char* command;
    Q898aParser parser;
    int32 channel;     // sensor table: 0, 1, 2
    const char* text;  // suffix or parameter name
};
// The text column has a different use per parser: a channel suffix for the information answers, a
// whole parameter name for the correction tables, and a name pattern with %s for the list of
// possible outputs.
const Q898aDelegated kQ898aDelegated[] = {
    {"Get_SensorTable", kQ898aSensorTable, 0, nullptr},
    {"Get_SensorTable_Ch1", kQ898aSensorTable, 1, nullptr},
    {"Get_SensorTable_Ch2", kQ898aSensorTable, 2, nullptr},
    {"Get_SensorInfo_Ch1", kQ898aSensorInfo, 0, "_Ch1"},
    {"Get_SensorInfo_Ch2", kQ898aSensorInfo, 0, "_Ch2"},
    {"Get_MaterialTable", kQ898aMaterialTable, 0, nullptr},
    {"Get_MaterialInfo", kQ898aMaterialInfo, 0, ""},
    {"Get_MaterialInfo_Ch1", kQ898aMaterialInfo, 0, "_Ch1"},
    {"Get_MaterialInfo_Ch2", kQ898aMaterialInfo, 0, "_Ch2"},
    {"Get_StatisticSignal", kQ898aStatistic, 0, nullptr},
    {"Get_MasterSignal", kQ898aMasterSignal, 0, nullptr},
    {"Get_Master", kQ898aMaster, 0, nullptr},
    {"Get_Computation", kQ898aComputation, 0, nullptr},
    {"Get_DarkCorrTable_Ch1", kQ898aAsciiTable, 0, "SA_DarkCorrTable_Ch1"},
    {"Get_DarkCorrTable_Ch2", kQ898aAsciiTable, 0, "SA_DarkCorrTable_Ch2"},
    {"Get_LightCorrTable_Ch1", kQ898aAsciiTable, 0, "SA_LightCorrTable_Ch1"},
    {"Get_LightCorrTable_Ch2", kQ898aAsciiTable, 0, "SA_LightCorrTable_Ch2"},
    {"Get_AnalogOutput", kQ898aSignalName, 0, nullptr},
    {"Get_PossibleOutput_ErrorLimit", kQ898aNameList, 0, "SA_PossibleOutputSignal%s_ErrorLimit"},
};

}  // namespace

// Records the error in m_SensorErrorMsg as well as returning it, so a caller may drop the result
// and fetch the code from there later.
ERR_CODE SensorQNV898x::MissingAnswerParameter(const char* location, const char* name)
{
    return SetMissingAnswerParamError(m_SensorErrorMsg, location, name);
}

// ---------------------------------------------------------------------------
// The models: key functions, error outputs, the web channel.

bool SensorQNV898x::InterpretModelAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex, const char*,
                                         ERR_CODE& result)
{
    // The return value says whether the command was one of these, not whether it succeeded: a
    // failed answer also returns true, with its code in result. On false, cursor and result are
    // untouched and the caller can try the next interpreter.
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    const bool twoChannels = IsTwoChannelModel();
    const char* param = nullptr;
    const char* const* list = nullptr;
    int32 count = 0;
    if (name == "Get_KeyFunction1" || name == "Get_KeyFunction2") {
        param = name == "Get_KeyFunction1" ? "SA_KeyFunction1" : "SA_KeyFunction2";
        list = kQ898aKeyFunction;
        // The first five functions name no channel; the four with CH01 or CH02 behind them count
        // only on two-channel models.
        count = twoChannels ? 9 : 5;
    } else if (name == "Get_ErrorOutput1" || name == "Get_ErrorOutput2") {
        param = name == "Get_ErrorOutput1" ? "SA_ErrorOutput1" : "SA_ErrorOutput2";
        // Both lists have 11 entries, so the count does not depend on the model.
        list = twoChannels ? kQ898aErrorOutputTwo : kQ898aErrorOutputOne;
        // On other models the command falls through to the else branch and is reported as not
        // handled here.
        count = 11;
    } else if (name == "Get_WebActiveChannel" && IsQNV890xModel()) {
        // The one-channel QNV8903 knows only its first channel.
        param = "SA_WebActiveChannel";
        list = kQ898aWebChannel;
        count = twoChannels ? 2 : 1;
    } else {
        return false;
    }
    InterpretNormalAnswer(params, cursor, list, count, param, true);
    // The error is handled by hand because this method returns a bool, and the code has to travel
    // through result.
    if (m_SensorErrorMsg.HasError()) {
        result = ShowSensorError(__FILE__, __LINE__,
                                 "InterpretNormalAnswer (parameters, params, list, count, "
                                 "name, true)");
        return true;
    }
    result = VerifyNoSensorError();
    return true;
}

// ---------------------------------------------------------------------------
// The QNV890x output selections with the peak-symmetry outputs.

bool SensorQNV898x::InterpretPeakSymmetryAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex,
                                                ERR_CODE& result)
{
    // Follows the same contract as InterpretModelAnswer: true once the command is recognised, with
    // success or error in result.
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    for (const Q898aSelection& s : kQ898aSelections) {
        if (name == s.command) {
            // The fixed true puts the SYMM pairs into the list, so their keywords set flags of
            // their own.
            result = InterpretOutputSelection(params, cursor, s.block, true, s.ifName);
            return true;
        }
    }
    const MultiParamKeyword* list = nullptr;
    if (name == "Get_OutputVideo_HTTP_Ch1") {
        list = kQ898aWebVideo;
    } else if (name == "Get_OutputVideo_HTTP_Ch2") {
        list = kQ898aWebVideoCh2;
    } else {
        return false;
    }
    // Six entries fit both lists: the channel 2 list has exactly six, and the first six of the
    // shared list are NONE and channel 1.
    InterpretMultiParamAnswer(params, cursor, list, 6, nullptr);
    if (m_SensorErrorMsg.HasError()) {
        result = ShowSensorError(__FILE__, __LINE__, "InterpretMultiParamAnswer (parameters, params, list, 6, NULL)");
        return true;
    }
    result = VerifyNoSensorError();
    return true;
}

// The symmetry variant has to run first. The base class knows the same selection commands and
// would read them with lists that lack the SYMM pairs.
ERR_CODE SensorQNV890x::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    ERR_CODE result = ERR_NOERROR;
    if (InterpretPeakSymmetryAnswer(params, cursor, cmdIndex, result)) {
        return result;
    }
    return SensorQNV898x::InterpretGenericAnswer(params, cursor, cmdIndex);
}

ERR_CODE SensorQNV898x::InterpretOutputSelection(ParamExchange& params, const char** cursor, int32 block, bool symmetry,
                                                 const char* ifName)
{
    const QNV898xLists::Block b = QNV898xLists::Block(block);
    // HTTP is the default, so a name other than "RS422" or "ETH" selects the web parameter names.
    QNV898xLists::Interface ifc = QNV898xLists::HTTP;
    if (std::strcmp(ifName, "RS422") == 0) {
        ifc = QNV898xLists::RS422;
    } else if (std::strcmp(ifName, "ETH") == 0) {
        ifc = QNV898xLists::ETH;
    }
    const std::vector<MultiParamKeyword>& pairs = QNV898xLists::OutputPairs(b, symmetry, 'A', ifc);
    // A one-channel model takes only the leading part of the list. For the Full block without
    // symmetry that is 31 of 56 pairs: 25 of channel 1 and 6 common ones, without the 25 of
    // channel 2.
    const int32 count = IsTwoChannelModel() ? int32(pairs.size()) : QNV898xLists::OneChannelLength(b, symmetry);
    // Collects the keywords that have no pair. Calculation and statistic outputs carry names that
    // no fixed table can list, so they arrive this way.
    std::vector<XJStringA> rest;
    InterpretMultiParamAnswer(params, cursor, pairs.data(), count, &rest);
    // Called for an empty rest too, which sets the counts to 0 and the name lists to empty.
    SetOutputCalcStatParams(params, rest, ifName);
    return VerifyNoSensorError();
}

// ---------------------------------------------------------------------------
// The family's answers.

ERR_CODE SensorQNV898x::InterpretGenericAnswer(ParamExchange& params, const char** cursor, SCmd_t cmdIndex)
{
    XJStringA name;
    CommandNameFromIndex(cmdIndex, name);
    const bool twoChannels = IsTwoChannelModel();

    // The tables and single names below are tried one after another, and the first match returns.
    // A command entered in two of them would therefore be handled by the earlier one alone.
    for (const Q898aChoice& c : kQ898aChoices) {
        if (name == c.command) {
            InterpretNormalAnswer(params, cursor, c.list, c.count, c.param, true);
            SHOW_SENSOR_ERROR_TEXT("InterpretNormalAnswer (parameters, params, list, count, name, true)");
            return VerifyNoSensorError();
        }
    }
    for (const Q898aSelection& s : kQ898aSelections) {
        if (name == s.command) {
            // Symmetry is false here; models with that output have their selections taken by
            // SensorQNV890x before this method runs.
            return InterpretOutputSelection(params, cursor, s.block, false, s.ifName);
        }
    }
    // Stays null when the command is none of the three, and the search then goes on below.
    const MultiParamKeyword* set = nullptr;
    int32 setCount = 0;
    if (name == "Get_DataOutInterface") {
        set = kQ898aDataOut;
        setCount = 5;
    } else if (name == "Get_ResamplingDevice") {
        set = kQ898aResample;
        setCount = 4;
    } else if (name == "Get_OutputVideo_HTTP") {
        set = kQ898aWebVideo;
        // 11 entries cover both channels, 6 cover NONE and channel 1.
        setCount = twoChannels ? 11 : 6;
    }
    if (set) {
        InterpretMultiParamAnswer(params, cursor, set, setCount, nullptr);
        SHOW_SENSOR_ERROR_TEXT("InterpretMultiParamAnswer (parameters, params, list, count, NULL)");
        return VerifyNoSensorError();
    }
    if (name == "Get_KeyMasterSignalSelect") {
        // Signals other than the listed distances land in rest, and SetMasterSignalSelectParams
        // turns them into parameters.
        std::vector<XJStringA> rest;
        InterpretMultiParamAnswer(params, cursor, kQ898aMasterSelect, twoChannels ? 13 : 7, &rest);
        SetMasterSignalSelectParams(params, rest);
        return VerifyNoSensorError();
    }

    // Reads one number at the cursor and stores it under v.name. Successive calls share the
    // cursor, so they must follow the order of the answer. On failure the parameter is not set and
    // the missing name is recorded as the error.
    auto readValue = [&](const Q898aValue& v) {
        bool ok = false;
        if (v.decimal) {
            double value = 0.0;
            ok = ParseDouble(*cursor, value);
            if (ok) {
                params.SetParameter(v.name, value, true);
            }
        } else {
            int32 value = 0;
            ok = ParseDecimalInt(*cursor, value);
            if (ok) {
                params.SetParameter(v.name, int32_t(value), true);
            }
        }
        if (!ok) {
            MissingAnswerParameter(kQ898aLocation, v.name);
        }
        return ok;
    };
    for (const Q898aNumbers& n : kQ898aNumbers) {
        if (name == n.command) {
            for (const Q898aValue& v : n.values) {
                if (v.name && !readValue(v)) {
                    // Stops at the first missing number. Parameters already read stay set: if the
                    // end of a ROI answer is missing, SA_ROIStart_Ch1 is filled although an error
                    // is returned.
                    return m_SensorErrorMsg.GetErrorCode();
                }
            }
            return VerifyNoSensorError();
        }
    }
    for (const Q898aSpike& s : kQ898aSpikes) {
        if (name == s.command) {
            // The returned value is the position in the list, 0 for OFF and 1 for ON.
            const int32 on = InterpretNormalAnswer(params, cursor, kQ898aOffOn, 2, s.names[0], true);
            SHOW_SENSOR_ERROR_TEXT("InterpretNormalAnswer (parameters, params, OffOn, 2, name, true)");
            // Numbers are expected only after ON. With OFF the three number parameters are not set
            // at all, so a reader of params must look at the switch first.
            if (on == 1) {
                // The tolerance range is the only one with decimals; the other two are whole
                // numbers.
                const Q898aValue values[3] = {{s.names[1], false}, {s.names[2], true}, {s.names[3], false}};
                for (const Q898aValue& v : values) {
                    if (!readValue(v)) {
                        return m_SensorErrorMsg.GetErrorCode();
                    }
                }
            }
            return VerifyNoSensorError();
        }
    }
    if (name == "Get_ActiveMaterial_Ch1" || name == "Get_ActiveMaterial_Ch2") {
        // Reads up to the line end, not to the next blank, so a material name with blanks stays
        // whole. The surrounding quotes are removed afterwards.
        XJStringA material = ExtractToken(*cursor, "\r\n");
        material.TrimLeft('"');
        material.TrimRight('"');
        params.SetParameter(name == "Get_ActiveMaterial_Ch1" ? "SA_ActiveMaterial_Ch1" : "SA_ActiveMaterial_Ch2",
                            material, true);
        return VerifyNoSensorError();
    }
    if (name == "Get_MaterialMultiPeak_Ch1" || name == "Get_MaterialMultiPeak_Ch2") {
        const char* channel = name == "Get_MaterialMultiPeak_Ch1" ? "Ch1" : "Ch2";
        // Five quoted names, one for each pair of neighbouring peaks: k = 1 fills
        // SA_MaterialMultiPeak12_Ch1 and k = 5 fills SA_MaterialMultiPeak56_Ch1.
        for (int k = 1; k <= 5; ++k) {
            // Moves past the opening quote, so that the next call can take the text up to the
            // closing one.
            SkipToken(*cursor, "\"");
            const XJStringA material = ExtractToken(*cursor, "\"");
            params.SetParameter(XJStringA::FormatS("SA_MaterialMultiPeak%d%d_%s", k, k + 1, channel).c_str(), material,
                                true);
        }
        return VerifyNoSensorError();
    }
    for (const Q898aDelegated& d : kQ898aDelegated) {
        if (name != d.command) {
            continue;
        }
        // The length of the remaining answer, measured before the parser moves the cursor; a null
        // cursor or text counts as 0.
        const int32 length = cursor && *cursor ? int32(std::strlen(*cursor)) : 0;
        switch (d.parser) {
        case kQ898aSensorTable:
            // The channel column matters for this parser alone: 0 for the command without a
            // suffix, 1 or 2 for the others.
            SHOW_SENSOR_ERROR(InterpretGetSensorTable(d.channel, cursor, length, params));
            break;
        case kQ898aSensorInfo:
            SHOW_SENSOR_ERROR(InterpretGetSensorInfo(d.text, cursor, length, params));
            break;
        case kQ898aMaterialTable:
            SHOW_SENSOR_ERROR(InterpretGetMaterialTable(cursor, length, params));
            break;
        case kQ898aMaterialInfo:
            SHOW_SENSOR_ERROR(InterpretGetMaterialInfo(d.text, cursor, length, params));
            break;
        case kQ898aStatistic:
            SHOW_SENSOR_ERROR(InterpretGetStatisticSignal(cursor, length, params));
            break;
        case kQ898aMasterSignal:
            SHOW_SENSOR_ERROR(InterpretGetMasterSignal(cursor, length, params));
            break;
        case kQ898aMaster:
            SHOW_SENSOR_ERROR(InterpretGetMaster(cursor, length, params));
            break;
        case kQ898aComputation:
            SHOW_SENSOR_ERROR(InterpretComputation(cursor, length, params, 7));
            break;
        case kQ898aAsciiTable:
            SHOW_SENSOR_ERROR(InterpretASCIITable(d.text, cursor, length, params));
            break;
        case kQ898aSignalName:
            // One answer fills two parameters, the name of the signal and its index.
            SHOW_SENSOR_ERROR(
                InterpretSignalNameAnswer(params, cursor, "SA_AnalogOutputSignalName", "SA_AnalogOutputSignalIndex"));
            break;
        case kQ898aNameList:
            SHOW_SENSOR_ERROR(InterpretNameList(d.text, cursor, length, params));
            break;
        }
        return VerifyNoSensorError();
    }
    // Reached only when no table or name above matched.
    return SensorVQ::InterpretGenericAnswer(params, cursor, cmdIndex);
}

// ---------------------------------------------------------------------------
// Calculation and statistic outputs of an output-selection answer.

void SensorQNV898x::SetOutputCalcStatParams(ParamExchange& params, const std::vector<XJStringA>& rest,
                                            const char* ifName)
{
    // Statistics and calculations are gathered separately, each with its own count and its own
    // blank-separated list. The method is static and touches nothing but params.
    XJStringA statistics;
    XJStringA calculations;
    int32 statCount = 0;
    int32 calcCount = 0;
    for (const XJStringA& keyword : rest) {
        // The ending alone decides: _MIN, _MAX and _PEAK mean a statistic, anything else a
        // calculation.
        const bool statistic = keyword.Right(4) == "_MIN" || keyword.Right(4) == "_MAX" || keyword.Right(5) == "_PEAK";
        // References, so the steps below update the list and count of the chosen kind without a
        // second branch.
        XJStringA& list = statistic ? statistics : calculations;
        int32& count = statistic ? statCount : calcCount;
        // Raised before the name is formed, so the numbering starts at 1 for each kind. With "ETH"
        // and the rest "01DIST1_MIN", "CALC", "01DIST1_MAX" the parameters are
        // SA_OutputStatistic1_ETH, SA_OutputCalculation1_ETH and SA_OutputStatistic2_ETH.
        ++count;
        params.SetParameter(
            XJStringA::FormatS(statistic ? "SA_OutputStatistic%d_%s" : "SA_OutputCalculation%d_%s", int(count), ifName)
                .c_str(),
            keyword, true);
        // A blank goes between names only, so the list has none at either end.
        if (!list.IsEmpty()) {
            list += ' ';
        }
        list += keyword;
    }
    // The totals are written even when nothing was found, so empty texts and zero counts tell a
    // reader that no such output is selected. In the example above the statistic list is
    // "01DIST1_MIN 01DIST1_MAX" with 2 entries, and the calculation list "CALC" with 1.
    params.SetParameter(XJStringA::FormatS("SA_OutputStatistic_%s", ifName).c_str(), statistics, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputStatisticEntries_%s", ifName).c_str(), statCount, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculation_%s", ifName).c_str(), calculations, true);
    params.SetParameter(XJStringA::FormatS("SA_OutputCalculationEntries_%s", ifName).c_str(), calcCount, true);
}
