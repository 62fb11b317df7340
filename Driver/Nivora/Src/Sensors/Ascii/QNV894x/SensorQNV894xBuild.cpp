// The command lines of the QNV894x series: the commands whose arguments
// the one-channel controllers take in a form of their own (keyword tables,
// signal indexes, statistic depth, computations, trigger count), and at the
// model level the data output choice and the two output selections.
// Everything else is built by SensorVQ.
#include "Src/Sensors/Ascii/QNV894x/SensorQNV894x.h"

#include "Src/Core/SensorApplyParams.h"
#include "Src/Sensors/Ascii/VQCommandText.h"

#include <climits>
#include <string>
#include <vector>

namespace {

// Place given in the error messages of the argument checks in BuildCommand.
const char* const kQ894bLocation = "SensorQNV894x::BuildCommand";

// Takes the array by reference, so the size comes from its type: kQ894bSyncModes gives 5. A plain
// pointer does not compile here, and a table that grows needs no second edit.
template <size_t N>
constexpr int32 q894bCount(const char* const (&)[N])
{
    return int32(N);
}

template <size_t N>
constexpr int32 q894bPairs(const MultiParamKeyword (&)[N])
{
    return int32(N);
}

// Puts one blank between arguments. Empty text and text that already ends in a blank stay as they
// are, so "A" becomes "A " and a second call changes nothing.
void q894bSeparator(XJStringA& text)
{
    if (!text.IsEmpty() && text.GetAt(text.GetLength() - 1) != ' ') {
        text += ' ';
    }
}

// In this and the following keyword tables the position is the parameter value, so 2 means SLAVE.
// Inserting or reordering entries would change what existing values send.
const char* const kQ894bSyncModes[] = {"NONE", "MASTER", "SLAVE", "SLAVE_MFI1", "SLAVE_MFI2"};
const char* const kQ894bDefaultTypes[] = {"ALL", "MEASSETTINGS", "BASICSETTINGS", "MATERIAL"};
// The first entry holds position 0 so that MEAS is 1 and 2TIMES is 4, the same range 1 to 4 that
// the apply code accepts for the shutter mode.
const char* const kQ894bShutterModes[] = {"__INVALID__", "MEAS", "MANUAL", "2TIMEALT", "2TIMES"};
const char* const kQ894bMeasurePeaks[] = {"F_L", "L_SL", "F_S", "H_SH"};
const char* const kQ894bOffOn[] = {"OFF", "ON"};
const char* const kQ894bMasterSources[] = {"NONE", "MFI1", "MFI2"};
// The usable positions are 0, 1, 2 and 7; the fillers keep ERRORLIMIT at 7.
const char* const kQ894bErrorOutputs[] = {"01ER1",       "01ER2",       "01ER12",      "__INVALID__",
                                          "__INVALID__", "__INVALID__", "__INVALID__", "ERRORLIMIT",
                                          "__INVALID__", "__INVALID__", "__INVALID__"};
// The usable positions are 1, 2 and 5; the fillers between them keep 4-20MA at 5.
const char* const kQ894bAnalogRanges[] = {"__INVALID__", "0-5V", "0-10V", "__INVALID__", "__INVALID__", "4-20MA"};
const char* const kQ894bMasterActions[] = {"RESET", "SET"};
const char* const kQ894bExportTypes[] = {"MEASSETTINGS", "BASICSETTINGS", "MEASSETTINGS_ALL", "ALL", "MATERIALTABLE"};
// The switch for Set_Computation uses these positions as case numbers, from 1 for MEDIAN to 6 for
// COPY, so table and switch have to change together.
const char* const kQ894bOperations[] = {"NONE", "MEDIAN", "MOVING", "RECURSIVE", "CALC", "THICKNESS", "COPY"};
// Eight sources, matching the range 0 to 7 that the apply code accepts for the trigger source.
const char* const kQ894bTriggerSources[] = {"NONE",     "MFI1",     "MFI2",     "SYNC",
                                            "SOFTWARE", "ENCODER1", "ENCODER2", "ENCODER3"};
const char* const kQ894bInputLevels[] = {"HTL", "TTL"};
const char* const kQ894bWebChannels[] = {"CH01"};
const char* const kQ894bLedSources[] = {"SOFTWAREONLY", "MFI1", "MFI2"};
const char* const kQ894bBootModes[] = {"FIELDBUS", "RECOVERY"};
// Signal indexes of Exec_Master, Reset_StatisticSignal and Get_Master:
// 6-11 would be a second channel's distances.
const char* const kQ894bSignalIndexes[] = {"01DIST1", "01DIST2", "01DIST3", "01DIST4", "01DIST5", "01DIST6", nullptr,
                                           nullptr,   nullptr,   nullptr,   nullptr,   nullptr,   "ALL"};

const MultiParamKeyword kQ894bResampling[] = {
    {"RS422", "SP_ResampleRS422"}, {"ANALOG", "SP_ResampleAnalog"}, {"ETHERNET", "SP_ResampleEthernet"}, {"NONE", ""}};
// Covers the measured distances of channel 1. Other signals are added by name from
// SP_MasterSignalSelectNames.
const MultiParamKeyword kQ894bMasterSelect[] = {
    {"01DIST1", "SP_MasterDistance1_Ch1"}, {"01DIST2", "SP_MasterDistance2_Ch1"},
    {"01DIST3", "SP_MasterDistance3_Ch1"}, {"01DIST4", "SP_MasterDistance4_Ch1"},
    {"01DIST5", "SP_MasterDistance5_Ch1"}, {"01DIST6", "SP_MasterDistance6_Ch1"}};
const MultiParamKeyword kQ894bDataOut[] = {{"RS422", "SP_OutputRS422"},           {"ANALOG", "SP_OutputAnalog"},
                                           {"ETHERNET", "SP_OutputEthernet"},     {"ERROROUT", "SP_OutputErrorOut"},
                                           {"IE", "SP_OutputIndustrialEthernet"}, {"NONE", ""}};

// One row of the output tables of the models: the parameter name without
// its interface ending and the keyword.
struct Q894bOutputRow {
    const char* name;
    const char* keyword;
    // True for distances 3 to 6 and the peak symmetry; a two-distance model leaves these five
    // keywords out.
    bool sixDistancesOnly;
    bool ethernet;
};
// Row order is the order in which the pairs are handed to BuildMultiParamList. Of the 22 rows, a
// six-distance model uses 22 on RS422 and 19 on Ethernet, a two-distance model 17 and 14. Names
// and both flags mirror kQ894OutputRows, so a new output has to be entered in both tables.
const Q894bOutputRow kQ894bOutputRows[] = {
    {"SP_OutputVideoRaw_Ch1", "01RAW", false, true},
    {"SP_OutputVideoDark_Ch1", "01DARK", false, true},
    {"SP_OutputVideoLight_Ch1", "01LIGHT", false, true},
    {"SP_OutputDistance1_Ch1", "01DIST1", false, true},
    {"SP_OutputDistance2_Ch1", "01DIST2", false, true},
    {"SP_OutputDistance3_Ch1", "01DIST3", true, true},
    {"SP_OutputDistance4_Ch1", "01DIST4", true, true},
    {"SP_OutputDistance5_Ch1", "01DIST5", true, true},
    {"SP_OutputDistance6_Ch1", "01DIST6", true, true},
    {"SP_OutputUnlinearizedDistance_Ch1", "01UNLIN", false, true},
    {"SP_OutputPeakSymmetry_Ch1", "01SYMM", true, true},
    {"SP_OutputAdditionalShutterTime_Ch1", "01SHUTTER", false, true},
    {"SP_OutputAdditionalEncoder1_Ch1", "01ENCODER1", false, true},
    {"SP_OutputAdditionalEncoder2_Ch1", "01ENCODER2", false, true},
    {"SP_OutputAdditionalEncoder3_Ch1", "01ENCODER3", false, true},
    {"SP_OutputAdditionalIntensity_Ch1", "01INTENSITY", false, true},
    {"SP_OutputAdditionalMeasrate", "MEASRATE", false, true},
    {"SP_OutputAdditionalTrgTimeDiff", "TRIGTIMEDIFF", false, false},
    {"SP_OutputAdditionalTimestamp", "TIMESTAMP", false, true},
    {"SP_OutputAdditionalTimestampLo", "TIMESTAMP_LOW", false, false},
    {"SP_OutputAdditionalTimestampHi", "TIMESTAMP_HIGH", false, false},
    {"SP_OutputAdditionalCounter", "COUNTER", false, true},
};

// Command codes of the series level.
enum Q894bCode : SCmd_t {
    kQ894bSetSyncMode = 3,
    kQ894bResetBoot = 6,
    kQ894bSetDefault = 108,
    kQ894bSetShutterMode = 114,
    kQ894bSetSamplerate = 116,
    kQ894bSetMeasurePeak = 124,
    kQ894bSetTriggerCount = 132,
    kQ894bSetRefractiveCorrection = 140,
    kQ894bSetActiveMaterial = 145,
    kQ894bGetMaterialInfo = 147,
    kQ894bResetMasterSignal = 165,
    kQ894bSetStatisticSignal = 168,
    kQ894bGetStatisticSignal = 169,
    kQ894bSetMasterSignal = 170,
    kQ894bGetMasterSignal = 171,
    // This code and the two output selections, 456 and 457, are built in BuildModelCommand.
    // BuildCommand has no case for them and would pass them to SensorVQ.
    kQ894bSetDataOutInterface = 176,
    kQ894bSetResamplingDevice = 186,
    kQ894bSetMasterSource = 220,
    kQ894bSetErrorOutput1 = 224,
    kQ894bSetErrorOutput2 = 225,
    kQ894bSetAnalogOutput = 240,
    kQ894bSetAnalogRange = 242,
    kQ894bExecMaster = 301,
    kQ894bResetStatisticSignal = 302,
    kQ894bGetMaster = 303,
    kQ894bExportParameters = 443,
    kQ894bSetOutputRS422 = 456,
    kQ894bSetOutputETH = 457,
    kQ894bGetPossibleComputationSignal = 488,
    kQ894bSetComputation = 512,
    kQ894bGetComputation = 513,
    kQ894bSetTriggerSource = 564,
    kQ894bSetMultiFunctionInputLevel = 622,
    kQ894bSetMinimumThreshold = 668,
    kQ894bSetErrorHysteresis1 = 833,
    kQ894bSetErrorHysteresis2 = 835,
    kQ894bSetWebActiveChannel = 886,
    kQ894bSetEncoderCount = 888,
    kQ894bSetMasterSignalSelect = 891,
    kQ894bSetLEDSource = 893,
    kQ894bSetBootMode = 895,
};

}  // namespace

// Builds the command line of the series. The helpers below append arguments to text in the order
// the cases call them, and the keyword found for the command goes in front at the end. Helpers
// report errors through m_SensorErrorMsg and do not stop the case, so the returned code, not the
// content of command, tells whether the line may be used.
ERR_CODE SensorQNV894x::BuildCommand(ParamExchange& params, XJBinaryBuffer& command)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    XJStringA text;
    bool handled = true;

    // Adds the keyword at the position given by the parameter and passes on the result of
    // ParameterToString, which Set_Default compares with table positions.
    auto choice = [&](const char* name, const char* const* table, int32 count) {
        return ParameterToString(params, text, name, table, count);
    };
    auto integer = [&](const char* name) { AddIntParameter(params, text, name); };
    // The format fixes the number of decimals: "%.3f" turns 1.5 into 1.500, "%.1f" into 1.5.
    auto real = [&](const char* name, const char* format) { AddDoubleParameter(params, text, name, format, false); };
    // A text argument, trimmed; quoted: in double quotes unless it already
    // stands in them. A control byte, or a '"' inside the quotes, would
    // break the line: refused.
    auto textArg = [&](const char* name, bool quoted) {
        XJStringA value;
        if (!params.ExtractParameter(name, value, m_SensorErrorMsg, true)) {
            return;
        }
        // Trimming comes before the quote test, so that blanks around a quoted text do not hide
        // its quotes.
        value.TrimLeft();
        value.TrimRight(true);
        if (VQText::HasControlBytes(value)) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kQ894bLocation,
                                      XJStringA::FormatS("Parameter '%s' must not contain control characters!", name));
            return;
        }
        // The length test keeps a single '"' from counting as both the opening and the closing
        // quote.
        const bool enclosed =
            value.GetLength() >= 2 && value.GetAt(0) == '"' && value.GetAt(value.GetLength() - 1) == '"';
        // Text in quotes is searched between them. Text without them is searched just when quotes
        // will be added; otherwise a '"' passes. With quoted set, My set is sent as "My set", an
        // already quoted "My set" stays unchanged, and My "set is refused.
        const bool innerQuote =
            enclosed ? value.Mid(1, value.GetLength() - 2).Find('"') >= 0 : quoted && value.Find('"') >= 0;
        if (innerQuote) {
            m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kQ894bLocation,
                                      XJStringA::FormatS("Parameter '%s' must not contain '\"'!", name));
            return;
        }
        q894bSeparator(text);
        if (quoted && !enclosed) {
            text += '"';
            text += value;
            text += '"';
        } else {
            text += value;
        }
    };
    // The signal index has priority; the name is used when AddSignalNameParam adds nothing. The
    // flag required therefore applies to the name, as the last way to give the signal.
    auto signal = [&](const char* indexName, const char* nameName, bool required) {
        if (!AddSignalNameParam(text, params, indexName)) {
            AddQuotedStringParam(text, params, nameName, required);
        }
    };
    auto timeout = [&](double ms) { SetInternalAnswerTimeout(params, ms, 0); };
    auto sleep = [&](double ms) { params.SetParameter("CP_SleepBeforeSensorAnswer", ms, false); };
    // Exec_Master, Reset_StatisticSignal, Get_Master: the signal index, else
    // the name in double quotes.
    auto signalIndex = [&](const char* indexName, const char* nameName, bool required) {
        // Starts at -1, which stands for no index, so both a missing parameter and an explicit -1
        // lead to the name below.
        int32 i = -1;
        if (params.ExtractParameter(indexName, i, -1, 12, m_SensorErrorMsg, false) && i != -1) {
            // Positions 6 to 11 of the table are null pointers and must not reach the assignment
            // below. Index 12 is allowed and gives ALL.
            if (i >= 6 && i <= 11) {
                m_SensorErrorMsg.SetError(ERR_WRONG_PARAMETER, kQ894bLocation,
                                          XJStringA::FormatS("Parameter '%s' (6..11) is invalid!", indexName));
            } else {
                // Replaces text instead of appending to it, as does the name branch, so this
                // helper has to run before any other argument is added.
                text = kQ894bSignalIndexes[i];
            }
            return;
        }
        XJStringA name;
        const bool found = params.ExtractParameter(nameName, name, m_SensorErrorMsg, required);
        // An empty name is skipped when the signal is optional, which leaves the command without
        // an argument. When it is required, an empty name that was found is sent as a pair of
        // quotes.
        if (found && (required || !name.IsEmpty())) {
            if (VQText::HasControlBytes(name) || name.Find('"') >= 0) {
                m_SensorErrorMsg.SetError(
                    ERR_WRONG_PARAMETER, kQ894bLocation,
                    XJStringA::FormatS("Parameter '%s' must not contain control characters or '\"'!", nameName));
                return;
            }
            text = XJStringA("\"") + name + "\"";
        }
    };
    // Adds a count for which two values have words. For the trigger count 16383 gives INFINITE, 0
    // gives NONE and 5 gives 5; the statistic depth uses 16385 for INFINITE.
    auto countWord = [&](const char* name, int32 all, const char* allWord) {
        const int32 n = params.ExtractParameterInt(name, m_SensorErrorMsg);
        q894bSeparator(text);
        if (n == all) {
            text += allWord;
        } else if (n == 0) {
            text += "NONE";
        } else {
            text.FormatAppend("%d", int(n));
        }
    };

    switch (index) {
    case kQ894bSetSyncMode:
        choice("SP_SyncMode", kQ894bSyncModes, q894bCount(kQ894bSyncModes));
        break;
    // Takes no argument; it just sets a pause of 2.5 seconds before the answer.
    case kQ894bResetBoot:
        sleep(2500.0);
        break;
    case kQ894bSetTriggerCount:
        countWord("SP_TriggerCount", 16383, "INFINITE");
        break;
    case kQ894bSetDefault: {
        const int32 type = choice("SP_DefaultType", kQ894bDefaultTypes, q894bCount(kQ894bDefaultTypes));
        // The flag is 1 for ALL (0) and BASICSETTINGS (2) and 0 for the other types. It is written
        // in both cases, so a value from an earlier use of the same parameters does not remain.
        params.SetParameter("CP_InterfaceParamsChange", int32_t(type == 0 || type == 2 ? 1 : 0), true);
        break;
    }
    case kQ894bSetShutterMode:
        choice("SP_ShutterMode", kQ894bShutterModes, q894bCount(kQ894bShutterModes));
        break;
    case kQ894bSetSamplerate:
        real("SP_Measrate", "%.3f");
        break;
    case kQ894bSetMeasurePeak:
        choice("SP_MeasurePeak", kQ894bMeasurePeaks, q894bCount(kQ894bMeasurePeaks));
        break;
    case kQ894bSetRefractiveCorrection:
        choice("SP_RefractiveCorrection", kQ894bOffOn, 2);
        break;
    case kQ894bSetActiveMaterial:
        textArg("SP_ActiveMaterial", false);
        break;
    case kQ894bGetMaterialInfo:
        timeout(600.0);
        // The index is optional. Looking for it first avoids asking integer for a parameter that
        // is not there, and the command then goes out without an argument.
        if (params.FindParameter("SP_MaterialIndex", ParamExchange::INT32)) {
            integer("SP_MaterialIndex");
        }
        break;
    case kQ894bResetMasterSignal:
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        // The same signal argument as in Set_MasterSignal, with the fixed word NONE in place of a
        // master value.
        text += " NONE";
        break;
    case kQ894bSetStatisticSignal:
        signal("SP_StatisticSignal", "SP_StatisticSignalName", true);
        // countWord sees this blank through q894bSeparator and does not add a second one.
        text += " ";
        countWord("SP_StatisticDepth", 16385, "INFINITE");
        break;
    case kQ894bGetStatisticSignal:
        // Optional here: without index and name the command carries no signal. The apply code
        // relies on the same difference to decide whether the answer holds the whole table.
        signal("SP_StatisticSignal", "SP_StatisticSignalName", false);
        break;
    case kQ894bSetMasterSignal:
        signal("SP_MasterSignal", "SP_MasterSignalName", true);
        real("SP_MasterValue", "%.3f");
        break;
    case kQ894bGetMasterSignal:
        timeout(500.0);
        signal("SP_MasterSignal", "SP_MasterSignalName", false);
        break;
    case kQ894bSetResamplingDevice:
        BuildMultiParamList(text, params, kQ894bResampling, q894bPairs(kQ894bResampling));
        break;
    case kQ894bSetMasterSource:
        choice("SP_MasterSource", kQ894bMasterSources, q894bCount(kQ894bMasterSources));
        break;
    case kQ894bSetErrorOutput1:
        choice("SP_ErrorOutput1", kQ894bErrorOutputs, q894bCount(kQ894bErrorOutputs));
        break;
    case kQ894bSetErrorOutput2:
        choice("SP_ErrorOutput2", kQ894bErrorOutputs, q894bCount(kQ894bErrorOutputs));
        break;
    case kQ894bSetAnalogOutput:
        signal("SP_AnalogOutputSignalIndex", "SP_AnalogOutputSignalName", true);
        break;
    case kQ894bSetAnalogRange:
        timeout(900.0);
        choice("SP_AnalogRange", kQ894bAnalogRanges, q894bCount(kQ894bAnalogRanges));
        break;
    case kQ894bExecMaster:
        timeout(3500.0);
        // Goes first because it overwrites text; the action, RESET for 0 or SET for 1, is then
        // appended.
        signalIndex("SP_MasterSignal", "SP_MasterSignalName", true);
        choice("SP_MasterAction", kQ894bMasterActions, 2);
        break;
    case kQ894bResetStatisticSignal:
        // Index 12 gives "ALL RESET" once the fixed word is added.
        signalIndex("SP_StatisticSignal", "SP_StatisticSignalName", true);
        text += " RESET";
        break;
    case kQ894bGetMaster:
        signalIndex("SP_Master", "SP_MasterName", false);
        break;
    case kQ894bExportParameters:
        timeout(60000.0);
        choice("SP_ExportType", kQ894bExportTypes, q894bCount(kQ894bExportTypes));
        // Just type 0, MEASSETTINGS, takes the name of a setting, and it is sent in quotes. The
        // error test keeps a failed read of the type from being taken for type 0.
        if (params.ExtractParameterInt("SP_ExportType", m_SensorErrorMsg) == 0 && !m_SensorErrorMsg.HasError()) {
            textArg("SP_SettingName", true);
        }
        break;
    // Both commands take an optional queue and, behind it, an optional number. Without a queue the
    // number is not looked at, since it would land in the place of the queue.
    case kQ894bGetPossibleComputationSignal:
    case kQ894bGetComputation: {
        const bool get = index == kQ894bGetComputation;
        if (get) {
            timeout(600.0);
        }
        if (AddQueueNameParam(text, params, get ? "SP_ComputationQueue" : "SP_PossibleQueue", false)) {
            int32 id = 0;
            // The number is limited to 0 to 10 when reading computations and has the full integer
            // range for the possible signals. 0 counts as not given: 3 adds " 3", 0 adds nothing.
            if (params.ExtractParameter("SP_ComputationID", id, get ? 0 : INT32_MIN, get ? 10 : INT32_MAX,
                                        m_SensorErrorMsg, false) &&
                id != 0) {
                text.FormatAppend(" %d", int(id));
            }
        }
        break;
    }
    // Queue, number and operation come first; what follows depends on the operation. NONE (0)
    // takes nothing more and ends in the default branch.
    case kQ894bSetComputation: {
        AddQueueNameParam(text, params, "SP_ComputationQueue", true);
        integer("SP_ComputationID");
        const int32 operation = params.ExtractParameterInt("SP_ComputationOperation", m_SensorErrorMsg);
        choice("SP_ComputationOperation", kQ894bOperations, q894bCount(kQ894bOperations));
        switch (operation) {
        case 1:
        case 2:
        case 3: {
            static const char* const kCounts[] = {"SP_ComputationMedianCount", "SP_ComputationMovingCount",
                                                  "SP_ComputationRecursiveCount"};
            // The three filters share one form, a signal and a count. They differ in the name of
            // the count parameter, picked by operation - 1: MOVING is 2 and reads
            // SP_ComputationMovingCount. The case labels keep this position within 0 to 2.
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            integer(kCounts[operation - 1]);
            break;
        }
        case 4:
            // The order of these calls is the order of the arguments: each factor stands before
            // its signal, then come the offset and the name of the result.
            real("SP_ComputationFactor1", "%.3f");
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            real("SP_ComputationFactor2", "%.3f");
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            real("SP_ComputationOffset", "%.3f");
            textArg("SP_ComputationName", false);
            break;
        case 5:
            // THICKNESS takes two signals and a name, without factors or offset.
            signal("SP_ComputationSignalIndex1", "SP_ComputationSignalName1", true);
            signal("SP_ComputationSignalIndex2", "SP_ComputationSignalName2", true);
            textArg("SP_ComputationName", false);
            break;
        case 6:
            signal("SP_ComputationSignalIndex", "SP_ComputationSignalName", true);
            textArg("SP_ComputationName", false);
            break;
        default:
            break;
        }
        break;
    }
    case kQ894bSetTriggerSource:
        choice("SP_TriggerSource", kQ894bTriggerSources, q894bCount(kQ894bTriggerSources));
        break;
    case kQ894bSetMultiFunctionInputLevel:
        choice("SP_MultiFunctionInputLevel", kQ894bInputLevels, 2);
        break;
    case kQ894bSetMinimumThreshold:
        real("SP_MinimumThreshold", "%.1f");
        break;
    case kQ894bSetErrorHysteresis1:
        real("SP_ErrorHysteresis1", "%.3f");
        break;
    case kQ894bSetErrorHysteresis2:
        real("SP_ErrorHysteresis2", "%.3f");
        break;
    case kQ894bSetWebActiveChannel:
        // The table has the one entry CH01, so 0 is the one position with a keyword.
        choice("SP_WebActiveChannel", kQ894bWebChannels, 1);
        break;
    case kQ894bSetEncoderCount:
        integer("SP_EncoderCount");
        break;
    case kQ894bSetMasterSignalSelect:
        BuildMultiParamList(text, params, kQ894bMasterSelect, q894bPairs(kQ894bMasterSelect));
        BuildOutputSignal(text, params, "SP_MasterSignalSelectNames");
        // Tested after both the distances and the named signals had their turn. An empty selection
        // is valid here and is sent as NONE, unlike in the output selections of the models, where
        // it is an error.
        if (text.IsEmpty()) {
            text = "NONE";
        }
        break;
    case kQ894bSetLEDSource:
        choice("SP_LEDSource", kQ894bLedSources, q894bCount(kQ894bLedSources));
        break;
    case kQ894bSetBootMode:
        // Allows a pause of 60 seconds before the answer, against 2.5 seconds for the plain reset.
        sleep(60000.0);
        choice("SP_BootMode", kQ894bBootModes, 2);
        break;
    default:
        handled = false;
        break;
    }
    if (!handled) {
        // The base class starts again from the parameters; keyword and text from here are not
        // used.
        return SensorVQ::BuildCommand(params, command);
    }
    XJStringA line;
    // Shared end of the handled cases. It also runs after an argument error, in which case the
    // code returned below is the error.
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}

// Builds the three commands that depend on the model and hands the rest to the series level. The
// flag sixDistances must be the one the model also gives to ApplyModelOutputSelection, or the rows
// sent and the rows applied would differ.
ERR_CODE SensorQNV894x::BuildModelCommand(ParamExchange& params, XJBinaryBuffer& command, const char* className,
                                          bool sixDistances)
{
    XJStringA keyword;
    const SCmd_t index = FindSensorCmd(params, &keyword);
    XJStringA text;
    if (index == kQ894bSetDataOutInterface) {
        SetInternalAnswerTimeout(params, 500.0, 0);
        BuildMultiParamList(text, params, kQ894bDataOut, q894bPairs(kQ894bDataOut));
    } else if (index == kQ894bSetOutputRS422 || index == kQ894bSetOutputETH) {
        const bool eth = index == kQ894bSetOutputETH;
        const char* ending = eth ? "_ETH" : "_RS422";
        // Two passes are needed because pairs keeps raw pointers into these strings. If names
        // still grew while pointers were taken, a reallocation could move the strings and leave
        // earlier pointers invalid. The vector also has to live until BuildMultiParamList has
        // returned.
        std::vector<std::string> names;
        std::vector<MultiParamKeyword> pairs;
        for (const Q894bOutputRow& row : kQ894bOutputRows) {
            if ((row.sixDistancesOnly && !sixDistances) || (eth && !row.ethernet)) {
                continue;
            }
            names.push_back(std::string(row.name) + ending);
        }
        size_t n = 0;
        for (const Q894bOutputRow& row : kQ894bOutputRows) {
            // Must be the same condition as in the first pass, because n counts the accepted rows.
            // With a different filter, keywords would be paired with the names of other outputs.
            if ((row.sixDistancesOnly && !sixDistances) || (eth && !row.ethernet)) {
                continue;
            }
            pairs.push_back({row.keyword, names[n++].c_str()});
        }
        BuildMultiParamList(text, params, pairs.data(), int32(pairs.size()));
        // Calculated and statistic signals have no fixed keyword; they are appended by name behind
        // the table outputs, calculations first.
        BuildOutputSignal(text, params, eth ? "SP_OutputCalculation_ETH" : "SP_OutputCalculation_RS422");
        BuildOutputSignal(text, params, eth ? "SP_OutputStatistic_ETH" : "SP_OutputStatistic_RS422");
        // Checked after all three sources, so a selection made up of named signals alone is
        // accepted. In the error case the method returns before command is written.
        if (text.IsEmpty()) {
            return m_SensorErrorMsg.SetError(
                ERR_WRONG_PARAMETER, XJStringA::FormatS("%s::BuildCommand", className).c_str(),
                eth ? "At least one parameter must be specified for command Set_Output_ETH"
                    : "At least one parameter must be specified for command Set_Output_RS422");
        }
    } else {
        // Named with its class so that the series method runs, not a model's override, which could
        // call back into this method.
        return SensorQNV894x::BuildCommand(params, command);
    }
    XJStringA line;
    VQText::BuildAsciiCommand(line, keyword.c_str(), text.c_str());
    command = XJBinaryBuffer(line.c_str(), line.GetLength());
    return m_SensorErrorMsg.GetErrorCode();
}
